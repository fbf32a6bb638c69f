// The tempo-map conversion: track 0's tempo, time-signature and end-of-track
// events into runs of whole bars, and the slot row's operations on it.
#include "support/LogCapture.h"
#include "support/MidiBytes.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoSlotWidget.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace MidiBytes;

namespace {

// The stored bytes of a map, "42 08 E0 2E 42 08 10 27".
QString itemsHex(const TempoMap& map)
{
    // An item is four bytes. In 42 08 E0 2E the first holds the numerator 4 and the denominator as
    // a power of two, 2 for quarters; 08 is the number of bars; E0 2E is the tempo, low byte
    // first: 0x2EE0 = 12000, or 120.00.
    return QString::fromLatin1(TempoMapItems::toByteArray(map).toHex(' ').toUpper());
}

// The map as the row's two steps make it.
TempoMap twoStepMapOf(const QByteArray& midi)
{
    MidiFileIn reader(midi, "test.mid");
    TempoEvents events;
    TempoMap map;
    if (TempoConversion::collectTempoEvents(reader, events))
        TempoConversion::convertToTempoMap(TempoConversion::timeBaseOf(reader), events, map);
    return map;
}

// The same, and the conversion while reading must give it too.
TempoMap mapOf(const QByteArray& midi)
{
    const TempoMap map = twoStepMapOf(midi);
    MidiFileIn reader(midi, "test.mid");
    TempoMap streamed;
    if (TempoConversion::convert(reader, streamed) != !map.isEmpty() || streamed != map) {
        qWarning("the conversion while reading gives another map");
        return TempoMap{0};
    }
    return map;
}

// Writes each record as its delta in ticks, a colon and the event's bytes, such as "15360:FF 2F
// 00".
QStringList recordsOf(const TempoEvents& events)
{
    QStringList records;
    for (const TempoEventRecord& record : events)
        records << QString::number(record.delta) + ":" + QString::fromLatin1(record.event().toHex(' ').toUpper());
    return records;
}

// Tempo 500000 and 4/4 at tick 0, tempo 600000 at 15360, end at 30720.
QByteArray workedExample()
{
    // A 4/4 bar has 4 * 480 = 1920 ticks. The second tempo comes at 960 + 14400 = 15360, after 8
    // bars, and the end 15360 ticks later, after 8 more. The note is there to show that its delta
    // is not lost.
    return file(0, 480,
                {tempo(0, 500000) + timeSignature(0, 4, 2) + noteOn(960, 60) + tempo(14400, 600000)
                 + endOfTrack(15360)});
}

} // namespace

class TempoConversionTest : public QObject
{
    Q_OBJECT

private slots:
    // Where a row sets no tempo or time signature, the expected items show the defaults, 120.00
    // and 4/4.
    void maps_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QString>("items");

        QTest::newRow("worked example") << workedExample() << "42 08 E0 2E 42 08 10 27";
        QTest::newRow("4/4 from the start")
            << file(0, 480, {tempo(0, 500000) + tempo(15360, 600000) + endOfTrack(15360)})
            << "42 08 E0 2E 42 08 10 27";
        // 1000 of 1920 ticks make no whole bar, yet the map still gets one item, with 0 repeats.
        QTest::newRow("short of a bar") << file(0, 480, {endOfTrack(1000)}) << "42 00 E0 2E";
        // A bar of 6/8 has 6 * 240 = 1440 ticks; the signature's second value is the power of two,
        // so 3 means eighths.
        QTest::newRow("6/8") << file(0, 480, {timeSignature(0, 6, 3) + endOfTrack(3 * 1440)}) << "63 03 E0 2E";
        QTest::newRow("7/16") << file(0, 480, {timeSignature(0, 7, 4) + endOfTrack(2 * 840)}) << "74 02 E0 2E";
        // The change at 2880 falls one and a half bars in. The first run gets one whole bar, and
        // its spare 960 ticks join the 960 after the change to make the second.
        QTest::newRow("tempo change mid-bar")
            << file(0, 480, {tempo(0, 500000) + tempo(2880, 600000) + endOfTrack(960)}) << "42 01 E0 2E 42 01 10 27";
        // A repeat count fits one byte, so 700 bars split into 255 + 255 + 190, the last being BE.
        QTest::newRow("700 bars") << file(0, 480, {tempo(0, 500000) + endOfTrack(700 * 1920)})
                                  << "42 FF E0 2E 42 FF E0 2E 42 BE E0 2E";
        // The numerator has only four bits in the item, so 17 is stored as 1. The bar length still
        // uses 17: 17 * 480 = 8160 ticks, one bar.
        QTest::newRow("17/4") << file(0, 480, {timeSignature(0, 17, 2) + endOfTrack(8160)}) << "12 01 E0 2E";
        QTest::newRow("545455 truncates") << file(0, 480, {tempo(0, 545455) + endOfTrack(1920)}) << "42 01 F7 2A";
        QTest::newRow("format 2 reads track 0 only")
            << file(2, 480, {tempo(0, 500000) + endOfTrack(0), endOfTrack(3840)}) << "42 00 E0 2E";
        // What was read before the bad status byte is kept. The 960 ticks at the first tempo are
        // no whole bar and leave no item; the last tempo gets one with 0 repeats.
        QTest::newRow("read error ends the events")
            << file(0, 480, {tempo(0, 500000) + tempo(960, 600000) + hex("00 F4")}) << "42 00 10 27";
        QTest::newRow("events after the end of track")
            << file(0, 480, {endOfTrack(1920) + tempo(0, 250000)}) << "42 01 E0 2E";

        // A bar without length adds no bars.
        QTest::newRow("numerator 0") << file(0, 480, {timeSignature(0, 0, 2) + endOfTrack(1920)}) << "02 00 E0 2E";
        // The 960 ticks under numerator 0 leave no item; the 1920 ticks under 4/4 give the one
        // bar.
        QTest::newRow("numerator 0, then 4/4")
            << file(0, 480, {timeSignature(0, 0, 2) + timeSignature(960, 4, 2) + endOfTrack(1920)})
            << "42 01 E0 2E";
        // A division of 0 makes the bar length 0, which must not end in a division by zero.
        QTest::newRow("no ticks per quarter") << file(0, 0, {endOfTrack(1920)}) << "42 00 E0 2E";

        // The tempo field is limited, and a tempo of 0 is no tempo.
        QTest::newRow("tempo above 655.35 limited") << file(0, 480, {tempo(0, 1) + endOfTrack(1920)})
                                                   << "42 01 FF FF";
        QTest::newRow("tempo just below 655.35") << file(0, 480, {tempo(0, 91555) + endOfTrack(1920)}) << "42 01 FE FF";
        // The event with tempo 0 keeps the 100.00 in force but still ends the run, so two equal
        // items follow each other unmerged.
        QTest::newRow("tempo 0 ignored")
            << file(0, 480, {tempo(0, 600000) + tempo(1920, 0) + endOfTrack(1920)}) << "42 01 10 27 42 01 10 27";
        // A tempo needs three data bytes; events with none or two leave the default in force.
        QTest::newRow("tempo event too short")
            << file(0, 480, {hex("00 FF 51 00") + hex("00 FF 51 02 01 02") + endOfTrack(1920)}) << "42 01 E0 2E";

        // Bars and repeats in 32 bits.
        QTest::newRow("bar of 76800 ticks") << file(0, 15360, {timeSignature(0, 5, 2) + endOfTrack(4 * 76800)})
                                            << "52 04 E0 2E";

        // Format 1: the song runs to the latest end of any track.
        QTest::newRow("format 1, tempo track ends at once")
            << file(1, 480, {tempo(0, 500000) + endOfTrack(0), noteOn(0, 60) + endOfTrack(16 * 1920)})
            << "42 10 E0 2E";
        // Tempo comes from track 0 and the end from track 1, so a missing end in track 0 does no
        // harm.
        QTest::newRow("format 1, tempo track without end")
            << file(1, 480, {tempo(0, 600000), noteOn(0, 60) + endOfTrack(2 * 1920)}) << "42 02 10 27";
        QTest::newRow("format 1, tempo track ends last")
            << file(1, 480, {tempo(0, 500000) + endOfTrack(2 * 1920), endOfTrack(1920), endOfTrack(0)})
            << "42 02 E0 2E";
        // The ends lie at 1, 4320 and 7200 ticks; the latest counts, and 7200 / 1440 gives 5 bars.
        QTest::newRow("format 1, latest of three")
            << file(1, 480, {timeSignature(0, 3, 2) + endOfTrack(1), endOfTrack(3 * 1440), endOfTrack(5 * 1440)})
            << "32 05 E0 2E";

        // Time code: a bar is as long as its beats at the tempo in force.
        QTest::newRow("time code, 25 frames of 40")
            << file(0, 0xE728, {tempo(4000, 1000000) + endOfTrack(8000)}) << "42 02 E0 2E 42 02 70 17";
        // The high byte E3 is -29, for 29.97 frames a second, and 0x50 is 80 ticks a frame: 2397.6
        // ticks a second. Three beats of half a second are 3596.4 ticks, cut to 3596; without the
        // cut the end would fall just short of the third bar.
        QTest::newRow("time code, 29.97 frames of 80")
            << file(0, 0xE350, {timeSignature(0, 3, 2) + endOfTrack(3 * 3596)}) << "32 03 E0 2E";
    }
    void maps()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QString, items);
        QCOMPARE(itemsHex(mapOf(midi)), items);
    }

    // What the map leaves out and why: the reader's mends, the warnings and
    // the unfinished last bar.
    void report_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QString>("unfinishedBar");

        // A note-on's data under running status after a text event (delta
        // 240) or a system exclusive event.
        const QByteArray afterText = noteOn(0, 60) + hex("81 70 FF 01 00") + hex("00 3D 64");
        const QByteArray afterSysEx = noteOn(0, 60) + hex("00 F0 03 7E 7F F7") + hex("00 3D 64");
        QTest::newRow("running status after a meta event")
            << file(0, 480, {tempo(0, 500000) + afterText + endOfTrack(8 * 1920 - 240)}) << "42 08 E0 2E"
            << QStringList() << "0";
        QTest::newRow("running status after sysex")
            << file(0, 480, {tempo(0, 500000) + afterSysEx + endOfTrack(8 * 1920)}) << "42 08 E0 2E"
            << QStringList() << "0";
        QTest::newRow("format 1, running status after a meta event in track 0")
            << file(1, 480, {tempo(0, 600000) + afterText + tempo(1680, 500000) + endOfTrack(7 * 1920),
                             noteOn(0, 60) + endOfTrack(4 * 1920)})
            << "42 01 10 27 42 07 E0 2E" << QStringList() << "0";

        QTest::newRow("no end of track") << file(0, 480, {tempo(0, 500000) + noteOn(39 * 1920, 60)})
                                         << "42 27 E0 2E" << QStringList() << "0";
        QTest::newRow("no end of track, a part bar")
            << file(0, 480, {timeSignature(0, 3, 2) + noteOn(5 * 1440 + 480, 60)}) << "32 05 E0 2E" << QStringList()
            << "0.333";

        // The file ends inside the end-of-track event, after a note at tick
        // 16320, half way through bar 9.
        const QByteArray cut = file(0, 480, {tempo(0, 500000) + noteOn(16320, 60) + endOfTrack(960)}).chopped(2);
        QTest::newRow("truncated track 0")
            << cut << "42 08 E0 2E"
            << QStringList{"The first track cannot be read past tick 16320 (bar 9): the map ends there"} << "0.500";
        QTest::newRow("format 1, a read error in track 0")
            << file(1, 480, {tempo(0, 600000) + noteOn(1920, 60) + hex("00 F4"), endOfTrack(3 * 1920)})
            << "42 03 10 27"
            << QStringList{"The first track cannot be read past tick 1920 (bar 2): the map keeps the tempo and "
                           "time signature in force there to the end of the song"}
            << "0";
        QTest::newRow("read error in bar 1 of 3/4")
            << file(0, 480, {timeSignature(0, 3, 2) + noteOn(100, 60) + hex("00 F4")}) << "32 00 E0 2E"
            << QStringList{"The first track cannot be read past tick 100 (bar 1): the map ends there"} << "0.069";

        // 100 BPM and 3/8 kept in the second track only: 8 bars of 3/8 are
        // 3 bars of 4/4 at 120 BPM.
        QTest::newRow("tempo and time signature outside track 0")
            << file(1, 480, {hex("00 FF 03 05 54 65 6D 70 6F") + endOfTrack(0),
                             tempo(0, 600000) + timeSignature(0, 3, 3) + noteOn(0, 60) + endOfTrack(8 * 720)})
            << "42 03 E0 2E"
            << QStringList{"The tempo is only in track 2, not in the first track: the map keeps 120 BPM",
                           "The time signature is only in track 2, not in the first track: the map keeps 4/4"}
            << "0";
        QTest::newRow("time signature outside track 0")
            << file(1, 480, {tempo(0, 500000) + endOfTrack(0), endOfTrack(0), timeSignature(0, 3, 2) + endOfTrack(1920)})
            << "42 01 E0 2E"
            << QStringList{"The time signature is only in track 3, not in the first track: the map keeps 4/4"}
            << "0";
        QTest::newRow("tempo in both") << file(1, 480, {tempo(0, 500000) + endOfTrack(0), tempo(0, 600000) + endOfTrack(1920)})
                                       << "42 01 E0 2E" << QStringList() << "0";

        // A 76-bar song whose end of track lies 30 ticks before the last bar line.
        QTest::newRow("unfinished last bar") << file(0, 480, {tempo(0, 500000) + endOfTrack(76 * 1920 - 30)})
                                             << "42 4B E0 2E" << QStringList() << "0.984";
        QTest::newRow("shorter than a bar") << file(0, 480, {endOfTrack(1000)}) << "42 00 E0 2E" << QStringList()
                                            << "0.521";
        QTest::newRow("a tick short of a bar line")
            << file(0, 480, {endOfTrack(1919)}) << "42 00 E0 2E" << QStringList() << "0.999";
        QTest::newRow("a tick past a bar line")
            << file(0, 480, {endOfTrack(1921)}) << "42 01 E0 2E" << QStringList() << "0.001";
        QTest::newRow("bar without length") << file(0, 480, {timeSignature(0, 0, 2) + endOfTrack(100)})
                                            << "02 00 E0 2E" << QStringList() << "0";
    }
    void report()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QString, items);
        QFETCH(QStringList, warnings);
        QFETCH(QString, unfinishedBar);
        MidiFileIn reader(midi, "test.mid");
        TempoMap map;
        TempoConversion::Report report;
        QVERIFY(TempoConversion::convert(reader, map, &report));
        QCOMPARE(itemsHex(map), items);
        QCOMPARE(report.warnings, warnings);
        QCOMPARE(report.unfinishedBarText(), unfinishedBar);
        QCOMPARE(itemsHex(mapOf(midi)), items);
    }

    // The unfinished bar counted as a whole one: in the last run when it
    // can be, otherwise a run of its own.
    void countUnfinishedBar_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QString>("items");
        QTest::newRow("into the last run") << file(0, 480, {tempo(0, 500000) + endOfTrack(76 * 1920 - 30)})
                                           << "42 4C E0 2E";
        QTest::newRow("after a full run") << file(0, 480, {tempo(0, 500000) + endOfTrack(255 * 1920 + 10)})
                                          << "42 FF E0 2E 42 01 E0 2E";
        QTest::newRow("at the tempo in force at the end")
            << file(0, 480, {tempo(0, 500000) + tempo(1920, 600000) + endOfTrack(100)}) << "42 01 E0 2E 42 01 10 27";
        QTest::newRow("the fallback item") << file(0, 480, {timeSignature(0, 3, 3) + endOfTrack(100)}) << "33 01 E0 2E";
        QTest::newRow("nothing left over") << file(0, 480, {endOfTrack(1920)}) << "42 01 E0 2E";
    }
    void countUnfinishedBar()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QString, items);
        MidiFileIn reader(midi, "test.mid");
        TempoMap map;
        TempoConversion::Report report;
        QVERIFY(TempoConversion::convert(reader, map, &report));
        TempoConversion::countUnfinishedBar(map, report);
        QCOMPARE(itemsHex(map), items);
    }

    // The conversion while reading writes the same log as the two steps.
    void logWhileReading()
    {
        QFile golden(QString::fromLocal8Bit(qgetenv("QVN_TEST_DATA")) + "/conversion/worked-example.log");
        QVERIFY(golden.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList expected = QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts);
        LogCapture log;
        MidiFileIn reader(workedExample(), "test.mid");
        TempoMap map;
        QVERIFY(TempoConversion::convert(reader, map));
        QCOMPARE(log.lines(), expected);
    }

    void manyBars()
    {
        // 70000 = 274 * 255 + 130, hence 275 items with 130 repeats in the last.
        const TempoMap map = mapOf(file(0, 480, {tempo(0, 500000) + endOfTrack(70000 * 1920)}));
        QCOMPARE(map.size(), 275);
        int bars = 0;
        for (TempoMapItem item : map)
            bars += TempoMapItems::repeats(item);
        QCOMPARE(bars, 70000);
        QCOMPARE(TempoMapItems::repeats(map.last()), std::uint8_t(130));
    }

    // A damaged file cannot make a map without end.
    void mapLimit()
    {
        LogCapture log;
        QByteArray track;
        for (int i = 0; i < 5; ++i)
            track += tempo(0x0FFFFFFF, 500000);
        const TempoMap map = twoStepMapOf(file(0, 1, {track + endOfTrack(0x0FFFFFFF)}));
        QCOMPARE(map.size(), TempoConversion::kMaxItems);
        QCOMPARE(log.count("tempo map longer than 65536 items: the rest is dropped"), 1);
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("worked example") << workedExample()
                                        << QStringList{"0:FF 51 03 07 A1 20", "0:FF 58 04 04 02 18 08",
                                                       "15360:FF 51 03 09 27 C0", "15360:FF 2F 00"};
        // The skipped note's delta is carried on: 10 + 20 = 30. The tempo behind the end is not
        // collected.
        QTest::newRow("stops at the end of track")
            << file(0, 480, {noteOn(10, 60) + endOfTrack(20) + tempo(0, 1)}) << QStringList{"30:FF 2F 00"};
        // Track 0 ends at tick 15 and the other track at 3000. The end record moves there, so its
        // delta from the tempo at 5 becomes 2995.
        QTest::newRow("format 1 end moved to the song's end")
            << file(1, 480, {tempo(5, 500000) + endOfTrack(10), endOfTrack(3000)})
            << QStringList{"5:FF 51 03 07 A1 20", "2995:FF 2F 00"};
    }
    void records()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QStringList, records);
        MidiFileIn reader(midi, "test.mid");
        TempoEvents events;
        QVERIFY(TempoConversion::collectTempoEvents(reader, events));
        QCOMPARE(recordsOf(events), records);
    }

    // Not valid: the records stay. Valid without a kept event: emptied.
    void nothingCollected()
    {
        TempoEvents events{TempoEventRecord::fromEvent(hex("FF 2F 00"), 7)};
        MidiFileIn notMidi(QByteArray("MThd"), "test.mid");
        QVERIFY(!TempoConversion::collectTempoEvents(notMidi, events));
        QCOMPARE(events.size(), 1);
        MidiFileIn noEvents(file(0, 480, {QByteArray()}), "test.mid");
        QVERIFY(!TempoConversion::collectTempoEvents(noEvents, events));
        QVERIFY(events.isEmpty());
    }

    void writeMapItems_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<QString>("items");
        // Zero repeats still write one item.
        QTest::newRow("0") << 0 << "63 00 10 27";
        QTest::newRow("255") << 255 << "63 FF 10 27";
        QTest::newRow("256") << 256 << "63 FF 10 27 63 01 10 27";
        // An exact multiple of 255 must not leave an empty item behind the full ones.
        QTest::newRow("510") << 510 << "63 FF 10 27 63 FF 10 27";
        QTest::newRow("600") << 600 << "63 FF 10 27 63 FF 10 27 63 5A 10 27";
    }
    void writeMapItems()
    {
        QFETCH(int, repeats);
        QFETCH(QString, items);
        TempoMap map;
        // The 3 is the power of two of the denominator, so these are 6/8 bars at 100.00.
        TempoConversion::writeMapItems(map, 10000, 6, 3, std::uint64_t(repeats));
        QCOMPARE(itemsHex(map), items);
    }

    void tempoValue_data()
    {
        QTest::addColumn<int>("microseconds");
        QTest::addColumn<int>("value");
        QTest::newRow("120") << 500000 << 12000;
        // 60000000 / 545455 is just under 110, and the value in hundredths is cut, not rounded.
        QTest::newRow("110 in single precision") << 545455 << 10999;
        QTest::newRow("100") << 600000 << 10000;
        QTest::newRow("slowest") << 0xFFFFFF << 357;
        QTest::newRow("655.35") << 91555 << 65534;
        // 91000 microseconds would give 65934, more than the 16-bit field holds.
        QTest::newRow("limited") << 91000 << 65535;
        QTest::newRow("one microsecond") << 1 << 65535;
    }
    void tempoValue()
    {
        QFETCH(int, microseconds);
        QFETCH(int, value);
        QCOMPARE(int(TempoConversion::tempoValue(std::uint32_t(microseconds))), value);
    }

    // Every line the conversion logs, for the worked example.
    void logLines()
    {
        QFile golden(QString::fromLocal8Bit(qgetenv("QVN_TEST_DATA")) + "/conversion/worked-example.log");
        QVERIFY(golden.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList expected = QString::fromUtf8(golden.readAll()).split('\n', Qt::SkipEmptyParts);
        LogCapture log;
        twoStepMapOf(workedExample());
        QCOMPARE(log.lines(), expected);
    }

    void mapFromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8("Ünïcødé – 東京.mid"));
        // The one item shows that a failed call, here for a file not yet written, leaves the map
        // alone; the successful call below replaces it.
        TempoMap map{TempoMapItems::pack(0x42, 1, 1)};
        QVERIFY(!TempoConversion::mapFromFile(path, map));
        QCOMPARE(map.size(), 1);
        QVERIFY(MidiBytes::write(path, workedExample()));
        QVERIFY(TempoConversion::mapFromFile(path, map));
        QCOMPARE(itemsHex(map), QString("42 08 E0 2E 42 08 10 27"));
    }

    // The row: its two steps on a file, the signal and the dump.
    void slotRow()
    {
        QTemporaryDir dir;
        const QString midi = dir.filePath("song.mid");
        const QString text = dir.filePath("notes.txt");
        QVERIFY(MidiBytes::write(midi, workedExample()));
        QVERIFY(MidiBytes::write(text, "not a MIDI file"));

        TempoSlotWidget row;
        QSignalSpy loaded(&row, &TempoSlotWidget::sigTempoMapLoaded);
        QVERIFY(!row.collectTempoEvents(text));
        // Null would mean failure, as for the text file above. The four records are two tempos,
        // the time signature and the end.
        const TempoEvents* events = row.collectTempoEvents(midi);
        QVERIFY(events);
        QCOMPARE(events->size(), 4);

        LogCapture log;
        row.convertToTempoMap(midi, *events);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().value<BYTEu>(), BYTEu(0));
        // The lines are kept and the log cleared, so that the same conversion without the row can
        // be compared with them.
        const QStringList rowLines = log.lines();
        log.clear();
        TempoMap map;
        TempoConversion::convertToTempoMap(midi, *events, map);
        QCOMPARE(rowLines, log.lines());

        log.clear();
        row.writeMapItems(12000, 3, 2, 1);
        row.dumpTempoMap();
        const QStringList rowDump = log.lines();
        log.clear();
        TempoConversion::writeMapItems(map, 12000, 3, 2, 1);
        TempoConversion::dumpTempoMap(map);
        QCOMPARE(rowDump, log.lines());
        // Two items from the conversion and one more: writeMapItems appends to the map and does
        // not replace it.
        QCOMPARE(map.size(), 3);
    }
};

// The row is a widget and needs the application object from QTEST_MAIN.
QTEST_MAIN(TempoConversionTest)
#include "tst_tempoconversion.moc"
