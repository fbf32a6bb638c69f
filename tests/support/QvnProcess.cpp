#include "support/QvnProcess.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>

namespace QvnProcess {

QString program()
{
    return qEnvironmentVariable("QVN_BIN_DIR") + QStringLiteral("/tools/qvn/qvn");
}

QvnRun run(const QStringList& arguments, const Options& options)
{
    QvnRun result;
    QProcess process;
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.start(program(), arguments);
    if (!process.waitForStarted(options.timeoutMs))
        return result;
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList lines(const QString& text)
{
    QStringList split = text.split(QLatin1Char('\n'));
    if (!split.isEmpty() && split.last().isEmpty())
        split.removeLast();
    return split;
}

QJsonObject json(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning() << "not a JSON object:" << error.errorString() << text;
    return document.object();
}

} // namespace QvnProcess
