#include "TempoMapOutput.h"

#include "Console.h"
#include "Json.h"

#include "tempo/TempoMapDuration.h"

#include <cstring>

namespace TempoMapOutput {

namespace {

// Blocks of about this size go to stdout.
constexpr int kBlockBytes = 64 * 1024;

// Copies the text without its terminating zero and returns the position after it; the caller's
// array must have the room.
char* put(char* p, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(p, text, length);
    return p + length;
}

char* putUnsigned(char* p, unsigned value)
{
    // Ten digits hold the largest 32-bit value, 4294967295. They are found lowest first and so
    // copied out backwards; the do-while lets 0 still give one digit.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (count)
        *p++ = digits[--count];
    return p;
}

// A map's bytes go out in blocks; what is left at the end goes with the last.
class Blocks
{
public:
    // The 256 spare bytes take the run that crosses the block size, so the array need not grow
    // before it is flushed.
    Blocks() { mBuffer.reserve(kBlockBytes + 256); }
    QByteArray& buffer() { return mBuffer; }
    void flushIfFull()
    {
        if (mBuffer.size() >= kBlockBytes)
            flush();
    }
    void flush()
    {
        Console::outBytes(mBuffer);
        // Keeps the reserved storage for the next block, where clear() would give it up.
        mBuffer.resize(0);
    }

private:
    QByteArray mBuffer;
};

} // namespace

void appendRun(QByteArray& out, TempoMapItem item)
{
    const unsigned repeats = TempoMapItems::repeats(item);
    const unsigned tempo = TempoMapItems::tempo(item);
    char line[64];
    char* p = putUnsigned(line, repeats);
    p = put(p, repeats == 1 ? " bar " : " bars ");
    p = putUnsigned(p, TempoMapItems::numerator(item));
    *p++ = '/';
    // The denominator is held as a power of two: exponent 3 prints as 8.
    p = putUnsigned(p, 1u << TempoMapItems::denominatorExponent(item));
    *p++ = ' ';
    // The tempo is in hundredths, and both decimals are written out so that a zero is kept: 9205
    // gives "92", then "0" and "5", thus 92.05.
    p = putUnsigned(p, tempo / 100);
    *p++ = '.';
    *p++ = char('0' + tempo % 100 / 10);
    *p++ = char('0' + tempo % 10);
    p = put(p, " BPM");
    out.append(line, p - line);
}

void appendRunJson(QByteArray& out, TempoMapItem item)
{
    static const char kHex[] = "0123456789abcdef";
    std::uint8_t bytes[TempoMapItems::kItemBytes];
    TempoMapItems::toBytes(item, bytes);
    char object[128];
    char* p = put(object, "{\"numerator\": ");
    p = putUnsigned(p, TempoMapItems::numerator(item));
    p = put(p, ", \"denominatorExponent\": ");
    p = putUnsigned(p, TempoMapItems::denominatorExponent(item));
    p = put(p, ", \"repeats\": ");
    p = putUnsigned(p, TempoMapItems::repeats(item));
    p = put(p, ", \"tempo\": ");
    p = putUnsigned(p, TempoMapItems::tempo(item));
    p = put(p, ", \"bytes\": \"");
    for (std::uint8_t byte : bytes) {
        *p++ = kHex[byte >> 4];
        *p++ = kHex[byte & 0x0F];
    }
    p = put(p, "\"}");
    out.append(object, p - object);
}

QString endLine(const TempoMap& map)
{
    const TempoMapDuration duration(map);
    const QString bars = QStringLiteral("%1 %2").arg(duration.bars()).arg(
        duration.bars() == 1 ? QStringLiteral("bar") : QStringLiteral("bars"));
    if (!duration.seconds())
        return bars + QStringLiteral(", no playing time (a run has tempo 0)");
    return bars + QStringLiteral(", ") + TempoMapDuration::clock(*duration.seconds());
}

QString secondsJson(std::optional<double> seconds)
{
    if (!seconds)
        return Json::null();
    // Splitting whole milliseconds keeps the fraction at three digits: 30050 ms gives 30.050.
    const qint64 ms = TempoMapDuration::milliseconds(*seconds);
    return QString::asprintf("%lld.%03lld", ms / 1000, ms % 1000);
}

void writeLines(const TempoMap& map)
{
    Blocks out;
    for (TempoMapItem item : map) {
        appendRun(out.buffer(), item);
        out.buffer().append('\n');
        out.flushIfFull();
    }
    out.buffer().append(endLine(map).toUtf8()).append('\n');
    out.flush();
}

void writeJson(const QString& file, const QString& name, const TempoMap& map,
               const TempoConversion::Report& report)
{
    const TempoMapDuration duration(map);
    QStringList warnings;
    for (const QString& warning : report.warnings)
        warnings << Json::string(warning);
    // The members before the items as Json::object writes them, the object
    // left open for the items.
    const QString head = Json::object({
        {QStringLiteral("file"), Json::string(file)},
        {QStringLiteral("name"), Json::string(name)},
        {QStringLiteral("bars"), Json::number(duration.bars())},
        {QStringLiteral("seconds"), secondsJson(duration.seconds())},
        {QStringLiteral("unfinishedBar"), report.unfinishedBarText()},
        {QStringLiteral("warnings"), Json::array(warnings)},
    });
    Blocks out;
    out.buffer().append(head.left(head.size() - 1).toUtf8()).append(", \"items\": [");
    for (int i = 0; i < map.size(); ++i) {
        if (i > 0)
            out.buffer().append(", ");
        appendRunJson(out.buffer(), map[i]);
        out.flushIfFull();
    }
    out.buffer().append("]}\n");
    out.flush();
}

void writeWarnings(const QString& file, const TempoConversion::Report& report)
{
    for (const QString& warning : report.warnings)
        Console::err(QStringLiteral("warning: ") + file, warning);
}

} // namespace TempoMapOutput
