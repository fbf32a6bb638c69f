#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// A firmware image file: 16-byte header ("quavrint", the checksum of the data
// at offset 8, a word the utility does not use at offset 12), then the data
// that is sent to the device page by page.
namespace FirmwareImage {

constexpr int kHeaderSize = 16;
constexpr int kChecksumOffset = 8;
// Page numbers travel in 14 bits.
constexpr std::int64_t kMaxPages = 16384;
constexpr std::int64_t kMaxDataBytes = kMaxPages * 1024;

// The image checksum: a reflected-shape table built with the unreflected
// polynomial 0x04C11DB7, started at 0 and complemented at the end. It is not
// the common CRC-32.
std::uint32_t imageCrc(const std::uint8_t* bytes, std::size_t count);

enum class Verdict {
    Accepted,
    WrongSuffix,
    NotAFile,
    CannotOpen,
    TooShort,
    WrongSignature,
    TooLarge,
    NoData,
    ChecksumMismatch,
};

struct Report
{
    Verdict verdict = Verdict::CannotOpen;
    std::int64_t size = 0;
    std::uint32_t stored = 0;   // when the header could be read
    std::uint32_t computed = 0; // when the data was read
};

// An image file read once, with what its check found. An update sends
// exactly these bytes, so a file changed on disk after the check changes
// nothing.
struct Image
{
    Report report;
    QByteArray bytes; // the whole file, header included; empty unless accepted

    bool accepted() const { return report.verdict == Verdict::Accepted; }
};

// Reads and checks a file with its own file handle; nothing else is touched.
// Anything but a regular file (a pipe, a device, a folder) is refused before
// a byte is read from it.
Image read(const QString& path);
Report inspect(const QString& path);
Verdict check(const QString& path);
// One line saying why an image is refused (or that it is accepted).
QString describe(const Report& report);
// "The file is not a QVN firmware update: " and why.
QString refusal(const Report& report);

} // namespace FirmwareImage
