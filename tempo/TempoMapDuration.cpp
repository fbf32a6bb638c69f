#include "tempo/TempoMapDuration.h"

#include <cmath>

namespace {

// A bar of N/2^E is N × 2^(15 − E) units of 1/8192 quarter note.
constexpr int kUnitExponent = 15;
constexpr std::uint64_t kUnitsPerQuarter = 8192;
// Seconds of a quarter note: 6000 / tempo (hundredths of a beat per minute).
constexpr std::uint64_t kHundredthMinute = 6000;

std::uint64_t unitsPerBar(TempoMapItem item)
{
    // A 4/4 bar (exponent 2) is 4 << 13 = 32768 units, four quarters of 8192.
    return std::uint64_t(TempoMapItems::numerator(item)) << (kUnitExponent - TempoMapItems::denominatorExponent(item));
}

// Seconds of `units` at `tempo`. The product is exact: for a run it stays
// below 255 bars × 15 × 2^15 units × 6000, far below 2^64.
long double secondsOf(std::uint64_t units, std::uint16_t tempo)
{
    // The tempo must not be 0; every caller tests that first. One 4/4 bar at 12000 gives 32768 ×
    // 6000 / (8192 × 12000) = 2 s.
    return static_cast<long double>(units * kHundredthMinute)
        / static_cast<long double>(kUnitsPerQuarter * tempo);
}

} // namespace

TempoMapDuration::TempoMapDuration(const TempoMap& map)
    : mRuns(map.size())
{
    for (TempoMapItem item : map) {
        mBars += TempoMapItems::repeats(item);
        const std::uint16_t tempo = TempoMapItems::tempo(item);
        // A run at tempo 0 still counts its bars, but leaves the whole map without a time.
        if (tempo == 0)
            mTimed = false;
        else
            mSeconds += secondsOf(TempoMapItems::repeats(item) * unitsPerBar(item), tempo);
    }
}

std::optional<double> TempoMapDuration::seconds() const
{
    if (!mTimed)
        return std::nullopt;
    return double(mSeconds);
}

std::optional<double> TempoMapDuration::runSeconds(TempoMapItem item)
{
    const std::uint16_t tempo = TempoMapItems::tempo(item);
    if (tempo == 0)
        return std::nullopt;
    return double(secondsOf(TempoMapItems::repeats(item) * unitsPerBar(item), tempo));
}

QVector<qint64> TempoMapDuration::startBars(const TempoMap& map)
{
    // One entry more than there are runs: repeats of 4 and 8 give 0, 4, 12.
    QVector<qint64> start(map.size() + 1, 0);
    for (int i = 0; i < map.size(); ++i)
        start[i + 1] = start[i] + TempoMapItems::repeats(map[i]);
    return start;
}

std::optional<double> TempoMapDuration::countInSeconds(const TempoMap& map, int bars)
{
    // A negative count must stop here, since the cast to unsigned below would make it huge.
    if (map.isEmpty() || TempoMapItems::tempo(map.first()) == 0 || bars < 0)
        return std::nullopt;
    return double(secondsOf(std::uint64_t(bars) * unitsPerBar(map.first()), TempoMapItems::tempo(map.first())));
}

QString TempoMapDuration::clock(double seconds)
{
    // Rounding comes before the split into minutes and seconds, so 59.96 s becomes 600 tenths and
    // "1:00.0", not "0:60.0".
    const qint64 tenths = std::llround(seconds * 10);
    return QString::asprintf("%lld:%02lld.%lld", tenths / 600, tenths % 600 / 10, tenths % 10);
}

QString TempoMapDuration::clock(double seconds, const QLocale& locale)
{
    // A clock's minutes are not grouped, in any language.
    QLocale digits = locale;
    digits.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const qint64 tenths = std::llround(seconds * 10);
    const QString wholeSeconds = digits.toString(tenths % 600 / 10).rightJustified(2, digits.zeroDigit().at(0));
    return QStringLiteral("%1:%2%3%4")
        .arg(digits.toString(tenths / 600), wholeSeconds, digits.decimalPoint(), digits.toString(tenths % 10));
}

qint64 TempoMapDuration::milliseconds(double seconds)
{
    return std::llround(seconds * 1000);
}
