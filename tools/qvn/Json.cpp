/*
 * Builds JSON from the inside out: the scalar helpers return finished JSON text, and object and
 * array join such pieces without looking into them. Plain text therefore has to pass through
 * string before it is used as a value.
 */
#include "Json.h"

namespace Json {

QString string(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            quoted += QLatin1String("\\\"");
            break;
        case '\\':
            quoted += QLatin1String("\\\\");
            break;
        case '\n':
            quoted += QLatin1String("\\n");
            break;
        case '\r':
            quoted += QLatin1String("\\r");
            break;
        case '\t':
            quoted += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                quoted += QString::asprintf("\\u%04x", unsigned(c.unicode()));
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString null()
{
    return QStringLiteral("null");
}

QString object(const Members& members)
{
    QStringList parts;
    // The name is quoted and escaped here, the value is not. Without members the result is "{}".
    for (const auto& member : members)
        parts << string(member.first) + QStringLiteral(": ") + member.second;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString array(const QStringList& values)
{
    return QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace Json
