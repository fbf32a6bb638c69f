/*
 * Turns the arguments of one command into options and positional files, and settles whether the
 * command runs. Each option goes to Qt's parser, which reads it, and to a list from which
 * helpText() prints it in the order added. A command adds its options, calls parse(), and reads
 * values only after true; after false it ends with exitStatus().
 */
#include "CommandParser.h"

#include "Console.h"
#include "ExitStatus.h"

#include <QLoggingCategory>

namespace {
const QString kJson = QStringLiteral("json");
}

CommandParser::CommandParser(const QString& command, const QString& synopsis, const QString& description)
    : mCommand(command)
    , mSynopsis(synopsis)
    , mDescription(description)
    , mExitStatus(ExitSuccess)
{
    addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")));
    addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("verbose")},
                                 QStringLiteral("Write the debug log to stderr.")));
}

void CommandParser::addOption(const QCommandLineOption& option)
{
    mParser.addOption(option);
    mOptions << option;
}

void CommandParser::addJsonOption()
{
    addOption(QCommandLineOption(kJson, QStringLiteral("Write JSON instead of lines of text.")));
}

bool CommandParser::json() const
{
    return mParser.isSet(kJson);
}

bool CommandParser::parse(const QStringList& arguments, int files, const QString& what)
{
    // The parser skips the first element as the program's name, so without "qvn" in front the
    // first real argument would be lost.
    if (!mParser.parse(QStringList{QStringLiteral("qvn")} + arguments)) {
        mExitStatus = usageError(mParser.errorText());
        return false;
    }
    // Tested before the file count, so --help works without the file the command needs.
    if (mParser.isSet(QStringLiteral("help"))) {
        Console::out(helpText());
        mExitStatus = ExitSuccess;
        return false;
    }
    if (files != kAnyFiles && positional().size() != files) {
        mExitStatus = usageError(files == 0 ? QStringLiteral("takes no file")
                                            : QStringLiteral("give exactly one %1").arg(what));
        return false;
    }
    if (mParser.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("qvn.debug=true"));
    return true;
}

int CommandParser::usageError(const QString& message) const
{
    // One arg() call fills both places at once, so a "%1" inside the message stays text.
    Console::err(QStringLiteral("qvn %1: %2").arg(mCommand, message));
    Console::err(QStringLiteral("Try 'qvn %1 --help'.").arg(mCommand));
    return ExitBadInput;
}

QString CommandParser::helpText() const
{
    QStringList lines;
    lines << QStringLiteral("Usage: qvn %1 %2").arg(mCommand, mSynopsis).trimmed() << QString() << mDescription
          << QString() << QStringLiteral("Options:");
    QStringList names;
    int width = 0;
    for (const QCommandLineOption& option : mOptions) {
        QStringList forms;
        for (const QString& name : option.names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString form = forms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            form += QLatin1Char(' ') + option.valueName();
        names << form;
        width = qMax(width, int(form.size()));
    }
    // names runs parallel to mOptions. With "-h, --help" (10) and "-v, --verbose" (13) alone,
    // width is 13 and the descriptions start after 2 + 15 characters.
    for (int i = 0; i < mOptions.size(); ++i)
        lines << QStringLiteral("  ") + names[i].leftJustified(width + 2) + mOptions[i].description();
    return lines.join(QLatin1Char('\n'));
}
