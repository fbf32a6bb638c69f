// The MIDI file reader: header and track checks, the tick rate, events under
// running status, read errors and the seconds per tick.
#include "support/LogCapture.h"
#include "support/MidiBytes.h"
#include "tempo/MidiFileIn.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace MidiBytes;

namespace {

// The bytes come from memory in most tests, so this name is used only in messages; the expected
// log lines spell out test.mid themselves and must change with it.
const QString kName = QStringLiteral("test.mid");

// Every event of `track` up to the end of its chunk, as "delta:hex".
QStringList readAll(MidiFileIn& reader, unsigned track)
{
    QStringList events;
    QByteArray event;
    // The reader hands back an empty event both at the end of the chunk and on a read error, so
    // the list alone does not tell the two apart; tests that care compare the log as well.
    for (;;) {
        const std::uint32_t delta = reader.getNextEvent(event, track);
        // The end is judged by the event and not by the delta, because 0 is also a normal delta
        // time.
        if (event.isEmpty())
            return events;
        events << QString::number(delta) + ":" + QString::fromLatin1(event.toHex(' ').toUpper());
    }
}

// One failing call logs this line once, so counting it tells how many calls failed.
const QString kReadError = QStringLiteral("MidiFileIn::getNextEvent: file read error!");

} // namespace

class MidiFileInTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty logLine means that nothing may be logged: files whose chunks run out, or whose next
    // chunk is not a track, are refused silently, while a wrong header is refused with a message.
    void header_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("logLine");

        const QByteArray track = endOfTrack(0);
        const QString notMidi = "MidiFileIn: file ( test.mid ) does not appear to be a MIDI file!";
        const QString formatZero = "MidiFileIn: invalid number of tracks (>1) for a file format = 0!";
        QTest::newRow("format 0, one track") << file(0, 480, {track}) << true << QString();
        QTest::newRow("format 1, three tracks") << file(1, 480, {track, track, track}) << true << QString();
        QTest::newRow("format 0 declaring two tracks") << file(0, 480, {track, track}) << false << formatZero;
        // The namespace has to be named here and below, because the test's own slot header() hides
        // the helper of that name inside the class.
        QTest::newRow("format 0 declaring no track") << MidiBytes::header(0, 0, 480) << false << formatZero;
        QTest::newRow("format 1 declaring no track")
            << MidiBytes::header(1, 0, 480) << false << QString("MidiFileIn: the file ( test.mid ) declares no track!");
        QTest::newRow("format 3") << file(3, 480, {track}) << false
                                  << QString("MidiFileIn: the file ( test.mid ) format is invalid!");
        // Read as a signed 16-bit number, 0xFFFF is -1; it must be refused like format 3 and not
        // slip under a check for the upper bound only.
        QTest::newRow("negative format") << file(0xFFFF, 480, {track}) << false
                                         << QString("MidiFileIn: the file ( test.mid ) format is invalid!");
        // The seven bytes are a usable six-byte header, format 0 with one track and 480 ticks,
        // plus one byte; the length alone makes the reader refuse it.
        QTest::newRow("header of length 7")
            << chunk("MThd", hex("00 00 00 01 01 E0 00")) + chunk("MTrk", track) << false << notMidi;
        // The size is given because the text holds zero bytes, at the first of which a plain C
        // string would end.
        QTest::newRow("not a MIDI file") << QByteArray("RIFF\0\0\0\x06WAVEfmt ", 16) << false << notMidi;
        // Header and chunks are joined by hand where the declared number of tracks and the chunks
        // present must differ.
        QTest::newRow("three tracks declared, two chunks")
            << MidiBytes::header(1, 3, 480) + chunk("MTrk", track) + chunk("MTrk", track) << false << QString();
        // Two tracks are declared and two are there, yet the file is invalid: the reader does not
        // skip a foreign chunk to find the next track.
        QTest::newRow("other chunk between the tracks")
            << MidiBytes::header(1, 2, 480) + chunk("MTrk", track) + chunk("XFIH", "ab") + chunk("MTrk", track) << false
            << QString();
        // The MIDI header takes 14 bytes, 8 for name and length and 6 of data, so 11 bytes end
        // halfway through the data.
        QTest::newRow("ends inside the header") << file(0, 480, {track}).left(11) << false << QString();
        // 14 bytes of header and 6 of the 8 bytes that open a track: the chunk name is whole and
        // its length is cut.
        QTest::newRow("ends inside a track header") << file(0, 480, {track}).left(20) << false << QString();
        QTest::newRow("empty") << QByteArray() << false << QString();
        // 14 + 8 + 2 = 24: the track's header is whole, but only two of its four data bytes are
        // there. The constructor accepts this; missing event bytes count only when they are read.
        QTest::newRow("last chunk shorter than declared") << file(0, 480, {track}).left(24) << true << QString();
    }
    void header()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, logLine);
        // The capture must exist before the reader, because the constructor makes the checks and
        // logs their result.
        LogCapture log;
        const MidiFileIn reader(bytes, kName);
        QCOMPARE(reader.isValid(), valid);
        // The whole list is compared, so a second or an unexpected line fails the row too.
        QCOMPARE(log.lines(), logLine.isEmpty() ? QStringList() : QStringList{logLine});
    }

    // A positive division counts ticks per quarter note. With the top bit set, the high byte is a
    // negative frame rate and the low byte the ticks per frame, which makes the tick rate one per
    // second.
    void division_data()
    {
        QTest::addColumn<int>("division");
        QTest::addColumn<double>("tickRate");
        QTest::addColumn<double>("secondsPerTick");
        QTest::addColumn<bool>("timeCode");
        // Without a tempo event a quarter note lasts 0.5 seconds, so one of its 480 ticks lasts
        // 0.5 / 480.
        QTest::newRow("480 per quarter") << 0x01E0 << 480.0 << 0.5 / 480 << false;
        // 0xE7 is -25 as a signed byte and 0x28 is 40, so there are 25 * 40 = 1000 ticks per
        // second and each lasts 0.001 seconds.
        QTest::newRow("25 frames of 40") << 0xE728 << 1000.0 << 0.001 << true;
        // 0xE3 is -29, which stands for 29.97 frames per second and not 29; with 0x50 = 80 ticks
        // per frame the rate is 2397.6.
        QTest::newRow("29.97 frames of 80") << 0xE350 << 29.97 * 80 << 1 / (29.97 * 80) << true;
        // A division of 0 keeps the file valid and gives 0 for both values, so callers of
        // getTickSeconds() must be ready for a zero.
        QTest::newRow("no ticks") << 0 << 0.0 << 0.0 << false;
    }
    void division()
    {
        QFETCH(int, division);
        QFETCH(double, tickRate);
        QFETCH(double, secondsPerTick);
        QFETCH(bool, timeCode);
        MidiFileIn reader(file(1, division, {endOfTrack(0), endOfTrack(0)}), kName);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.tickRate(), tickRate);
        QCOMPARE(reader.isTimeCode(), timeCode);
        QCOMPARE(reader.getTickSeconds(0), secondsPerTick);
        QCOMPARE(reader.getTickSeconds(1), secondsPerTick);
        // The column holds an int, and the reader returns the signed 16-bit value: 0xE728 is 59176
        // in the table and -6360 here.
        QCOMPARE(reader.division(), std::int16_t(division));
        QCOMPARE(reader.format(), 1);
        QCOMPARE(reader.trackCount(), 2u);
    }

    void events_data()
    {
        QTest::addColumn<QByteArray>("track");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("running status") << hex("00 90 3C 64 0A 3E 64")
                                        << QStringList{"0:90 3C 64", "10:90 3E 64"};
        QTest::newRow("program change under running status")
            << hex("00 C0 05 03 07 00 90 3C 64") << QStringList{"0:C0 05", "3:C0 07", "0:90 3C 64"};
        QTest::newRow("channel pressure") << hex("00 D1 40 01 41") << QStringList{"0:D1 40", "1:D1 41"};
        QTest::newRow("sysex") << hex("00 F0 05 7E 7F 09 01 F7") << QStringList{"0:F0 05 7E 7F 09 01 F7"};
        QTest::newRow("escape") << hex("00 F7 02 F3 01") << QStringList{"0:F7 02 F3 01"};
        QTest::newRow("delta 81 80 00") << hex("81 80 00 FF 2F 00") << QStringList{"16384:FF 2F 00"};
        QTest::newRow("long meta length") << hex("00 FF 01 81 00") + QByteArray(128, 'a')
                                          << QStringList{"0:FF 01 81 00 " + QByteArray(128, 'a').toHex(' ').toUpper()};
        QTest::newRow("events after the end of track")
            << hex("00 FF 2F 00 05 90 3C 64") << QStringList{"0:FF 2F 00", "5:90 3C 64"};
        QTest::newRow("status after a meta event")
            << hex("00 90 3C 64 00 FF 06 01 41 00 C0 05") << QStringList{"0:90 3C 64", "0:FF 06 01 41", "0:C0 05"};
        QTest::newRow("running status after a meta event")
            << hex("00 90 3C 64 81 70 FF 01 00 00 3D 64") << QStringList{"0:90 3C 64", "240:FF 01 00", "0:90 3D 64"};
        QTest::newRow("running status after sysex")
            << hex("00 C1 05 00 F0 01 F7 00 06 00 F7 01 F8 02 07")
            << QStringList{"0:C1 05", "0:F0 01 F7", "0:C1 06", "0:F7 01 F8", "2:C1 07"};
    }
    void events()
    {
        QFETCH(QByteArray, track);
        QFETCH(QStringList, events);
        LogCapture log;
        MidiFileIn reader(file(0, 480, {track}), kName);
        QCOMPARE(readAll(reader, 0), events);
        QByteArray event("x");
        QCOMPARE(reader.getNextEvent(event, 0), 0u);
        QVERIFY(event.isEmpty());
        QCOMPARE(log.lines(), QStringList());
    }

    // A read error ends the track; the reader then stays failed for every
    // track that still has bytes, while a used-up track ends silently.
    void readErrors_data()
    {
        QTest::addColumn<QByteArray>("track");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("status F1") << hex("00 90 3C 64 00 F1 00") << QStringList{"0:90 3C 64"};
        QTest::newRow("status FE") << hex("00 FE") << QStringList();
        QTest::newRow("data byte without running status") << hex("00 3C 64") << QStringList();
        // The status of a sysex is not kept as running status, so 3C has no status to belong to.
        QTest::newRow("data byte after a sysex") << hex("00 F0 01 F7 00 3C 64") << QStringList{"0:F0 01 F7"};
        QTest::newRow("meta longer than the file") << hex("00 FF 01 7F 41 41") << QStringList();
        // The five bytes give 0x0F and four times 0x7F, together 0xFFFFFFFF. Added to a position
        // in 32 bits this would wrap round and seem to fit in the file.
        QTest::newRow("huge meta length") << hex("00 FF 01 8F FF FF FF 7F 41") << QStringList();
        // Both 81 and 82 announce a further byte, and the file ends instead.
        QTest::newRow("delta without end") << hex("00 90 3C 64 81 82") << QStringList{"0:90 3C 64"};
        QTest::newRow("event cut short") << hex("00 90 3C") << QStringList();
    }
    void readErrors()
    {
        QFETCH(QByteArray, track);
        QFETCH(QStringList, events);
        // The damaged track is the last chunk, so reading runs off the file.
        MidiFileIn reader(file(1, 480, {endOfTrack(0), hex("00 90 3C 64"), track}), kName);
        QVERIFY(reader.isValid());
        // Track 0 is used up first, so that it can show below that a finished track stays silent
        // on a failed reader.
        QCOMPARE(readAll(reader, 0), QStringList{"0:FF 2F 00"});
        LogCapture log;
        QCOMPARE(readAll(reader, 2), events);
        QCOMPARE(log.lines(), QStringList{kReadError});

        QByteArray event;
        QCOMPARE(reader.getNextEvent(event, 1), 0u);
        QVERIFY(event.isEmpty());
        QCOMPARE(reader.getNextEvent(event, 0), 0u);
        // One line is from track 2 and one from track 1, which still had its note; the call for
        // track 0 in between added none.
        QCOMPARE(log.lines(), (QStringList{kReadError, kReadError}));
    }

    void invalidTrack()
    {
        MidiFileIn reader(file(0, 480, {endOfTrack(0)}), kName);
        LogCapture log;
        QByteArray event("x");
        QCOMPARE(reader.getNextEvent(event, 1), 0u);
        QVERIFY(event.isEmpty());
        reader.resetTrack(7);
        QCOMPARE(reader.getTickSeconds(2), 0.0);
        QCOMPARE(log.lines(), (QStringList{"MidiFileIn::getNextEvent: invalid track argument ( 1 ).",
                                           "MidiFileIn::getNextEvent: invalid track argument ( 7 ).",
                                           "MidiFileIn::getTickSeconds: invalid track argument ( 2 )."}));
        // The three refused calls left the only track at its start and readable.
        QCOMPARE(readAll(reader, 0), QStringList{"0:FF 2F 00"});
    }

    void resetTrack()
    {
        // The second note relies on running status and the tempo event comes last, so a reset must
        // bring back the position, the running status and the tempo.
        MidiFileIn reader(file(0, 480, {hex("00 90 3C 64 0A 3E 64") + tempo(0, 250000)}), kName);
        QCOMPARE(readAll(reader, 0).size(), 3);
        QCOMPARE(reader.getTickSeconds(0), 0.25 / 480);
        reader.resetTrack(0);
        // The default is back although the tempo event was read: 0.5 seconds per quarter note, not
        // 0.25.
        QCOMPARE(reader.getTickSeconds(0), 0.5 / 480);
        QCOMPARE(readAll(reader, 0), (QStringList{"0:90 3C 64", "10:90 3E 64", "0:FF 51 03 03 D0 90"}));
    }

    // Format 0 and 2 follow each track's own tempo events; a tempo event
    // too short for its value leaves the tempo alone.
    void secondsPerTickFormat0_data()
    {
        QTest::addColumn<QByteArray>("tempoEvent");
        QTest::addColumn<double>("secondsPerTick");
        QTest::newRow("tempo 250000") << tempo(0, 250000) << 0.25 / 480;
        // A tempo takes three data bytes; with none or one, the default of 0.5 seconds stays.
        QTest::newRow("FF 51 00") << hex("00 FF 51 00") << 0.5 / 480;
        QTest::newRow("FF 51 01") << hex("00 FF 51 01 07") << 0.5 / 480;
    }
    void secondsPerTickFormat0()
    {
        QFETCH(QByteArray, tempoEvent);
        QFETCH(double, secondsPerTick);
        for (int format : {0, 2}) {
            MidiFileIn reader(file(format, 480, {tempoEvent + endOfTrack(0)}), kName);
            QByteArray event;
            // One call is enough, as a tempo takes effect when its event is read.
            reader.getNextEvent(event, 0);
            // The first byte is the delta time, which is not part of the returned event.
            QCOMPARE(event, tempoEvent.mid(1));
            QCOMPARE(reader.getTickSeconds(0), secondsPerTick);
        }
    }

    // Format 1: track 0's tempo changes apply to every track at their ticks.
    void secondsPerTickFormat1()
    {
        // Deltas add up, so the changes are at ticks 0, 960 and 1920, just where the notes of the
        // other track are.
        const QByteArray conductor = tempo(0, 400000) + tempo(960, 600000) + tempo(960, 800000) + endOfTrack(0);
        const QByteArray notes = noteOn(0, 60) + noteOn(960, 62) + noteOn(960, 64) + endOfTrack(0);
        MidiFileIn reader(file(1, 480, {conductor, notes}), kName);
        QVERIFY(reader.isValid());
        const double expected[] = {0.4 / 480, 0.6 / 480, 0.8 / 480};
        QByteArray event;
        // A change at the tick of a note already holds once that note is read: 0.4 at tick 0, 0.6
        // at 960 and 0.8 at 1920. Track 0 itself is not read here.
        for (double seconds : expected) {
            reader.getNextEvent(event, 1);
            QCOMPARE(reader.getTickSeconds(1), seconds);
        }
        // Track 0 reads from its start after the tempo list was built.
        QCOMPARE(readAll(reader, 0).first(), QString("0:FF 51 03 06 1A 80"));
        // After the third note the tempo was 0.8; the reset must also return to the first entry of
        // the tempo list.
        reader.resetTrack(1);
        reader.getNextEvent(event, 1);
        QCOMPARE(reader.getTickSeconds(1), 0.4 / 480);
    }

    void trackEndTick_data()
    {
        QTest::addColumn<QByteArray>("track");
        QTest::addColumn<int>("tick");
        // 100 + 50 = 150: the walk stops at the end-of-track event, and the note 1000 ticks later
        // does not count.
        QTest::newRow("end of track") << noteOn(100, 60) + endOfTrack(50) + noteOn(1000, 60) << 150;
        QTest::newRow("no end of track") << noteOn(100, 60) + noteOn(20, 60) << 120;
        // The delta of 16 belongs to an event that cannot be read, so the end stays at the last
        // good event, tick 100.
        QTest::newRow("read error") << noteOn(100, 60) + hex("10 F4") << 100;
    }
    void trackEndTick()
    {
        QFETCH(QByteArray, track);
        QFETCH(int, tick);
        MidiFileIn reader(file(1, 480, {endOfTrack(0), track}), kName);
        // In the row with the read error this walk meets the error as well, and still the reader
        // must not stay failed: the next check reads the track from its start.
        QCOMPARE(reader.trackEndTick(1), std::uint64_t(tick));
        // The walk leaves the track as it was.
        QCOMPARE(readAll(reader, 1).first(), QString("100:90 3C 40"));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "song.mid";
        QTest::newRow("Latin-1") << QString::fromUtf8("Café.mid");
        QTest::newRow("outside Latin-1") << QString::fromUtf8("Łódź – 東京.mid");
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(MidiBytes::write(path, file(0, 96, {tempo(0, 500000) + endOfTrack(384)})));
        LogCapture log;
        // The probe and the reader open the file separately, so both are tried with each name.
        QVERIFY(probeMidiFile(path));
        MidiFileIn reader(path);
        QCOMPARE(readAll(reader, 0), (QStringList{"0:FF 51 03 07 A1 20", "384:FF 2F 00"}));
        QCOMPARE(log.lines(), QStringList());
    }

    // Another program cuts the file while the reader holds it: the reader
    // goes on with what it read.
    void fileCutWhileHeld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("song.mid");
        QByteArray track;
        // Each note takes four bytes, about 16000 in all, so a reader going back to the file for
        // its events would miss many of them.
        for (int i = 0; i < 4000; ++i)
            track += noteOn(10, 60);
        QVERIFY(MidiBytes::write(path, file(0, 96, {tempo(0, 500000) + track + endOfTrack(384)})));
        MidiFileIn reader(path);
        QVERIFY(reader.isValid());
        QVERIFY(QFile::resize(path, 0));
        const QStringList events = readAll(reader, 0);
        // 4000 notes, the tempo event before them and the end of track after them.
        QCOMPARE(events.size(), 4002);
        QCOMPARE(events.last(), QString("384:FF 2F 00"));
    }

    void missingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8("gone – 東京.mid"));
        LogCapture log;
        // The probe reports the missing file itself, with the name in full, characters outside
        // Latin-1 included.
        QVERIFY(!probeMidiFile(path));
        QCOMPARE(log.lines(), QStringList{"MidiFileIn: error opening or finding file ( " + path + " )."});
    }
};

// Needs no display: a QCoreApplication is enough for the files and strings used here.
QTEST_GUILESS_MAIN(MidiFileInTest)
#include "tst_midifilein.moc"
