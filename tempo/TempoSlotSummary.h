#pragma once

#include "common/TempoMapItem.h"

#include <QCoreApplication>
#include <QString>

#include <optional>

// The words in which the page tells what a slot holds: its runs, bars and
// playing time, the memory it takes, and the count-in; for the row's and
// the bars' tool tips and the slot view. Numbers are written as the user's
// locale writes them (QLocale's default).
class TempoSlotSummary
{
    Q_DECLARE_TR_FUNCTIONS(TempoSlotSummary)

public:
    // "1 run", "2 runs"; "1 bar", "16 bars".
    static QString runs(int count);
    static QString bars(qint64 count);
    // "0:35.2"; without a time (a run at tempo 0) "no time: a run has tempo 0".
    static QString time(std::optional<double> seconds);
    // "2 runs, 16 bars, 0:35.2"
    static QString runsBarsTime(const TempoMap& map);
    // "2 bars, 0:04.0"; "none" without a count-in.
    static QString countIn(const TempoMap& map, int bars);

    // The row's tool tip: the name with its runs, bars and time, and how to
    // see the map.
    static QString rowToolTip(const QString& name, const TempoMap& map);
    // The usage bar's tool tip: what the slot takes of the device's memory,
    // and, when `allBytes` (all slots together) is known, what is left.
    static QString usageToolTip(const TempoMap& map, int capacity, std::optional<qint64> allBytes);
    // The page's bar: what all slots take of the device's memory and what is left.
    static QString spaceToolTip(qint64 bytes, int capacity);
};
