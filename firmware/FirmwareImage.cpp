#include "firmware/FirmwareImage.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

namespace FirmwareImage {

namespace {

std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 1u) ? (v >> 1) ^ 0x04C11DB7u : (v >> 1);
        table[i] = v;
    }
    return table;
}

std::uint32_t readLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

const char kSignature[] = "quavrint";

} // namespace

std::uint32_t imageCrc(const std::uint8_t* bytes, std::size_t count)
{
    static const std::array<std::uint32_t, 256> table = makeTable();
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < count; ++i)
        c = (c >> 8) ^ table[(c ^ bytes[i]) & 0xFF];
    return ~c;
}

Report inspect(const QString& path)
{
    Report report;
    if (QFileInfo(path).suffix() != QLatin1String("bin")) {
        report.verdict = Verdict::WrongSuffix;
        return report;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.verdict = Verdict::CannotOpen;
        return report;
    }
    report.size = file.size();
    if (report.size < kHeaderSize) {
        report.verdict = Verdict::TooShort;
        return report;
    }
    const uchar* header = file.map(0, kHeaderSize);
    if (!header) {
        report.verdict = Verdict::CannotOpen;
        return report;
    }
    const bool signed_ = std::memcmp(header, kSignature, 8) == 0;
    report.stored = readLittleEndian32(header + kChecksumOffset);
    file.unmap(const_cast<uchar*>(header));
    if (!signed_) {
        report.verdict = Verdict::WrongSignature;
        return report;
    }
    const std::int64_t dataBytes = report.size - kHeaderSize;
    if (dataBytes > kMaxDataBytes) {
        report.verdict = Verdict::TooLarge;
        return report;
    }
    if (dataBytes == 0) {
        report.computed = imageCrc(nullptr, 0);
    } else {
        const uchar* data = file.map(kHeaderSize, dataBytes);
        if (!data) {
            report.verdict = Verdict::CannotOpen;
            return report;
        }
        report.computed = imageCrc(data, std::size_t(dataBytes));
        file.unmap(const_cast<uchar*>(data));
    }
    report.verdict = report.computed == report.stored ? Verdict::Accepted : Verdict::ChecksumMismatch;
    return report;
}

Verdict check(const QString& path)
{
    return inspect(path).verdict;
}

QString describe(const Report& report)
{
    const auto hex = [](std::uint32_t v) { return QString::asprintf("0x%08X", unsigned(v)); };
    switch (report.verdict) {
    case Verdict::Accepted:
        return QStringLiteral("the image is a firmware update of the device");
    case Verdict::WrongSuffix:
        return QStringLiteral("the file name does not end in \".bin\"");
    case Verdict::CannotOpen:
        return QStringLiteral("the file cannot be read");
    case Verdict::TooShort:
        return QStringLiteral("the file is %1 bytes long, shorter than the 16-byte header").arg(report.size);
    case Verdict::WrongSignature:
        return QStringLiteral("the file does not begin with the signature \"quavrint\"");
    case Verdict::TooLarge:
        return QStringLiteral("the image holds %1 bytes of data, more than the %2 pages of 1024 bytes a transfer can number")
            .arg(report.size - kHeaderSize)
            .arg(kMaxPages);
    case Verdict::ChecksumMismatch:
        return QStringLiteral("checksum mismatch: stored %1, computed %2").arg(hex(report.stored), hex(report.computed));
    }
    return QString();
}

} // namespace FirmwareImage
