#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the command-line tool built beside the tests ($QVN_BIN_DIR/tools/qvn/qvn),
// in this process's environment, and collects what it printed.
struct QvnRun
{
    int exitCode = -1; // -1 when it did not start, crashed or was stopped
    QString out;
    QString err;
    QByteArray rawErr; // stderr byte for byte
};

namespace QvnProcess {

struct Options
{
    QString workingDirectory;
    int timeoutMs = 60000;
    // Written to the tool's standard input, which is then closed (left open
    // and unwritten when empty).
    QByteArray input;
    // NAME=VALUE, set for the tool on top of this process's environment.
    QStringList environment;
    // Runs in the child before the tool starts (a limit, another user).
    std::function<void()> childSetup;
};

QString program();
QvnRun run(const QStringList& arguments, const Options& options = Options());
// The same with arguments as bytes, as a shell passes them (names that are
// no UTF-8 included).
QvnRun runRaw(const QList<QByteArray>& arguments, const Options& options = Options());
// The text split into lines, without the empty one after the last line end.
QStringList lines(const QString& text);
// The JSON object the tool printed; a warning when it is none.
QJsonObject json(const QString& text);

} // namespace QvnProcess
