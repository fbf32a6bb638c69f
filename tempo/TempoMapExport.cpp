#include "tempo/TempoMapExport.h"

#include "common/FileAccess.h"
#include "tempo/TempoConversion.h"

#include <cmath>

namespace {

constexpr std::uint32_t kMaxMicroseconds = 0xFFFFFF;
// The longest delta time a standard variable-length quantity holds.
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;
// General MIDI percussion: high and low wood block.
constexpr char kAccentKey = 76;
constexpr char kBeatKey = 77;

void appendVarLength(QByteArray& out, std::uint32_t value)
{
    char bytes[5];
    int count = 0;
    bytes[count++] = char(value & 0x7F);
    while (value >>= 7)
        bytes[count++] = char(0x80 | (value & 0x7F));
    while (count)
        out.append(bytes[--count]);
}

void appendBig(QByteArray& out, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
}

// A track's events with their delta times, written as they come.
class TrackBytes
{
public:
    // An event at `tick` (not before the previous one's).
    void at(std::uint64_t tick, const QByteArray& event)
    {
        std::uint64_t delta = tick - mTick;
        // A longer pause is bridged with empty text events, which the
        // conversion only counts as time.
        while (delta > kMaxDelta) {
            appendVarLength(mBytes, std::uint32_t(kMaxDelta));
            mBytes.append("\xFF\x01\x00", 3);
            delta -= kMaxDelta;
        }
        appendVarLength(mBytes, std::uint32_t(delta));
        mBytes.append(event);
        mTick = tick;
    }
    void name(const QByteArray& text)
    {
        QByteArray event("\xFF\x03", 2);
        appendVarLength(event, std::uint32_t(text.size()));
        at(0, event + text);
    }
    QByteArray chunk(std::uint64_t endTick)
    {
        at(endTick, QByteArray("\xFF\x2F\x00", 3));
        QByteArray chunk("MTrk");
        appendBig(chunk, std::uint32_t(mBytes.size()), 4);
        return chunk + mBytes;
    }

private:
    QByteArray mBytes;
    std::uint64_t mTick = 0;
};

// Quarter-note ticks × 4 × numerator / 2^exponent: whole for every item of
// the map at its division.
std::uint64_t barTicks(int division, TempoMapItem item)
{
    return (std::uint64_t(division) * 4 * TempoMapItems::numerator(item)) >> TempoMapItems::denominatorExponent(item);
}

std::uint64_t beatTicks(int division, TempoMapItem item)
{
    return (std::uint64_t(division) * 4) >> TempoMapItems::denominatorExponent(item);
}

QString bpm(std::uint16_t tempo)
{
    return QString::number(tempo / 100.0, 'f', 2);
}

} // namespace

std::uint32_t TempoMapExport::microsecondsFor(std::uint16_t tempo)
{
    if (tempo == 0)
        return 0;
    // The conversion's value falls as the microseconds grow, so those that
    // give `tempo` are one span: from the least whose value is at most
    // `tempo` to before the least whose value is below it.
    const auto leastWith = [](auto&& below) {
        std::uint32_t low = 1, high = kMaxMicroseconds + 1;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (below(TempoConversion::tempoValue(middle)))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const std::uint32_t first = leastWith([tempo](std::uint16_t value) { return value <= tempo; });
    if (first > kMaxMicroseconds || TempoConversion::tempoValue(first) != tempo)
        return 0;
    const std::uint32_t last = leastWith([tempo](std::uint16_t value) { return value < tempo; }) - 1;
    const double nearest = std::round(6e9 / tempo);
    return std::uint32_t(std::min<double>(last, std::max<double>(first, nearest)));
}

int TempoMapExport::division(const TempoMap& map)
{
    for (TempoMapItem item : map) {
        if (TempoMapItems::denominatorExponent(item) > 7)
            return 3 << 13;
    }
    return 480;
}

QString TempoMapExport::problem(const TempoMap& map)
{
    if (map.isEmpty())
        return tr("The slot holds no tempo map");
    for (int i = 0; i < map.size(); ++i) {
        const TempoMapItem item = map[i];
        const std::uint16_t tempo = TempoMapItems::tempo(item);
        if (tempo == 0)
            return tr("Run %1 has tempo 0, which a MIDI file cannot hold").arg(i + 1);
        if (microsecondsFor(tempo) == 0)
            return tr("Run %1 has a tempo of %2 BPM, slower than a MIDI file holds (%3 BPM)")
                .arg(i + 1)
                .arg(bpm(tempo), bpm(TempoConversion::tempoValue(kMaxMicroseconds)));
        if (TempoMapItems::numerator(item) == 0)
            return tr("Run %1 has a time signature of 0 beats, a bar without length").arg(i + 1);
        if (TempoMapItems::repeats(item) == 0 && map.size() > 1)
            return tr("Run %1 has no bars").arg(i + 1);
    }
    return QString();
}

QByteArray TempoMapExport::midiFile(const TempoMap& map, const QByteArray& name, bool click)
{
    if (!problem(map).isEmpty())
        return QByteArray();
    const int ticks = division(map);

    TrackBytes tempoTrack;
    TrackBytes clickTrack;
    const QByteArray trackName = name.left(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
    if (!trackName.isEmpty())
        tempoTrack.name(trackName);
    if (click)
        clickTrack.name("Click");

    std::uint64_t tick = 0;
    for (TempoMapItem item : map) {
        const std::uint8_t exponent = TempoMapItems::denominatorExponent(item);
        QByteArray meter("\xFF\x58\x04", 3);
        meter.append(char(TempoMapItems::numerator(item)));
        meter.append(char(exponent));
        meter.append(char(std::max(1, 96 >> exponent))); // MIDI clocks per beat
        meter.append(char(8));
        tempoTrack.at(tick, meter);
        QByteArray tempo("\xFF\x51\x03", 3);
        appendBig(tempo, microsecondsFor(TempoMapItems::tempo(item)), 3);
        tempoTrack.at(tick, tempo);

        const std::uint64_t bar = barTicks(ticks, item);
        const std::uint64_t beat = beatTicks(ticks, item);
        if (click) {
            const std::uint64_t length = std::max<std::uint64_t>(1, std::min<std::uint64_t>(beat / 2, ticks / 8));
            for (unsigned b = 0; b < TempoMapItems::repeats(item); ++b) {
                for (unsigned n = 0; n < TempoMapItems::numerator(item); ++n) {
                    const std::uint64_t at = tick + b * bar + n * beat;
                    const char key = n == 0 ? kAccentKey : kBeatKey;
                    clickTrack.at(at, QByteArray("\x99", 1) + key + char(n == 0 ? 127 : 90));
                    clickTrack.at(at + length, QByteArray("\x89", 1) + key + char(0));
                }
            }
        }
        tick += bar * TempoMapItems::repeats(item);
    }

    QByteArray file("MThd");
    appendBig(file, 6, 4);
    appendBig(file, click ? 1 : 0, 2);
    appendBig(file, click ? 2 : 1, 2);
    appendBig(file, std::uint32_t(ticks), 2);
    file += tempoTrack.chunk(tick);
    if (click)
        file += clickTrack.chunk(tick);
    return file;
}

bool TempoMapExport::save(const TempoMap& map, const QByteArray& name, bool click, const QString& path,
                          QString* reason)
{
    const QString refused = problem(map);
    if (!refused.isEmpty()) {
        if (reason)
            *reason = refused;
        return false;
    }
    return FileAccess::replaceWhole(path, midiFile(map, name, click), reason);
}
