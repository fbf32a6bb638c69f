// A tempo map written as a MIDI file: its conversion gives the same items,
// for maps of every kind and for the maps of real files; the click track;
// the maps no MIDI file can hold.
#include "support/MidiBytes.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoMapExport.h"

#include <QDir>
#include <QTest>

namespace {

TempoMap itemsOf(const char* text)
{
    const QByteArray bytes = MidiBytes::hex(text);
    return TempoMapItems::fromByteArray(bytes.constData(), bytes.size());
}

QString itemsHex(const TempoMap& map)
{
    return QString::fromLatin1(TempoMapItems::toByteArray(map).toHex(' ').toUpper());
}

TempoMap convertBack(const QByteArray& midi)
{
    MidiFileIn reader(midi, "export.mid");
    TempoMap map;
    TempoConversion::convert(reader, map);
    return map;
}

// The MIDI files the tests read elsewhere: the fuzzer's seeds and the real
// files of tst_realmidi.
QStringList testMidiFiles()
{
    QStringList files;
    const QString seeds = qEnvironmentVariable("QVN_TEST_DATA") + "/../../fuzz/seeds/fuzz_midifile";
    const QString real = qEnvironmentVariable("QVN_REAL_MIDI_DIR", "/usr/share/games/openttd/baseset/openmsx");
    for (const QString& folder : {seeds, real}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({"*.mid"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

} // namespace

class TempoExportTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("items");
        QTest::newRow("one run") << "42 08 E0 2E";
        QTest::newRow("tempo change") << "42 08 E0 2E 42 08 10 27";
        QTest::newRow("meter changes") << "42 02 E0 2E 32 03 E0 2E 63 04 E0 2E 74 01 E0 2E 22 05 10 27";
        QTest::newRow("255-bar splits") << "42 FF E0 2E 42 FF E0 2E 42 5A E0 2E";
        QTest::newRow("equal runs stay apart") << "42 0A E0 2E 42 14 E0 2E";
        QTest::newRow("the fallback item") << "42 00 E0 2E";
        QTest::newRow("a fallback in 7/16 at 100") << "74 00 10 27";
        QTest::newRow("highest tempi") << "42 01 FF FF 42 01 FE FF 42 01 FD FF";
        QTest::newRow("lowest tempo") << "42 01 65 01 42 01 66 01";
        QTest::newRow("single-precision tempi") << "42 01 F7 2A 42 01 F8 2A 42 01 39 30";
        QTest::newRow("15/1 and 1/2") << "F0 FF E0 2E 11 03 E0 2E";
        QTest::newRow("notes shorter than a 128th") << "38 02 E0 2E 5F 01 E0 2E 1C 03 10 27";
        QTest::newRow("a run longer than a delta time holds") << "F0 FF E0 2E 1F 01 E0 2E";
    }
    void roundTrip()
    {
        QFETCH(QString, items);
        const TempoMap map = itemsOf(items.toLatin1().constData());
        QVERIFY2(TempoMapExport::problem(map).isEmpty(), qPrintable(TempoMapExport::problem(map)));
        for (bool click : {false, true}) {
            const QByteArray midi = TempoMapExport::midiFile(map, "Song", click);
            QCOMPARE(itemsHex(convertBack(midi)), items);
        }
    }

    // Every MIDI file the tests read: its map, written out and read back.
    void roundTripOfTestFiles_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = testMidiFiles();
        QVERIFY(files.size() >= 14);
        for (const QString& path : files)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
    void roundTripOfTestFiles()
    {
        QFETCH(QString, path);
        TempoMap map;
        QVERIFY(TempoConversion::mapFromFile(path, map));
        QCOMPARE(TempoMapExport::problem(map), QString());
        QCOMPARE(itemsHex(convertBack(TempoMapExport::midiFile(map, "x", false))), itemsHex(map));
    }

    // The tempo track carries the name; the click track plays every beat,
    // the first of a bar on the accent key, and ends where the map ends.
    void tracks()
    {
        const TempoMap map = itemsOf("32 02 E0 2E 63 01 10 27");
        MidiFileIn reader(TempoMapExport::midiFile(map, QByteArray("Opener\0\0", 8), true), "export.mid");
        QVERIFY(reader.isValid());
        QCOMPARE(reader.format(), 1);
        QCOMPARE(reader.trackCount(), 2u);
        QCOMPARE(reader.tickRate(), 480.0);

        QStringList tempoTrack;
        QByteArray event;
        for (std::uint32_t delta = reader.getNextEvent(event, 0); !event.isEmpty(); delta = reader.getNextEvent(event, 0))
            tempoTrack << QString::number(delta) + ":" + QString::fromLatin1(event.toHex(' ').toUpper());
        QCOMPARE(tempoTrack, (QStringList{"0:FF 03 06 4F 70 65 6E 65 72", "0:FF 58 04 03 02 18 08",
                                          "0:FF 51 03 07 A1 20", "2880:FF 58 04 06 03 0C 08",
                                          "0:FF 51 03 09 27 C0", "1440:FF 2F 00"}));

        QStringList clicks;
        std::uint64_t tick = 0;
        for (tick += reader.getNextEvent(event, 1); !event.isEmpty(); tick += reader.getNextEvent(event, 1)) {
            if (std::uint8_t(event[0]) == 0x99)
                clicks << QString::number(tick) + ":" + QString::number(event[1]);
        }
        QCOMPARE(clicks, (QStringList{"0:76", "480:77", "960:77", "1440:76", "1920:77", "2400:77", "2880:76", "3120:77",
                                      "3360:77", "3600:77", "3840:77", "4080:77"}));
        QCOMPARE(reader.trackEndTick(1), std::uint64_t(4320));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << "" << "The slot holds no tempo map";
        QTest::newRow("tempo 0") << "42 08 E0 2E 42 02 00 00" << "Run 2 has tempo 0, which a MIDI file cannot hold";
        QTest::newRow("slower than a tempo event holds")
            << "42 01 64 01" << "Run 1 has a tempo of 3.56 BPM, slower than a MIDI file holds (3.57 BPM)";
        QTest::newRow("numerator 0") << "02 01 E0 2E" << "Run 1 has a time signature of 0 beats, a bar without length";
        QTest::newRow("no bars beside other runs") << "42 01 E0 2E 42 00 E0 2E" << "Run 2 has no bars";
    }
    void refused()
    {
        QFETCH(QString, items);
        QFETCH(QString, problem);
        const TempoMap map = itemsOf(items.toLatin1().constData());
        QCOMPARE(TempoMapExport::problem(map), problem);
        QVERIFY(TempoMapExport::midiFile(map, "Song", true).isEmpty());
    }

    // Every tempo a 24-bit tempo event can give has one that gives it back.
    void microsecondsForEveryTempo()
    {
        int missing = 0;
        for (int tempo = 1; tempo <= 0xFFFF; ++tempo) {
            const std::uint32_t microseconds = TempoMapExport::microsecondsFor(std::uint16_t(tempo));
            if (tempo < 357) {
                missing += microseconds == 0 ? 0 : 1;
                continue;
            }
            if (TempoConversion::tempoValue(microseconds) != tempo)
                QFAIL(qPrintable(QString("tempo %1: %2 microseconds give %3")
                                     .arg(tempo)
                                     .arg(microseconds)
                                     .arg(TempoConversion::tempoValue(microseconds))));
        }
        QCOMPARE(missing, 0);
        QCOMPARE(TempoMapExport::microsecondsFor(12000), 500000u);
        QCOMPARE(TempoMapExport::microsecondsFor(10999), 545504u); // the nearest to 6e9 / 10999
    }
};

QTEST_GUILESS_MAIN(TempoExportTest)
#include "tst_tempoexport.moc"
