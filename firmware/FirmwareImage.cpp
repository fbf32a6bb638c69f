/*
 * Decides whether a file can be sent to the device as firmware, and keeps its bytes if so. read()
 * does the work through one open file: it tests the name, the kind of file, the header and the
 * size, then reads the data and compares checksums. The first test that fails sets the verdict and
 * ends the reading. inspect() and check() make the same full read and drop the bytes, while
 * describe() and refusal() turn the report that read() filled into text for the user.
 */
#include "firmware/FirmwareImage.h"

#include "common/FileAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace FirmwareImage {

namespace {

// Entry i is what remains of i after eight right shifts, with the polynomial mixed in whenever a 1
// falls out. For i = 128, seven plain shifts leave 1 and the eighth gives 0x04C11DB7.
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

// Put together byte by byte, so neither the alignment of `p` nor the machine's byte order matters:
// 78 56 34 12 gives 0x12345678. The casts come before the shifts because a byte would otherwise be
// shifted as a signed int.
std::uint32_t readLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

// The array holds nine bytes with its closing zero; read() compares only the first eight.
const char kSignature[] = "quavrint";

// The check's texts, translated in the context "FirmwareImage".
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareImage)
};

// Opens `path` for reading when it is a regular file; a pipe or a device is
// never opened for reading (a pipe would block until another program writes).
Verdict openRegularFile(const QString& path, QFile& file)
{
    if (FileAccess::openForReading(file, path))
        return Verdict::Accepted;
#ifdef Q_OS_UNIX
    // Asked only after opening failed, to choose the message. stat() follows links, so a link to a
    // folder counts as a folder; a missing file makes it fail and gives CannotOpen.
    struct stat status;
    const bool other = ::stat(FileAccess::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
#else
    const QFileInfo info(path);
    const bool other = info.exists() && !info.isFile();
#endif
    return other ? Verdict::NotAFile : Verdict::CannotOpen;
}

} // namespace

std::uint32_t imageCrc(const std::uint8_t* bytes, std::size_t count)
{
    // Built on the first call and then kept; the language makes this initialisation safe between
    // threads.
    static const std::array<std::uint32_t, 256> table = makeTable();
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < count; ++i)
        c = (c >> 8) ^ table[(c ^ bytes[i]) & 0xFF];
    // For the single byte 0x80 the loop leaves 0x04C11DB7, so the result is 0xFB3EE248. No bytes
    // at all give 0xFFFFFFFF.
    return ~c;
}

Image read(const QString& path)
{
    Image image;
    Report& report = image.report;
    // Compares the part after the last dot, with case: "a.b.bin" passes, "a.BIN" does not.
    if (QFileInfo(path).suffix() != QLatin1String("bin")) {
        report.verdict = Verdict::WrongSuffix;
        return image;
    }
    QFile file;
    report.verdict = openRegularFile(path, file);
    if (report.verdict != Verdict::Accepted)
        return image;
    report.size = file.size();
    // A file known to be too small is not read; the empty array leads to the same TooShort branch
    // below.
    QByteArray bytes = report.size >= kHeaderSize ? file.read(kHeaderSize) : QByteArray();
    if (bytes.size() < kHeaderSize) {
        if (report.size >= kHeaderSize)
            report.size = bytes.size(); // cut while it was read
        report.verdict = Verdict::TooShort;
        return image;
    }
    const auto* header = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    report.stored = readLittleEndian32(header + kChecksumOffset);
    if (std::memcmp(header, kSignature, 8) != 0) {
        report.verdict = Verdict::WrongSignature;
        return image;
    }
    // The limit is 16384 × 1024 = 16777216 bytes of data, so the largest file that passes has
    // 16777232 bytes. Tested here, an oversized file is refused before memory is reserved for it.
    if (report.size - kHeaderSize > kMaxDataBytes) {
        report.verdict = Verdict::TooLarge;
        return image;
    }
    // Read to the end, whatever the size said: the bytes read are the image.
    bytes.reserve(int(report.size));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 count = file.read(chunk, sizeof chunk);
        if (count < 0) {
            report.verdict = Verdict::CannotOpen;
            return image;
        }
        if (count == 0)
            break;
        bytes.append(chunk, int(count));
        // Tested again for a file that grows while it is read; at most one chunk is held beyond
        // the limit.
        if (bytes.size() - kHeaderSize > kMaxDataBytes) {
            report.size = bytes.size();
            report.verdict = Verdict::TooLarge;
            return image;
        }
    }
    report.size = bytes.size();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + kHeaderSize;
    report.computed = imageCrc(data, std::size_t(bytes.size() - kHeaderSize));
    // Comes before the comparison, because a bare header that stores 0xFFFFFFFF would match the
    // checksum of no data.
    if (bytes.size() == kHeaderSize)
        report.verdict = Verdict::NoData;
    else if (report.computed != report.stored)
        report.verdict = Verdict::ChecksumMismatch;
    else
        image.bytes = bytes;
    return image;
}

Report inspect(const QString& path)
{
    return read(path).report;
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
        return Texts::tr("the image is a firmware update of the device");
    case Verdict::WrongSuffix:
        return Texts::tr("the file name does not end in \".bin\"");
    case Verdict::NotAFile:
        return Texts::tr("it is not a regular file (a folder, a pipe or a device)");
    case Verdict::CannotOpen:
        return Texts::tr("the file cannot be read");
    case Verdict::TooShort:
        return Texts::tr("the file is %1 bytes long, shorter than the 16-byte header").arg(report.size);
    case Verdict::WrongSignature:
        return Texts::tr("the file does not begin with the signature \"quavrint\"");
    case Verdict::TooLarge:
        return Texts::tr("the image holds %1 bytes of data, more than the %2 pages of 1024 bytes a transfer can number")
            .arg(report.size - kHeaderSize)
            .arg(kMaxPages);
    case Verdict::NoData:
        return Texts::tr("the image holds no firmware data, only its 16-byte header");
    case Verdict::ChecksumMismatch:
        return Texts::tr("checksum mismatch: stored %1, computed %2").arg(hex(report.stored), hex(report.computed));
    }
    // Reached only with a value outside the enum. The switch has no default label, so a compiler
    // can warn when a new verdict has no text.
    return QString();
}

QString refusal(const Report& report)
{
    return Texts::tr("The file is not a QVN firmware update: %1").arg(describe(report));
}

} // namespace FirmwareImage
