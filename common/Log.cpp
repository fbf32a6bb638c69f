#include "common/Log.h"

Q_LOGGING_CATEGORY(qvnLog, "qvn")

namespace Log {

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
