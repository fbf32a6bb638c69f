#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// The arguments of one command: its options, its help text and the common
// options every command takes (--help, --verbose).
class CommandParser
{
public:
    enum Outcome { Run, HelpShown, Failed };

    // `synopsis` follows "qvn COMMAND" in the usage line.
    CommandParser(const QString& command, const QString& synopsis, const QString& description);

    void addOption(const QCommandLineOption& option);
    // The command's own arguments (without "qvn" and the command). Shows the
    // help on stdout or the error on stderr when it does not return Run.
    Outcome parse(const QStringList& arguments);
    // The exit status for an outcome other than Run.
    static int exitStatusOf(Outcome outcome);

    bool isSet(const QString& name) const { return mParser.isSet(name); }
    QString value(const QString& name) const { return mParser.value(name); }
    QStringList values(const QString& name) const { return mParser.values(name); }
    QStringList positional() const { return mParser.positionalArguments(); }

    // Reports a usage error of the command; returns ExitBadInput.
    int usageError(const QString& message) const;
    QString helpText() const;

private:
    QString mCommand;
    QString mSynopsis;
    QString mDescription;
    QCommandLineParser mParser;
    QList<QCommandLineOption> mOptions;
};
