/*
 * Turns the command line into one action plus the values that go with it. parse() stores the log
 * choice, the backup path or the error text in the object, and the caller reads them according to
 * the action returned. asksForTextOnly() is a cheaper look at the raw arguments that needs no
 * application object and so can come first.
 */
#include "app/StartupOptions.h"

#include "common/Version.h"
#include "tempo/TempoWidget.h"

#include <QCommandLineParser>
#include <QUrl>

#include <cstring>

namespace {

// Built anew by both parse() and helpText(), so the help lists the same options that parsing
// accepts.
struct Options
{
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")},
                               StartupOptions::tr("Write the debug log to the terminal instead of its file.")};
    QCommandLineOption version{QStringLiteral("version"), StartupOptions::tr("Show the version and exit.")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            StartupOptions::tr("Fills, backs up and syncs the nine tempo maps of the Quavrint Sync and updates "
                               "its firmware."));
        parser.addHelpOption();
        parser.addOption(version);
        parser.addOption(verbose);
        parser.addPositionalArgument(QStringLiteral("file"),
                                     StartupOptions::tr("A tempo map backup to open into the tempo map page."),
                                     StartupOptions::tr("[FILE.qvn]"));
    }
};

} // namespace

StartupOptions::Action StartupOptions::parse(const QStringList& arguments)
{
    Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    // Unlike process(), parse() does not end the program on an error, which leaves the message and
    // exit status to the caller.
    if (!parser.parse(arguments)) {
        mError = parser.errorText();
        return Action::Error;
    }
    if (parser.isSet(QStringLiteral("help")))
        return Action::Help;
    if (parser.isSet(o.version))
        return Action::Version;
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        mError = tr("Only one backup file can be opened, not %1.").arg(files.size());
        return Action::Error;
    }
    mVerbose = parser.isSet(o.verbose);
    if (!files.isEmpty()) {
        // Some launchers hand over a URL in place of a path.
        const QUrl url(files.constFirst());
        mBackupFile = url.isLocalFile() ? url.toLocalFile() : files.constFirst();
    }
    return Action::Run;
}

QString StartupOptions::helpText() const
{
    Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    return parser.helpText();
}

QString StartupOptions::versionText()
{
    return QStringLiteral("quavrint-sync ") + projectVersion() + QLatin1Char('\n');
}

bool StartupOptions::openBackup(QWidget* window, const QString& path)
{
    auto* page = window ? window->findChild<TempoWidget*>(QStringLiteral("mTempo")) : nullptr;
    if (!page)
        return false;
    // A file that is no backup is refused by the page, with the reason.
    return page->openBackupFile(path);
}

bool StartupOptions::asksForTextOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // After "--" everything is a file name, even "--help".
        if (std::strcmp(argument, "--") == 0)
            return false;
        // Only whole arguments match: a bundled "-vh" is missed here and left to parse().
        for (const char* textOnly : {"-h", "--help", "-?", "--help-all", "--version"})
            if (std::strcmp(argument, textOnly) == 0)
                return true;
    }
    return false;
}
