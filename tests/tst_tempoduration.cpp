// How long a tempo map plays: bars, playing time and count-in against
// hand-computed cases, and the clock the time is shown in.
#include "tempo/TempoMapDuration.h"

#include <QTest>

#include <optional>

namespace {

// One run: R bars of N/2^E at a tempo in hundredths of a beat per minute.
TempoMapItem run(int repeats, int numerator, int exponent, int tempo)
{
    // The casts narrow to the item's fields: repeats must stay within 255, and the tempo within
    // 65535, which is 655.35 beats per minute. The exponent gives the note value, so 4 and 2 make
    // 4/4, and 7 and 4 make 7/16.
    return TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(numerator), std::uint8_t(exponent)),
                               std::uint8_t(repeats), std::uint16_t(tempo));
}

// `count` runs of 255 bars of 4/4, at 120 and 60 beats per minute in turn.
TempoMap fullMap(int count)
{
    TempoMap map;
    map.reserve(count);
    // Even runs take 12000 and odd ones 6000, so a bar lasts 2 s and 4 s in turn.
    for (int i = 0; i < count; ++i)
        map << run(255, 4, 2, i % 2 ? 6000 : 12000);
    return map;
}

// No time is written as -1.
double orNone(std::optional<double> seconds)
{
    // A playing time cannot be negative, so -1 lets the tables keep a plain double column and
    // still tell "no time" from a time of 0.
    return seconds ? *seconds : -1;
}

} // namespace

// Lets QtTest carry a TempoMap in a data column; addColumn and QFETCH need the type declared to
// the meta-type system.
Q_DECLARE_METATYPE(TempoMap)

class TempoDurationTest : public QObject
{
    Q_OBJECT

private slots:
    void durations_data()
    {
        QTest::addColumn<TempoMap>("map");
        QTest::addColumn<qint64>("bars");
        QTest::addColumn<double>("seconds");

        // A bar of 4/4 at 120 is 4 quarters of 0.5 s.
        QTest::newRow("one run: 8 bars of 4/4 at 120") << TempoMap{run(8, 4, 2, 12000)} << qint64(8) << 16.0;
        // 8 × 2 s + 4 × 1.5 s + 2 × (5 × 0.6 s)
        QTest::newRow("meter and tempo changes")
            << TempoMap{run(8, 4, 2, 12000), run(4, 3, 2, 12000), run(2, 5, 2, 10000)} << qint64(14) << 28.0;
        // 3 quarters of 2/3 s each
        QTest::newRow("6/8 at 90: 2 s a bar") << TempoMap{run(4, 6, 3, 9000)} << qint64(4) << 8.0;
        // 1.75 quarters of 4/7 s each
        QTest::newRow("7/16 at 105: 1 s a bar") << TempoMap{run(7, 7, 4, 10500)} << qint64(7) << 7.0;
        // 4 quarters of 60 / 109.99 s
        QTest::newRow("109.99 BPM") << TempoMap{run(1, 4, 2, 10999)} << qint64(1) << 24000.0 / 10999;
        // 255 × 15/32768 of a whole note = 7650/32768 s at 120, exactly.
        QTest::newRow("the shortest bar the format holds")
            << TempoMap{run(255, 15, 15, 12000)} << qint64(255) << 0.23345947265625;
        // The bars still count, 8 + 2 = 10, although the second run has no playing time. The 16 s
        // of the first run are not reported as a partial result.
        QTest::newRow("a run at tempo 0 leaves the map without a time")
            << TempoMap{run(8, 4, 2, 12000), run(2, 4, 2, 0)} << qint64(10) << -1.0;
        // No repeats at a valid tempo is a time of 0, unlike a run whose tempo is 0.
        QTest::newRow("the fallback run of a map shorter than a bar") << TempoMap{run(0, 4, 2, 12000)} << qint64(0)
                                                                     << 0.0;
        QTest::newRow("an empty map") << TempoMap{} << qint64(0) << 0.0;
        // 32,768 runs × 255 bars × 2 s + 32,768 × 255 × 4 s
        QTest::newRow("the 65,536-run limit") << fullMap(65536) << qint64(16711680) << 50135040.0;
    }
    void durations()
    {
        QFETCH(TempoMap, map);
        QFETCH(qint64, bars);
        QFETCH(double, seconds);
        const TempoMapDuration duration(map);
        QCOMPARE(duration.runs(), map.size());
        QCOMPARE(duration.bars(), bars);
        // QCOMPARE compares doubles with a small relative tolerance, so 24000 / 10999 need not
        // match to the last bit. An expected 0 has to be met exactly.
        QCOMPARE(orNone(duration.seconds()), seconds);

        // The runs' own times add up to the map's.
        double sum = 0;
        bool timed = true;
        for (TempoMapItem item : map) {
            const std::optional<double> own = TempoMapDuration::runSeconds(item);
            // One run without a time makes the whole sum untimed, whatever the others add up to.
            // An empty map skips the loop and keeps its sum of 0.
            timed = timed && own.has_value();
            sum += own.value_or(0);
        }
        QCOMPARE(timed ? sum : -1.0, seconds);
    }

    void countIn_data()
    {
        QTest::addColumn<TempoMap>("map");
        QTest::addColumn<int>("bars");
        QTest::addColumn<double>("seconds");
        // The second run, 3/4 at 60, must not matter: 2 bars at the first run's 2 s give 4 s.
        QTest::newRow("2 bars of 4/4 at 120") << TempoMap{run(8, 4, 2, 12000), run(8, 3, 2, 6000)} << 2 << 4.0;
        QTest::newRow("at the first run's meter: 6/8 at 90") << TempoMap{run(4, 6, 3, 9000), run(4, 4, 2, 12000)}
                                                            << 1 << 2.0;
        QTest::newRow("no count-in") << TempoMap{run(8, 4, 2, 12000)} << 0 << 0.0;
        QTest::newRow("a fallback run still has a meter") << TempoMap{run(0, 7, 4, 10500)} << 8 << 8.0;
        // Playing an empty map takes 0 s, but it has no first run to take a meter from, so its
        // count-in has no time.
        QTest::newRow("an empty map has none") << TempoMap{} << 2 << -1.0;
        QTest::newRow("a first run at tempo 0 has none") << TempoMap{run(8, 4, 2, 0), run(8, 4, 2, 12000)} << 2
                                                         << -1.0;
    }
    void countIn()
    {
        QFETCH(TempoMap, map);
        QFETCH(int, bars);
        QFETCH(double, seconds);
        QCOMPARE(orNone(TempoMapDuration::countInSeconds(map, bars)), seconds);
    }

    void clock_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("nothing") << 0.0 << "0:00.0" << qint64(0);
        QTest::newRow("rounded to the tenth") << 75.25 << "1:15.3" << qint64(75250);
        // The time is rounded before it is split into minutes and seconds: 59.96 becomes 60.0 and
        // then 1:00.0. Rounding the seconds after the split would show 0:60.0. The milliseconds
        // come from the unrounded time.
        QTest::newRow("a carry into the minute") << 59.96 << "1:00.0" << qint64(59960);
        QTest::newRow("below a twentieth") << 0.0004 << "0:00.0" << qint64(0);
        QTest::newRow("an hour in minutes") << 3600.0 << "60:00.0" << qint64(3600000);
        QTest::newRow("109.99 BPM") << 24000.0 / 10999 << "0:02.2" << qint64(2182);
        // 50135040 / 60 = 835584 minutes. Its milliseconds exceed 32 bits, hence the qint64
        // column.
        QTest::newRow("the longest map") << 50135040.0 << "835584:00.0" << qint64(50135040000);
    }
    void clock()
    {
        QFETCH(double, seconds);
        QFETCH(QString, shown);
        QFETCH(qint64, milliseconds);
        QCOMPARE(TempoMapDuration::clock(seconds), shown);
        QCOMPARE(TempoMapDuration::milliseconds(seconds), milliseconds);
    }
};

QTEST_APPLESS_MAIN(TempoDurationTest)
#include "tst_tempoduration.moc"
