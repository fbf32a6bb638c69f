#pragma once

#include "common/TempoMapItem.h"
#include "tempo/MidiFileIn.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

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

// Replaces `events` with track 0's kept events; false when the file is not
// valid (events untouched) or keeps no event (events emptied).
bool collectTempoEvents(MidiFileIn& reader, TempoEvents& events);
bool collectTempoEvents(const QString& path, TempoEvents& events);

// Replaces `map` with the runs of whole bars of `events`, then writes the map
// to the debug log. The path's file gives the tick rate.
void convertToTempoMap(const TimeBase& base, const TempoEvents& events, TempoMap& map);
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
                 QString* reason = nullptr);

// Why a valid MIDI file gives no tempo map, for messages.
QString noTempoMapReason();

} // namespace TempoConversion
