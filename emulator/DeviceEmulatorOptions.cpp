/*
 * Translates option values between text and their internal form: version numbers, and page faults
 * by way of one table used in both directions. The parsers return false on unknown text and then
 * leave the output argument unchanged.
 */
#include "emulator/DeviceEmulatorOptions.h"

#include <QRegularExpression>

bool DeviceEmulatorOptions::parseVersion(const QString& text, Version& version)
{
    // "1.23.45" gives the five numbers 1, 2, 3, 4, 5; surrounding blanks are allowed.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d)(\\d)\\.(\\d)(\\d)$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    Version parsed{};
    for (int i = 0; i < 5; ++i) {
        const int value = match.captured(i + 1).toInt();
        // Only the first group can fail this, the others being single digits. SysEx data bytes
        // hold 7 bits, hence the limit.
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

namespace {

const struct
{
    DeviceEmulatorOptions::PageFault fault;
    const char* name;
} kPageFaults[] = {
    {DeviceEmulatorOptions::PageFault::AlteredByte, "byte"},
    {DeviceEmulatorOptions::PageFault::WrongCrc, "crc"},
    {DeviceEmulatorOptions::PageFault::RepeatedPacket, "repeat"},
    {DeviceEmulatorOptions::PageFault::MissingPacket, "drop"},
    {DeviceEmulatorOptions::PageFault::LatePacket, "late"},
};

} // namespace

bool DeviceEmulatorOptions::parsePageFault(const QString& name, PageFault& fault)
{
    for (const auto& known : kPageFaults) {
        if (name == QLatin1String(known.name)) {
            fault = known.fault;
            return true;
        }
    }
    return false;
}

QString DeviceEmulatorOptions::pageFaultName(PageFault fault)
{
    for (const auto& known : kPageFaults)
        if (known.fault == fault)
            return QString::fromLatin1(known.name);
    // PageFault::None has no table entry, so it yields a null string.
    return QString();
}
