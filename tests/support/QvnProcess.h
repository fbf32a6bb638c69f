#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Runs the command-line tool built beside the tests ($QVN_BIN_DIR/tools/qvn/qvn),
// in this process's environment, and collects what it printed.
struct QvnRun
{
    int exitCode = -1; // -1 when it did not start, crashed or was stopped
    QString out;
    QString err;
};

namespace QvnProcess {

struct Options
{
    QString workingDirectory;
    int timeoutMs = 60000;
};

QString program();
QvnRun run(const QStringList& arguments, const Options& options = Options());
// The text split into lines, without the empty one after the last line end.
QStringList lines(const QString& text);
// The JSON object the tool printed; a warning when it is none.
QJsonObject json(const QString& text);

} // namespace QvnProcess
