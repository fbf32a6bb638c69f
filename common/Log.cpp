#include "common/Log.h"

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(qvnLog, "qvn")

namespace Log {

namespace {
QtMessageHandler sPrevious = nullptr;

void plainLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && context.category && std::strcmp(context.category, "qvn") == 0) {
        // One write per line, so that lines from several threads never mix.
        const QByteArray line = message.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        return;
    }
    if (sPrevious)
        sPrevious(type, context, message);
}
} // namespace

void installPlainLines()
{
    static const QtMessageHandler previous = qInstallMessageHandler(&plainLines);
    sPrevious = previous;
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
