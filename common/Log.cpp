#include "common/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(qvnLog, "qvn")

namespace Log {

namespace {
QtMessageHandler sPrevious = nullptr;

// The log file, written by every thread that logs, one line at a time.
struct FileLog
{
    std::mutex lock;
    std::FILE* file = nullptr;
    QByteArray path;
    qint64 size = 0;
    qint64 limit = kMaxFileBytes;

    std::FILE* open(const QByteArray& name)
    {
        std::FILE* opened = std::fopen(name.constData(), "w");
        // A line at a time, so that the file holds everything up to a crash.
        if (opened)
            std::setvbuf(opened, nullptr, _IOLBF, 1 << 14);
        return opened;
    }
    void write(const QByteArray& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!file)
            return;
        if (size > 0 && size + line.size() > limit) {
            std::fclose(file);
            const QByteArray previous = path + ".1";
            std::remove(previous.constData());
            std::rename(path.constData(), previous.constData());
            size = 0;
            file = open(path);
            if (!file)
                return;
        }
        std::fwrite(line.constData(), 1, std::size_t(line.size()), file);
        size += line.size();
    }
};
FileLog sFileLog;

bool isOwnLine(QtMsgType type, const QMessageLogContext& context)
{
    return type == QtDebugMsg && context.category && std::strcmp(context.category, "qvn") == 0;
}

// One write per line, so that lines from several threads never mix.
void writeLine(std::FILE* stream, const QString& message)
{
    const QByteArray line = message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
}

void plainLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOwnLine(type, context)) {
        writeLine(stderr, message);
        return;
    }
    if (sPrevious)
        sPrevious(type, context, message);
}

void fileLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isOwnLine(type, context) || type == QtDebugMsg || type == QtInfoMsg) {
        sFileLog.write(message.toLocal8Bit() + '\n');
        return;
    }
    const char* level = type == QtWarningMsg ? "warning: " : type == QtCriticalMsg ? "critical: " : "fatal: ";
    sFileLog.write((QLatin1String(level) + message).toLocal8Bit() + '\n');
    if (sPrevious)
        sPrevious(type, context, message);
}

QtMessageHandler install(QtMessageHandler handler)
{
    const QtMessageHandler replaced = qInstallMessageHandler(handler);
    // Installed twice, the handler keeps the one it first replaced.
    if (replaced != &plainLines && replaced != &fileLines)
        sPrevious = replaced;
    return replaced;
}
} // namespace

void installPlainLines()
{
    install(&plainLines);
}

QString defaultFilePath(const QString& name)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/quavrint-sync");
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#endif
    return QDir(folder).filePath(name + QStringLiteral(".log"));
}

bool installFileLog(const QString& path, qint64 limit)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString previous = path + QStringLiteral(".1");
    if (QFileInfo::exists(path)) {
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    {
        std::lock_guard<std::mutex> guard(sFileLog.lock);
        std::FILE* file = sFileLog.open(QFile::encodeName(path));
        if (!file)
            return false;
        if (sFileLog.file)
            std::fclose(sFileLog.file);
        sFileLog.file = file;
        sFileLog.path = QFile::encodeName(path);
        sFileLog.size = 0;
        sFileLog.limit = limit;
    }
    install(&fileLines);
    return true;
}

QString hexLine(const unsigned char* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    QString line;
    line.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        line += QLatin1Char(digits[bytes[i] >> 4]);
        line += QLatin1Char(digits[bytes[i] & 0x0F]);
        line += QLatin1Char(' ');
    }
    return line;
}

} // namespace Log
