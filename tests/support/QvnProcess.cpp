#include "support/QvnProcess.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>

namespace QvnProcess {

QString program()
{
    return qEnvironmentVariable("QVN_BIN_DIR") + QStringLiteral("/tools/qvn/qvn");
}

namespace {

QvnRun start(const QString& executable, const QStringList& arguments, const Options& options)
{
    QvnRun result;
    QProcess process;
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : options.environment)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(environment);
    }
    if (options.childSetup)
        process.setChildProcessModifier(options.childSetup);
    process.start(executable, arguments);
    if (!process.waitForStarted(options.timeoutMs))
        return result;
    if (!options.input.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.rawErr = process.readAllStandardError();
    result.err = QString::fromUtf8(result.rawErr);
    return result;
}

} // namespace

QvnRun run(const QStringList& arguments, const Options& options)
{
    return start(program(), arguments, options);
}

QvnRun runRaw(const QList<QByteArray>& arguments, const Options& options)
{
    // QProcess passes arguments as UTF-8; the shell's printf makes any bytes.
    QByteArray script = "exec \"$0\"";
    // Each byte becomes an octal escape, "a b" for instance \141\40\142, so that quotes, blanks
    // and percent signs mean nothing to the shell or printf.
    for (const QByteArray& argument : arguments) {
        QByteArray octal;
        for (const char byte : argument)
            octal += '\\' + QByteArray::number(int(static_cast<unsigned char>(byte)), 8);
        script += " \"$(printf '" + octal + "')\"";
    }
    // The word after the script is its $0. As exec puts the tool in the shell's place, the exit
    // code and a kill are the tool's own.
    return start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script), program()}, options);
}

QStringList lines(const QString& text)
{
    QStringList split = text.split(QLatin1Char('\n'));
    // Just one empty piece goes: "a" with two line ends still gives "a" and an empty line.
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
