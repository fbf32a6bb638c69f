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

namespace {

// The tracks after the first of a format-1 file: where the song ends, and
// the first that holds a tempo or a time signature (-1 when none does).
struct Song
{
    std::uint64_t end = 0;
    unsigned endTrack = 0;
    int tempoTrack = -1;
    int timeSignatureTrack = -1;
};

Song scanSong(const MidiFileIn& reader)
{
    Song song;
    if (reader.format() != 1)
        return song;
    for (unsigned track = 1; track < reader.trackCount(); ++track) {
        const MidiFileIn::TrackScan scan = reader.scanTrack(track);
        if (scan.endTick > song.end) {
            song.end = scan.endTick;
            song.endTrack = track;
        }
        if (scan.hasTempo && song.tempoTrack < 0)
            song.tempoTrack = int(track);
        if (scan.hasTimeSignature && song.timeSignatureTrack < 0)
            song.timeSignatureTrack = int(track);
    }
    return song;
}

// What walking track 0 found.
struct TrackZero
{
    bool anyEvent = false;  // an event was read
    bool ended = false;     // at an end-of-track event
    bool readError = false; // bytes that cannot be read stopped it
    bool stopped = false;   // the sink stopped it
    std::uint64_t lastTick = 0; // the last event read
    bool keptTempo = false;
    bool keptTimeSignature = false;
};

// Walks track 0, hands each kept record to `sink.record` (which returns
// false to stop the walk) and ends with an end-of-track record: the track's
// own, or one where its events stop, as if it stood after the last event
// read (after a read error, `sink.readError` is told first how many ticks
// that is past the last record). In a format-1 file the end moves to the
// latest end of any track; `song`, unless known, is found after the walk.
// With `log`, the collection's lines go to the debug log.
template <class Sink>
TrackZero readTrackZero(const MidiFileIn& reader, Song& song, bool& songKnown, bool log, Sink& sink)
{
    TrackZero found;
    MidiFileIn::Cursor cursor(reader, 0);
    MidiFileIn::Event event;
    std::uint64_t sum = 0;
    while (cursor.next(event)) {
        found.anyEvent = true;
        sum += event.delta;
        found.lastTick += event.delta;
        // Only meta events are kept; everything else adds its time.
        if (event.status != 0xFF)
            continue;
        const TempoEventRecord record = TempoEventRecord::fromEvent(event, sum);
        if (record.isTempo()) {
            found.keptTempo = true;
            if (log)
                QVN_LOG << "tempo event at: " << sum << "BPM : " << beatsPerMinute(record.microseconds()) << " - "
                        << record.bytes[4] << " - " << record.bytes[5];
        } else if (record.isTimeSignature()) {
            found.keptTimeSignature = true;
            if (log)
                QVN_LOG << "time sig event at: " << sum << " time sig : " << record.bytes[3] << "/"
                        << denominator(record.bytes[4]) << " - " << record.bytes[4] << " - " << record.bytes[5];
        } else if (record.isEndOfTrack()) {
            found.ended = true;
            break;
        } else {
            continue;
        }
        sum = 0;
        if (!sink.record(record)) {
            found.stopped = true;
            return found;
        }
    }
    found.readError = cursor.readError();
    if (found.readError) {
        if (log)
            QVN_LOG << "MidiFileIn::getNextEvent: file read error!";
        sink.readError(sum);
    }
    if (!found.anyEvent)
        return found;

    // In most format-1 files the tempo track ends at once while the song goes
    // on in the other tracks: the map runs to the latest end of any track.
    if (!songKnown) {
        song = scanSong(reader);
        songKnown = true;
    }
    std::uint64_t endDelta = sum;
    if (song.end > found.lastTick) {
        if (log)
            QVN_LOG << QStringLiteral("end of song at: %1 (end of track %2)").arg(song.end).arg(song.endTrack);
        endDelta += song.end - found.lastTick;
    }
    sink.record(TempoEventRecord::fromEvent(QByteArray("\xFF\x2F\x00", 3), endDelta));
    return found;
}

// The values in force at tick 0, for the log: the records before the first
// that moves the time on. The main pass applies the same records again.
class InitialValues
{
public:
    explicit InitialValues(const TimeBase& base)
        : mMeter(base)
    {
    }
    bool record(const TempoEventRecord& record)
    {
        mTick += record.delta;
        if (mTick != 0)
            return false;
        if (record.isTempo()) {
            mMeter.applyTempo(record);
            QVN_LOG << "initial tempo event : " << mMeter.tempo;
        } else if (record.isTimeSignature()) {
            mMeter.applyTimeSignature(record);
            QVN_LOG << "initial time sig event  : " << mMeter.numerator << "/" << denominator(mMeter.exponent)
                    << " - " << record.bytes[4] << " - " << record.bytes[5];
        }
        return true;
    }
    void readError(std::uint64_t) {}
    void logEnd() const { QVN_LOG << "current tick " << mTick; }

private:
    Meter mMeter;
    std::uint64_t mTick = 0;
};

// The main pass, a record at a time. Each run of whole bars is written when
// the next record arrives, with the values in force before it; a part bar
// carries into the next run. Ticks, bars and repeats are counted in 64 bits:
// a bar of 76800 ticks or a run of 65536 bars does not wrap.
class MapBuilder
{
public:
    MapBuilder(const TimeBase& base, TempoMap& map)
        : mMeter(base)
        , mMap(map)
    {
        mMap.clear();
    }

    void add(const TempoEventRecord& record)
    {
        mAccumulator += record.delta;
        if (mMeter.bar > 0 && mAccumulator >= mMeter.bar) {
            const std::uint64_t repeats = mAccumulator / mMeter.bar;
            QVN_LOG << "writeMapItems repeat: " << repeats << " time sig : " << mMeter.numerator << "/"
                    << denominator(mMeter.exponent) << " - " << mMeter.tempo;
            writeMapItems(mMap, mMeter.tempo, mMeter.numerator, mMeter.exponent, repeats);
            mAccumulator -= mMeter.bar * repeats;
            mBars += repeats;
        }
        if (record.isTempo()) {
            mMeter.applyTempo(record);
        } else if (record.isTimeSignature()) {
            mMeter.applyTimeSignature(record);
            QVN_LOG << "time sig event at: " << mAccumulator << " time sig : " << mMeter.numerator << "/"
                    << denominator(mMeter.exponent) << " - " << record.bytes[4] << " - " << record.bytes[5];
        } else if (record.isEndOfTrack()) {
            QVN_LOG << "end of track event at: " << mAccumulator;
        }
    }

    // The bar, counted from 1, that holds the tick `ticks` after the last record.
    std::uint64_t barAt(std::uint64_t ticks) const
    {
        const std::uint64_t more = mMeter.bar > 0 ? (mAccumulator + ticks) / mMeter.bar : 0;
        return mBars + more + 1;
    }

    void finish(Report* report)
    {
        if (mMap.isEmpty())
            writeMapItems(mMap, mMeter.tempo, mMeter.numerator, mMeter.exponent, 0);
        if (report) {
            report->leftOverTicks = mMeter.bar > 0 ? mAccumulator : 0;
            report->barTicks = mMeter.bar;
            report->unfinishedItem = TempoMapItems::pack(
                TempoMapItems::timeSignatureByte(mMeter.numerator, mMeter.exponent), 1, mMeter.tempo);
        }
        dumpTempoMap(mMap);
    }

private:
    Meter mMeter;
    TempoMap& mMap;
    std::uint64_t mAccumulator = 0;
    std::uint64_t mBars = 0;
};

struct ListSink
{
    TempoEvents& events;
    bool record(const TempoEventRecord& record)
    {
        events.append(record);
        return true;
    }
    void readError(std::uint64_t) {}
};

struct NoSink
{
    bool record(const TempoEventRecord&) { return true; }
    void readError(std::uint64_t) {}
};

// The main pass fed as track 0 is read; where a read error stops the track
// is noted with its bar.
struct BuilderSink
{
    MapBuilder& builder;
    const RecordSink& seen;
    bool records = false;
    std::uint64_t errorBar = 0;
    bool record(const TempoEventRecord& record)
    {
        records = true;
        if (seen)
            seen(record);
        builder.add(record);
        return true;
    }
    void readError(std::uint64_t ticks) { errorBar = builder.barAt(ticks); }
};

QString readErrorWarning(int format, std::uint64_t tick, std::uint64_t bar)
{
    const char* text = format == 1
        ? QT_TRANSLATE_NOOP("TempoConversion", "The first track cannot be read past tick %1 (bar %2): the map "
                                               "keeps the tempo and time signature in force there to the end of "
                                               "the song")
        : QT_TRANSLATE_NOOP("TempoConversion",
                            "The first track cannot be read past tick %1 (bar %2): the map ends there");
    return QCoreApplication::translate("TempoConversion", text).arg(tick).arg(bar);
}

} // namespace

double Report::unfinishedBar() const
{
    return barTicks > 0 ? double(leftOverTicks) / double(barTicks) : 0.0;
}

QString Report::unfinishedBarText() const
{
    if (leftOverTicks == 0 || barTicks == 0)
        return QStringLiteral("0");
    const double thousandths = std::min(999.0, std::max(1.0, std::round(unfinishedBar() * 1000)));
    return QString::number(thousandths / 1000, 'f', 3);
}

bool convert(const MidiFileIn& reader, TempoMap& map, Report* report, const RecordSink& seen)
{
    if (!reader.isValid())
        return false;
    const TimeBase base = timeBaseOf(reader);
    Song song;
    bool songKnown = false;
    if (qvnLog().isDebugEnabled()) {
        // The log as the row's two steps write it: first the collection's
        // lines, then the values at tick 0, then the main pass.
        NoSink none;
        if (!readTrackZero(reader, song, songKnown, true, none).anyEvent)
            return false;
        InitialValues initial(base);
        readTrackZero(reader, song, songKnown, false, initial);
        initial.logEnd();
    }
    TempoMap converted;
    MapBuilder builder(base, converted);
    BuilderSink sink{builder, seen};
    const TrackZero track = readTrackZero(reader, song, songKnown, false, sink);
    if (!sink.records)
        return false;
    builder.finish(report);
    map = converted;
    if (!report)
        return true;

    report->warnings.clear();
    if (track.readError)
        report->warnings << readErrorWarning(reader.format(), track.lastTick, sink.errorBar);
    if (!track.keptTempo && song.tempoTrack >= 0)
        report->warnings << QCoreApplication::translate(
                                "TempoConversion",
                                "The tempo is only in track %1, not in the first track: the map keeps 120 BPM")
                                .arg(song.tempoTrack + 1);
    if (!track.keptTimeSignature && song.timeSignatureTrack >= 0)
        report->warnings << QCoreApplication::translate(
                                "TempoConversion",
                                "The time signature is only in track %1, not in the first track: the map keeps 4/4")
                                .arg(song.timeSignatureTrack + 1);
    return true;
}

bool collectTempoEvents(const MidiFileIn& reader, TempoEvents& events)
{
    if (!reader.isValid())
        return false;
    events.clear();
    Song song;
    bool songKnown = false;
    ListSink sink{events};
    readTrackZero(reader, song, songKnown, true, sink);
    return !events.isEmpty();
}

bool collectTempoEvents(const QString& path, TempoEvents& events)
{
    const MidiFileIn reader(path);
    return collectTempoEvents(reader, events);
}

void convertToTempoMap(const TimeBase& base, const TempoEvents& events, TempoMap& map, Report* report)
{
    InitialValues initial(base);
    for (const TempoEventRecord& record : events) {
        if (!initial.record(record))
            break;
    }
    initial.logEnd();
    MapBuilder builder(base, map);
    for (const TempoEventRecord& record : events)
        builder.add(record);
    builder.finish(report);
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
    while (repeats > TempoMapItems::kMaxRepeats && map.size() < kMaxItems) {
        map.append(TempoMapItems::pack(timeSignature, TempoMapItems::kMaxRepeats, tempo));
        repeats -= TempoMapItems::kMaxRepeats;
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

bool mapFromFile(const QString& path, TempoMap& map, MidiFileIn::Failure* failure, QString* reason, Report* report)
{
    const MidiFileIn reader(path);
    if (failure)
        *failure = reader.failure();
    if (!convert(reader, map, report)) {
        if (reason)
            *reason = reader.isValid() ? noTempoMapReason() : reader.errorString();
        return false;
    }
    return true;
}

void countUnfinishedBar(TempoMap& map, const Report& report)
{
    if (report.leftOverTicks == 0 || report.barTicks == 0)
        return;
    const TempoMapItem unfinished = report.unfinishedItem;
    if (!map.isEmpty()) {
        TempoMapItem& last = map.last();
        const bool same = TempoMapItems::timeSignature(last) == TempoMapItems::timeSignature(unfinished)
                          && TempoMapItems::tempo(last) == TempoMapItems::tempo(unfinished);
        if (same && TempoMapItems::repeats(last) < TempoMapItems::kMaxRepeats) {
            last = TempoMapItems::pack(TempoMapItems::timeSignature(last), TempoMapItems::repeats(last) + 1,
                                       TempoMapItems::tempo(last));
            return;
        }
    }
    map.append(unfinished);
}

} // namespace TempoConversion
