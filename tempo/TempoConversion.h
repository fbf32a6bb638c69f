#pragma once

#include "common/TempoMapItem.h"
#include "tempo/MidiFileIn.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

// One kept event of track 0: tempo, time signature or end of track, with the
// ticks since the previous kept event (for the first, since the track's
// start). Held compactly: a song can keep hundreds of thousands of them.
struct TempoEventRecord
{
    // Every kept kind fits: tempo FF 51 03 t t t, time signature
    // FF 58 04 nn dd cc bb, end of track FF 2F 00.
    static constexpr int kMaxBytes = 7;

    std::uint64_t delta = 0;
    std::uint8_t size = 0;
    std::uint8_t bytes[kMaxBytes] = {};

    // The first kMaxBytes bytes of `event`.
    static TempoEventRecord fromEvent(const MidiFileIn::Event& event, std::uint64_t delta);
    static TempoEventRecord fromEvent(const QByteArray& event, std::uint64_t delta);
    QByteArray event() const;

    bool isTempo() const { return size >= 6 && bytes[0] == 0xFF && bytes[1] == 0x51 && bytes[2] == 0x03; }
    bool isTimeSignature() const { return size >= 7 && bytes[0] == 0xFF && bytes[1] == 0x58 && bytes[2] == 0x04; }
    bool isEndOfTrack() const { return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0x2F; }
    // Tempo: microseconds per quarter note.
    std::uint32_t microseconds() const
    {
        return (std::uint32_t(bytes[3]) << 16) | (std::uint32_t(bytes[4]) << 8) | bytes[5];
    }
};

typedef QVector<TempoEventRecord> TempoEvents;

// The tempo map of a Standard MIDI File: track 0's tempo, time-signature and
// end-of-track events cut into runs of whole bars at one tempo and one time
// signature, one TempoMapItem per run of at most 255 bars.
namespace TempoConversion {

// Far beyond what an image or the device holds and what a song gives; a
// damaged file that would give more is cut here rather than fill the memory.
constexpr int kMaxItems = 1 << 16;

struct TimeBase
{
    double tickRate = 0;   // ticks per quarter note, or per second for time code
    bool timeCode = false;
};
TimeBase timeBaseOf(const MidiFileIn& reader);

// What a conversion tells beyond its map.
struct Report
{
    // Why the map may not be the song's as the file means it, for the user.
    QStringList warnings;
    // The ticks after the map's last whole bar, which the map leaves out, and
    // the length of the bar they begin (0 when the bar has no length).
    std::uint64_t leftOverTicks = 0;
    std::uint64_t barTicks = 0;
    // That bar as an item of one bar: the time signature and tempo in force
    // at the end.
    TempoMapItem unfinishedItem = 0;

    // The part of a bar left out at the end, as a fraction of that bar: 0
    // when the map ends on a bar line.
    double unfinishedBar() const;
    // The same to 3 decimals: above 0 when anything is left out, below 1.
    QString unfinishedBarText() const;
};

// Track 0's kept events one at a time, in order: a tempo, time-signature or
// end-of-track event as a record whose delta is the ticks since the previous.
typedef std::function<void(const TempoEventRecord&)> RecordSink;

// Reads track 0 of `reader` and converts it while reading, keeping no list of
// its events (with the debug log on, the track is read once more before, so
// that the log has the lines of collectTempoEvents and convertToTempoMap in
// their order). `seen`, when set, is handed each record as it is converted.
// False, with the map untouched, when the reader is not valid or track 0
// keeps no event.
bool convert(const MidiFileIn& reader, TempoMap& map, Report* report = nullptr, const RecordSink& seen = RecordSink());

// Replaces `events` with track 0's kept events; false when the file is not
// valid (events untouched) or keeps no event (events emptied). The track's
// end is its end-of-track event, or an end of track where its events stop
// (their chunk used up, or bytes that cannot be read); in a format-1 file it
// moves to the latest end of any track.
bool collectTempoEvents(const MidiFileIn& reader, TempoEvents& events);
bool collectTempoEvents(const QString& path, TempoEvents& events);

// Replaces `map` with the runs of whole bars of `events`, then writes the map
// to the debug log. The path's file gives the tick rate.
void convertToTempoMap(const TimeBase& base, const TempoEvents& events, TempoMap& map, Report* report = nullptr);
void convertToTempoMap(const QString& path, const TempoEvents& events, TempoMap& map);

// Appends `repeats` bars as items of at most 255 bars each.
void writeMapItems(TempoMap& map, std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent,
                   std::uint64_t repeats);
void dumpTempoMap(const TempoMap& map);

// Hundredths of a quarter-note beat per minute, limited to 65535.
std::uint16_t tempoValue(std::uint32_t microseconds);

// The map of a MIDI file as a slot row would make it; false (map untouched)
// when the file is not valid or keeps no event, with why: the reader's
// failure, or None and noTempoMapReason() for a valid file that keeps none.
bool mapFromFile(const QString& path, TempoMap& map, MidiFileIn::Failure* failure = nullptr,
                 QString* reason = nullptr, Report* report = nullptr);

// Counts the bar that `report` finds unfinished as a whole one: one bar more
// in the last run when it has the bar's time signature and tempo and room
// for it, otherwise a run of one bar after it. Nothing when no bar is left over.
void countUnfinishedBar(TempoMap& map, const Report& report);

// Why a valid MIDI file gives no tempo map, for messages.
QString noTempoMapReason();

} // namespace TempoConversion
