#include "tempo/TempoConversion.h"

#include "common/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TempoEventRecord TempoEventRecord::fromEvent(const MidiFileIn::Event& event, std::uint64_t delta)
{
    TempoEventRecord record;
    record.delta = delta;
    record.size = std::uint8_t(std::min<qint64>(event.size(), kMaxBytes));
    record.bytes[0] = event.status;
    std::memcpy(record.bytes + 1, event.rest, record.size - 1);
    return record;
}

TempoEventRecord TempoEventRecord::fromEvent(const QByteArray& event, std::uint64_t delta)
{
    TempoEventRecord record;
    record.delta = delta;
    record.size = std::uint8_t(std::min<int>(event.size(), kMaxBytes));
    std::memcpy(record.bytes, event.constData(), record.size);
    return record;
}

QByteArray TempoEventRecord::event() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes), size);
}

namespace TempoConversion {

namespace {

const std::uint32_t kDefaultMicroseconds = 500000; // 120 beats per minute

// 2 to the power of a time signature's exponent, as the log shows it.
double denominator(std::uint8_t exponent)
{
    return std::ldexp(1.0, exponent);
}

float beatsPerMinute(std::uint32_t microseconds)
{
    return microseconds ? 60000000.0f / float(microseconds) : 0.0f;
}

// The time signature and tempo in force while the records are walked, and
// the length of their bar in ticks.
struct Meter
{
    explicit Meter(const TimeBase& timeBase)
        : base(timeBase)
    {
        measureBar();
    }

    const TimeBase base;
    std::uint16_t tempo = 12000;
    std::uint32_t microseconds = kDefaultMicroseconds;
    std::uint8_t numerator = 4;
    std::uint8_t exponent = 2; // a quarter note: 4/4 with the numerator
    std::uint64_t bar = 0;

    // A tempo of 0 microseconds has no meaning: the tempo in force stays.
    void applyTempo(const TempoEventRecord& record)
    {
        if (record.microseconds() == 0)
            return;
        microseconds = record.microseconds();
        tempo = tempoValue(microseconds);
        if (base.timeCode)
            measureBar();
    }
    void applyTimeSignature(const TempoEventRecord& record)
    {
        numerator = record.bytes[3];
        exponent = record.bytes[4];
        measureBar();
    }

private:
    // 0 when the bar has no length (numerator 0, a tick rate below 1): such
    // a bar is never counted. Time-code files count ticks per second, so
    // their bar is measured from the tempo in force.
    void measureBar()
    {
        const double quarters = 4.0 * numerator / denominator(exponent);
        if (base.timeCode)
            bar = std::uint64_t(std::llround(base.tickRate * microseconds * 0.000001 * quarters));
        else
            bar = std::uint64_t(base.tickRate * quarters);
    }
};

} // namespace

std::uint16_t tempoValue(std::uint32_t microseconds)
{
    if (microseconds == 0)
        return 0xFFFF;
    // In single precision: 545455 gives 10999, not 11000.
    const float hundredths = beatsPerMinute(microseconds) * 100;
    return hundredths >= 65535.0f ? std::uint16_t(0xFFFF) : std::uint16_t(hundredths);
}

TimeBase timeBaseOf(const MidiFileIn& reader)
{
    TimeBase base;
    base.tickRate = reader.tickRate();
    base.timeCode = reader.isTimeCode();
    return base;
}

bool collectTempoEvents(MidiFileIn& reader, TempoEvents& events)
{
    if (!reader.isValid())
        return false;
    events.clear();
    MidiFileIn::Event event;
    std::uint64_t sum = 0;
    std::uint64_t trackTick = 0;
    bool ended = false;
    while (reader.nextEvent(0, event)) {
        sum += event.delta;
        trackTick += event.delta;
        // Only meta events are kept; everything else adds its time.
        if (event.status != 0xFF)
            continue;
        const TempoEventRecord record = TempoEventRecord::fromEvent(event, sum);
        if (record.isTempo()) {
            events.append(record);
            QVN_LOG << "tempo event at: " << sum << "BPM : " << beatsPerMinute(record.microseconds()) << " - "
                    << record.bytes[4] << " - " << record.bytes[5];
            sum = 0;
        } else if (record.isTimeSignature()) {
            events.append(record);
            QVN_LOG << "time sig event at: " << sum << " time sig : " << record.bytes[3] << "/"
                    << denominator(record.bytes[4]) << " - " << record.bytes[4] << " - " << record.bytes[5];
            sum = 0;
        } else if (record.isEndOfTrack()) {
            events.append(record);
            ended = true;
            break;
        }
    }

    // In most format-1 files the tempo track ends at once while the song goes
    // on in the other tracks: the map runs to the latest end of any track.
    if (reader.format() == 1 && !events.isEmpty()) {
        std::uint64_t latest = trackTick;
        unsigned latestTrack = 0;
        for (unsigned track = 1; track < reader.trackCount(); ++track) {
            const std::uint64_t end = reader.trackEndTick(track);
            if (end > latest) {
                latest = end;
                latestTrack = track;
            }
        }
        if (latestTrack != 0) {
            QVN_LOG << QStringLiteral("end of song at: %1 (end of track %2)").arg(latest).arg(latestTrack);
            if (ended) {
                events.last().delta += latest - trackTick;
            } else {
                events.append(TempoEventRecord::fromEvent(QByteArray("\xFF\x2F\x00", 3), sum + latest - trackTick));
            }
        }
    }
    return !events.isEmpty();
}

bool collectTempoEvents(const QString& path, TempoEvents& events)
{
    MidiFileIn reader(path);
    return collectTempoEvents(reader, events);
}

void convertToTempoMap(const TimeBase& base, const TempoEvents& events, TempoMap& map)
{
    map.clear();
    Meter meter(base);

    // The values in force at tick 0, for the log; the main pass applies the
    // same records again.
    std::uint64_t tick = 0;
    for (const TempoEventRecord& record : events) {
        tick += record.delta;
        if (tick != 0)
            break;
        if (record.isTempo()) {
            meter.applyTempo(record);
            QVN_LOG << "initial tempo event : " << meter.tempo;
        } else if (record.isTimeSignature()) {
            meter.applyTimeSignature(record);
            QVN_LOG << "initial time sig event  : " << meter.numerator << "/" << denominator(meter.exponent)
                    << " - " << record.bytes[4] << " - " << record.bytes[5];
        }
    }
    QVN_LOG << "current tick " << tick;

    // Each run of whole bars is written when the next event arrives, with the
    // values in force before it; a part bar carries into the next run. Ticks,
    // bars and repeats are counted in 64 bits: a bar of 76800 ticks or a run
    // of 65536 bars does not wrap.
    std::uint64_t accumulator = 0;
    for (const TempoEventRecord& record : events) {
        accumulator += record.delta;
        if (meter.bar > 0 && accumulator >= meter.bar) {
            const std::uint64_t repeats = accumulator / meter.bar;
            QVN_LOG << "writeMapItems repeat: " << repeats << " time sig : " << meter.numerator << "/"
                    << denominator(meter.exponent) << " - " << meter.tempo;
            writeMapItems(map, meter.tempo, meter.numerator, meter.exponent, repeats);
            accumulator -= meter.bar * repeats;
        }
        if (record.isTempo()) {
            meter.applyTempo(record);
        } else if (record.isTimeSignature()) {
            meter.applyTimeSignature(record);
            QVN_LOG << "time sig event at: " << accumulator << " time sig : " << meter.numerator << "/"
                    << denominator(meter.exponent) << " - " << record.bytes[4] << " - " << record.bytes[5];
        } else if (record.isEndOfTrack()) {
            QVN_LOG << "end of track event at: " << accumulator;
        }
    }
    if (map.isEmpty())
        writeMapItems(map, meter.tempo, meter.numerator, meter.exponent, 0);
    dumpTempoMap(map);
}

void convertToTempoMap(const QString& path, const TempoEvents& events, TempoMap& map)
{
    const MidiFileIn reader(path);
    convertToTempoMap(timeBaseOf(reader), events, map);
}

void writeMapItems(TempoMap& map, std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent,
                   std::uint64_t repeats)
{
    QVN_LOG << "write tempo map item repeat " << repeats;
    const bool wasFull = map.size() >= kMaxItems;
    const std::uint8_t timeSignature = TempoMapItems::timeSignatureByte(numerator, exponent);
    while (repeats > 255 && map.size() < kMaxItems) {
        map.append(TempoMapItems::pack(timeSignature, 255, tempo));
        repeats -= 255;
    }
    if (map.size() < kMaxItems)
        map.append(TempoMapItems::pack(timeSignature, std::uint8_t(repeats), tempo));
    else if (!wasFull)
        QVN_LOG << "tempo map longer than" << kMaxItems << "items: the rest is dropped";
}

void dumpTempoMap(const TempoMap& map)
{
    QVN_LOG << "******************** TEMPO MAP ************************";
    for (TempoMapItem item : map)
        QVN_LOG << "Tempo " << TempoMapItems::tempo(item) / 100.0 << " TimeSig " << TempoMapItems::numerator(item)
                << "/" << (1 << TempoMapItems::denominatorExponent(item)) << " Repeats "
                << TempoMapItems::repeats(item);
    QVN_LOG << "********************    END    ************************";
}

QString noTempoMapReason()
{
    return QCoreApplication::translate("TempoConversion",
                                       "The MIDI file holds no tempo map: its first track has no tempo, "
                                       "time-signature or end-of-track event");
}

bool mapFromFile(const QString& path, TempoMap& map, MidiFileIn::Failure* failure, QString* reason)
{
    MidiFileIn reader(path);
    TempoEvents events;
    if (failure)
        *failure = reader.failure();
    if (!collectTempoEvents(reader, events)) {
        if (reason)
            *reason = reader.isValid() ? noTempoMapReason() : reader.errorString();
        return false;
    }
    convertToTempoMap(timeBaseOf(reader), events, map);
    return true;
}

} // namespace TempoConversion
