#include "Console.h"
#include "DeviceCommands.h"
#include "ExitStatus.h"
#include "FileCommands.h"
#include "ToolApplication.h"

#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Version.h"

#include <QLoggingCategory>

#include <functional>

namespace {

struct Command
{
    const char* name;
    const char* summary;
    // Gets the arguments after the command's name and returns the process's exit status.
    std::function<int(const QStringList&)> run;
};

const QVector<Command>& commands()
{
    static const QVector<Command> table = {
        {"convert", "the tempo map of a MIDI file, as a slot would take it", FileCommands::convert},
        {"show", "the version and the nine slots of a backup file", FileCommands::show},
        {"pack", "build a backup file from MIDI files", FileCommands::pack},
        {"export", "write a tempo map as a MIDI file", FileCommands::exportMidi},
        {"check-firmware", "check a firmware image as the utility does", FileCommands::checkFirmware},
        {"ports", "the MIDI ports, the device's marked", DeviceCommands::ports},
        {"info", "the device's mode, versions and tempo maps", DeviceCommands::info},
        {"backup", "read the device's tempo maps into a backup file", DeviceCommands::backup},
        {"sync", "send a backup file's nine slots to the device", DeviceCommands::sync},
        {"clear", "clear the device's tempo maps", DeviceCommands::clear},
        {"update", "update the device's firmware (boot mode)", DeviceCommands::update},
    };
    return table;
}

QString usage()
{
    QStringList lines;
    lines << QStringLiteral("Usage: qvn COMMAND [ARGUMENTS] [--help]") << QString()
          << QStringLiteral("Prepares, checks and backs up the tempo maps of the Quavrint Sync and drives the "
                            "device from scripts.")
          << QString() << QStringLiteral("Commands:");
    // Names are padded to 16 columns; the longest, check-firmware, has 14 letters and so keeps two
    // spaces before its summary. A longer name needs a wider column.
    for (const Command& command : commands())
        lines << QStringLiteral("  %1%2").arg(QString::fromLatin1(command.name).leftJustified(16), command.summary);
    lines << QString() << QStringLiteral("Exit status: 0 success; 1 the device refused, timed out or was not "
                                         "found; 2 bad arguments or input files.")
          << QStringLiteral("'qvn COMMAND --help' shows the arguments of a command.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char* argv[])
{
    Log::installPlainLines();
    ToolApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvn"));
    QCoreApplication::setApplicationVersion(projectVersion());
    // The library's debug log is for --verbose only.
    QLoggingCategory::setFilterRules(QStringLiteral("qvn.debug=false"));

    QStringList arguments = FileAccess::commandLine(argc, argv).mid(1);
    // A bare call counts as a mistake, so the usage goes to stderr with a failure status; when
    // help is asked for, it goes to stdout with success.
    if (arguments.isEmpty()) {
        Console::err(usage());
        return ExitBadInput;
    }
    QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (arguments.isEmpty()) {
            Console::out(usage());
            return ExitSuccess;
        }
        // Rewrites "help sync" as "sync --help", so each command explains its own arguments.
        // Further words are discarded.
        name = arguments.takeFirst();
        arguments = QStringList{QStringLiteral("--help")};
    }
    if (name == QLatin1String("--version")) {
        Console::out(QStringLiteral("qvn ") + QCoreApplication::applicationVersion());
        return ExitSuccess;
    }
    // Names must match exactly, case included. No event loop is started here, so a command that
    // waits for events has to run its own.
    for (const Command& command : commands()) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    Console::err(QStringLiteral("qvn: unknown command '%1'").arg(name));
    Console::err(QStringLiteral("Try 'qvn --help'."));
    return ExitBadInput;
}
