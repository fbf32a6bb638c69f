#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// The arguments of one command: its options, its help text and the options
// every command takes (--help, --verbose).
class CommandParser
{
public:
    // Any number of files.
    static constexpr int kAnyFiles = -1;

    // `synopsis` follows "qvn COMMAND" in the usage line.
    CommandParser(const QString& command, const QString& synopsis, const QString& description);

    void addOption(const QCommandLineOption& option);
    // --json: JSON instead of lines of text.
    void addJsonOption();

    // Parses the command's own arguments (without "qvn" and the command) and
    // checks that `files` of them are files (named `what` in the message).
    // False when the command is not to run: its help was shown on stdout or
    // an error on stderr, and exitStatus() is the status to end with.
    bool parse(const QStringList& arguments, int files, const QString& what = QString());
    int exitStatus() const { return mExitStatus; }

    bool isSet(const QString& name) const { return mParser.isSet(name); }
    bool json() const;
    QString value(const QString& name) const { return mParser.value(name); }
    QStringList values(const QString& name) const { return mParser.values(name); }
    QStringList positional() const { return mParser.positionalArguments(); }
    QString file() const { return positional().value(0); }

    // Reports a usage error of the command; returns ExitBadInput.
    int usageError(const QString& message) const;
    QString helpText() const;

private:
    QString mCommand;
    QString mSynopsis;
    QString mDescription;
    QCommandLineParser mParser;
    QList<QCommandLineOption> mOptions;
    int mExitStatus;
};
