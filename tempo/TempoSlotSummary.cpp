#include "tempo/TempoSlotSummary.h"

#include "tempo/TempoMapDuration.h"

QString TempoSlotSummary::runs(int count)
{
    return count == 1 ? tr("1 run") : tr("%L1 runs").arg(count);
}

QString TempoSlotSummary::bars(qint64 count)
{
    return count == 1 ? tr("1 bar") : tr("%L1 bars").arg(count);
}

QString TempoSlotSummary::time(std::optional<double> seconds)
{
    return seconds ? TempoMapDuration::clock(*seconds, QLocale()) : tr("no time: a run has tempo 0");
}

QString TempoSlotSummary::runsBarsTime(const TempoMap& map)
{
    const TempoMapDuration duration(map);
    // One duration object supplies all three figures.
    return tr("%1, %2, %3").arg(runs(duration.runs()), bars(duration.bars()), time(duration.seconds()));
}

QString TempoSlotSummary::countIn(const TempoMap& map, int count)
{
    if (count <= 0)
        return tr("none");
    const std::optional<double> seconds = TempoMapDuration::countInSeconds(map, count);
    if (!seconds)
        return bars(count);
    return tr("%1, %2").arg(bars(count), TempoMapDuration::clock(*seconds, QLocale()));
}

QString TempoSlotSummary::rowToolTip(const QString& name, const TempoMap& map)
{
    if (map.isEmpty())
        return tr("No tempo map: load a MIDI file or a backup file, or drop one here");
    // A single arg call with both texts leaves a "%2" inside the slot's name as it is.
    return tr("%1: %2\nDouble-click the name to see the tempo map").arg(name, runsBarsTime(map));
}

QString TempoSlotSummary::usageToolTip(const TempoMap& map, int capacity, std::optional<qint64> allBytes)
{
    const qint64 bytes = qint64(map.size()) * TempoMapItems::kItemBytes;
    QString tip = tr("This slot: %L1 of %L2 bytes").arg(bytes).arg(capacity);
    if (allBytes)
        tip += QLatin1Char('\n') + spaceToolTip(*allBytes, capacity);
    if (!map.isEmpty())
        tip = runsBarsTime(map) + QLatin1Char('\n') + tip;
    return tip;
}

QString TempoSlotSummary::spaceToolTip(qint64 bytes, int capacity)
{
    if (bytes > capacity)
        return tr("All slots: %L1 of %L2 bytes used, %L3 bytes too many").arg(bytes).arg(capacity).arg(bytes - capacity);
    return tr("All slots: %L1 of %L2 bytes used, %L3 bytes left").arg(bytes).arg(capacity).arg(capacity - bytes);
}
