#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QWidget;

// The command line of quavrint-sync: [FILE.qvn], --verbose, --help, --version.
class StartupOptions
{
    Q_DECLARE_TR_FUNCTIONS(StartupOptions)

public:
    enum class Action { Run, Help, Version, Error };

    // `arguments` as QCoreApplication::arguments(): the program name first.
    Action parse(const QStringList& arguments);

    // The backup to open into the tempo page; empty when none was given.
    QString backupFile() const { return mBackupFile; }
    bool verbose() const { return mVerbose; }
    QString error() const { return mError; }
    QString helpText() const;
    static QString versionText();

    // The backup given on the command line into the window's tempo page, as
    // "Load File" opens it; a message box says so when it cannot be read.
    static bool openBackup(QWidget* window, const QString& path);

    // Whether the arguments ask only for text (--help, --version), which
    // needs no window system.
    static bool asksForTextOnly(int argc, char** argv);

private:
    QString mBackupFile;
    bool mVerbose = false;
    QString mError;
};
