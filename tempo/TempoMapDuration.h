#pragma once

#include "common/TempoMapItem.h"

#include <QLocale>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

// How long a tempo map plays: its bars (the runs' repeats summed) and its
// playing time, the count-in not included. A run of R bars of N/2^E at a
// tempo of T hundredths of a quarter-note beat per minute holds R × N × 4 /
// 2^E quarter notes of 6000 / T seconds each. Bars and beats are counted in
// exact integers (beats in 1/8192 of a quarter note, the shortest bar unit
// the 4-bit exponent allows); a run's time is one division of exact integers,
// and the runs' times are summed in extended precision. A run at tempo 0 has
// no time, and neither has a map that holds one.
class TempoMapDuration
{
public:
    explicit TempoMapDuration(const TempoMap& map);

    int runs() const { return mRuns; }
    qint64 bars() const { return mBars; }
    // Playing time in seconds; none when a run has tempo 0.
    std::optional<double> seconds() const;

    // A run's time in seconds; none at tempo 0.
    static std::optional<double> runSeconds(TempoMapItem item);
    // The bars before each run (0 for the first), and last the map's bars.
    static QVector<qint64> startBars(const TempoMap& map);
    // The count-in's time: `bars` bars at the first run's time signature and
    // tempo; none for an empty map or a first run at tempo 0.
    static std::optional<double> countInSeconds(const TempoMap& map, int bars);

    // "m:ss.s", rounded to the tenth, the minutes as many as it takes:
    // 75.25 s is "1:15.3", an hour "60:00.0".
    static QString clock(double seconds);
    // The same on screen, in `locale`'s digits and decimal separator
    // ("1:15,3" in German); files and qvn keep clock().
    static QString clock(double seconds, const QLocale& locale);
    // Rounded to the nearest millisecond.
    static qint64 milliseconds(double seconds);

private:
    int mRuns = 0;
    qint64 mBars = 0;
    long double mSeconds = 0;
    bool mTimed = true;
};
