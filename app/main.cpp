#include "app/InstanceChannel.h"
#include "app/QuavrintSync.h"
#include "app/StartupOptions.h"
#include "app/Translations.h"
#include "app/applicationClass.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Version.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("quavrint-sync"));
    QCoreApplication::setApplicationVersion(projectVersion());
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help and --version, and the errors of the command line.
int answerInText(StartupOptions& options, StartupOptions::Action action)
{
    switch (action) {
    case StartupOptions::Action::Help:
        print(stdout, options.helpText());
        return 0;
    case StartupOptions::Action::Version:
        print(stdout, StartupOptions::versionText());
        return 0;
    case StartupOptions::Action::Error:
        print(stderr, QStringLiteral("quavrint-sync: %1\n%2\n")
                          .arg(options.error(), StartupOptions::tr("Try 'quavrint-sync --help'.")));
        // Status 2 marks a command line that could not be used; help and version end with 0.
        return 2;
    case StartupOptions::Action::Run:
        break;
    }
    return -1;
}

// The debug log goes into its file, unless -v or QVN_LOG=1 asks for it on
// the terminal; warnings reach the terminal either way.
void setUpLog(bool verbose)
{
    // An unset variable, or one that is no number, reads as 0 and so chooses the file.
    if (!verbose && qEnvironmentVariableIntValue("QVN_LOG") != 1) {
        const QString path = Log::defaultFilePath(QStringLiteral("quavrint-sync"));
        if (Log::installFileLog(path)) {
            print(stderr, StartupOptions::tr("quavrint-sync: debug log in %1\n").arg(path));
            return;
        }
        print(stderr, StartupOptions::tr("quavrint-sync: cannot write the debug log to %1\n").arg(path));
    }
    // Also reached when the log file could not be installed, so the log then goes to the terminal.
    Log::installPlainLines();
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and version need no display.
    if (StartupOptions::asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        setNames();
        Translations::install(QLocale::system());
        StartupOptions options;
        const int status = answerInText(options, options.parse(FileAccess::commandLine(argc, argv)));
        if (status >= 0)
            return status;
    }

    int exitCode = 0;
    {
        applicationClass app(argc, argv);
        setNames();
        QGuiApplication::setDesktopFileName(QStringLiteral("com.harlund.QuavrintSync"));
        Translations::install(QLocale::system());
        StartupOptions options;
        const int status = answerInText(options, options.parse(FileAccess::commandLine(argc, argv)));
        if (status >= 0)
            return status;
        setUpLog(options.verbose());
        const QString backup = options.backupFile();
        // A window runs already: it takes the file, this start ends.
        if (InstanceChannel::handOver(backup))
            return 0;
        {
            QuavrintSync window;
            InstanceChannel channel;
            QObject::connect(&channel, &InstanceChannel::fileHandedOver, &window, &QuavrintSync::openDocument);
            channel.listen();
            window.show();
            if (!backup.isEmpty()) {
                // The set's document, as "Load File" opens it, once the event loop runs.
                QTimer::singleShot(0, &window, [&window, backup] { StartupOptions::openBackup(&window, backup); });
            }
            exitCode = app.exec();
        }
    }
    return exitCode;
}
