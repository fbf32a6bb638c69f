#pragma once

#include "common/TempoMapItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>

// A tempo map as a Standard MIDI File that converts back to the same items:
// a tempo track with the slot's name, a time signature and a tempo event at
// the start of every item and its end of track at the end of the last bar;
// with a click, a second track that plays each beat on the percussion
// channel, the first of each bar accented.
class TempoMapExport
{
    Q_DECLARE_TR_FUNCTIONS(TempoMapExport)

public:
    // Why `map` cannot become such a file (an empty map, a run at tempo 0 or
    // slower than a tempo event holds, a bar without length, a run of no
    // bars beside others); empty when it can.
    static QString problem(const TempoMap& map);

    // The file; empty when problem() is not. `name` is the slot's name field
    // (up to its first NUL).
    static QByteArray midiFile(const TempoMap& map, const QByteArray& name, bool click);

    // Writes the file at `path`, whole or not at all; false with why.
    static bool save(const TempoMap& map, const QByteArray& name, bool click, const QString& path, QString* reason);

    // A tempo event's microseconds per quarter note that the conversion reads
    // as `tempo` (hundredths of a beat per minute), the nearest to it; 0 when
    // no 24-bit value does (tempi below 3.57 beats per minute, and 0).
    static std::uint32_t microsecondsFor(std::uint16_t tempo);

    // Ticks per quarter note of the file for `map`: 480, or 24576 when a
    // bar is counted in notes shorter than a 128th (it divides them all).
    static int division(const TempoMap& map);
};
