#include "emulator/DeviceEmulatorOptions.h"

#include <QRegularExpression>

bool DeviceEmulatorOptions::parseVersion(const QString& text, Version& version)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d)(\\d)\\.(\\d)(\\d)$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    Version parsed{};
    for (int i = 0; i < 5; ++i) {
        const int value = match.captured(i + 1).toInt();
        if (value > 127)
            return false;
        parsed[std::size_t(i)] = std::uint8_t(value);
    }
    version = parsed;
    return true;
}

QString DeviceEmulatorOptions::versionText(const Version& v)
{
    // The utility's own rendering: "%1.%2%3.%4%5".
    return QStringLiteral("%1.%2%3.%4%5").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[4]);
}
