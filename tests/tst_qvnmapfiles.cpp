// The command-line tool's maps in and out of files: what a conversion leaves
// out ("warning:" lines, the JSON's warnings and unfinished bar), `qvn
// export`, and set lists in JSON packed with `qvn pack --json`.

#include "support/FirmwareFiles.h"
#include "support/MidiBytes.h"
#include "support/QvnFixtures.h"
#include "support/QvnProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace MidiBytes;
using namespace QvnFixtures;

namespace {

const QString kCut = QStringLiteral("The first track cannot be read past tick 16320 (bar 9): the map ends there");

// 8 bars and half of the ninth, the file cut inside its end of track.
QByteArray cutSong()
{
    return midiFile(tempo(0, 500000) + noteOn(16320, 60) + endOfTrack(960)).chopped(2);
}

// Slot 2 "Ballad" holds 8 bars at 100, slot 4 "Opener" 2 bars of 3/4, slot 6 a run at tempo 0.
QByteArray threeSlots()
{
    return imageV2({entry(0, 0, "empty", 0), entry(0, 4, "Ballad", 0), entry(0, 0, "empty", 0),
                    entry(4, 4, "Opener", 0), entry(0, 0, "empty", 0), entry(8, 4, "Still", 0)},
                   QByteArray("\x42\x08\x10\x27" "\x32\x02\xE0\x2E" "\x42\x02\x00\x00", 12));
}

} // namespace

class TestQvnMapFiles : public QObject
{
    Q_OBJECT

private:
    QString write(const QString& name, const QByteArray& bytes)
    {
        return FirmwareFiles::write(mDir->path(), name, bytes);
    }
    QvnRun run(const QStringList& arguments, const QByteArray& input = QByteArray())
    {
        QvnProcess::Options options;
        options.workingDirectory = mDir->path();
        options.input = input;
        return QvnProcess::run(arguments, options);
    }
    QByteArray read(const QString& name)
    {
        QFile file(mDir->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> mDir;

private slots:
    void init()
    {
        mDir = std::make_unique<QTemporaryDir>();
        QVERIFY(mDir->isValid());
    }

    // The map is made of what could be read, and the user is told.
    void warningsGoToStderr_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("convert") << QStringList{"convert", "cut.mid"};
        QTest::newRow("convert --json") << QStringList{"convert", "--json", "cut.mid"};
        QTest::newRow("pack") << QStringList{"pack", "-o", "set.qvn", "1=cut.mid"};
        QTest::newRow("export") << QStringList{"export", "cut.mid", "-o", "out.mid"};
    }
    void warningsGoToStderr()
    {
        QFETCH(QStringList, arguments);
        write("cut.mid", cutSong());
        const QvnRun result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(QvnProcess::lines(result.err).first(), "warning: cut.mid: " + kCut);
    }

    void convertJsonTellsWhatTheMapLeavesOut_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<double>("unfinishedBar");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("cut") << cutSong() << 0.5 << QStringList{kCut};
        QTest::newRow("30 ticks short of bar 76") << midiFile(tempo(0, 500000) + endOfTrack(76 * 1920 - 30)) << 0.984
                                                  << QStringList();
        QTest::newRow("tempo only in track 2")
            << file(1, 480, {endOfTrack(0), tempo(0, 600000) + endOfTrack(1920)}) << 0.0
            << QStringList{"The tempo is only in track 2, not in the first track: the map keeps 120 BPM"};
    }
    void convertJsonTellsWhatTheMapLeavesOut()
    {
        QFETCH(QByteArray, midi);
        QFETCH(double, unfinishedBar);
        QFETCH(QStringList, warnings);
        const QvnRun result = run({"convert", "--json", write("song.mid", midi)});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject map = QvnProcess::json(result.out);
        QCOMPARE(map.value("unfinishedBar").toDouble(-1), unfinishedBar);
        QCOMPARE(map.value("warnings").toVariant().toStringList(), warnings);
        QCOMPARE(QvnProcess::lines(result.err).size(), warnings.size());
    }

    // What `qvn export` writes converts to the source's runs, named after it.
    void exportConvertsBack_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("name");
        QTest::newRow("a MIDI file") << QStringList{"export", "Opener.live.mid", "-o", "out.mid"}
                                     << QStringList{"8 bars 4/4 120.00 BPM", "8 bars 4/4 100.00 BPM", "16 bars, 0:35.2"}
                                     << "Opener";
        QTest::newRow("a MIDI file, with a click")
            << QStringList{"export", "Opener.live.mid", "-o", "out.mid", "--click"}
            << QStringList{"8 bars 4/4 120.00 BPM", "8 bars 4/4 100.00 BPM", "16 bars, 0:35.2"} << "Opener";
        QTest::newRow("a backup's first filled slot") << QStringList{"export", "set.qvn", "-o", "out.mid"}
                                                      << QStringList{"8 bars 4/4 100.00 BPM", "8 bars, 0:19.2"}
                                                      << "Ballad";
        QTest::newRow("a backup's slot 4") << QStringList{"export", "set.qvn", "--slot", "4", "-o", "out.mid"}
                                           << QStringList{"2 bars 3/4 120.00 BPM", "2 bars, 0:03.0"} << "Opener";
    }
    void exportConvertsBack()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, runs);
        QFETCH(QString, name);
        write("Opener.live.mid", twoRuns());
        write("set.qvn", threeSlots());
        const QvnRun exported = run(arguments);
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.out, QString());
        const QvnRun converted = run({"convert", "out.mid"});
        QCOMPARE(QvnProcess::lines(converted.out), runs);
        const QvnRun json = run({"convert", "--json", "out.mid"});
        QCOMPARE(QvnProcess::json(json.out).value("unfinishedBar").toDouble(-1), 0.0);

        // The name is the track name of the tempo track.
        QFile out(mDir->filePath("out.mid"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().contains(QByteArray("\xFF\x03", 2) + char(name.size()) + name.toLatin1()));
    }

    // Refused with exit status 2, a message, and the output left alone.
    void exportRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a run at tempo 0")
            << QStringList{"set.qvn", "--slot", "6"} << "set.qvn: Run 1 has tempo 0, which a MIDI file cannot hold";
        QTest::newRow("an empty slot") << QStringList{"set.qvn", "--slot", "3"} << "set.qvn: Slot 3 holds no tempo map";
        QTest::newRow("slot 10") << QStringList{"set.qvn", "--slot", "10"} << "--slot '10' is not a slot 1 to 9";
        QTest::newRow("a slot of a MIDI file") << QStringList{"song.mid", "--slot", "2"}
                                               << "--slot picks a slot of a backup file";
        QTest::newRow("no MIDI file") << QStringList{"notes.txt"}
                                      << "notes.txt: The file does not contain a tempo map";
        QTest::newRow("no output") << QStringList{"song.mid", "-o", ""} << "give the MIDI file to write with -o";
    }
    void exportRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        write("set.qvn", threeSlots());
        write("song.mid", twoRuns());
        write("notes.txt", "notes");
        const QString out = write("out.mid", "what was there");
        QStringList all = QStringList{"export"} + arguments;
        if (!all.contains("-o"))
            all << "-o" << "out.mid";
        const QvnRun result = run(all);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QFile kept(out);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("what was there"));
    }

    // Another MIDI reader (python3-mido) plays the click: every beat on the
    // percussion channel, each bar's first louder.
    void clickTrackPlaysElsewhere()
    {
        write("set.qvn", threeSlots());
        QCOMPARE(run({"export", "set.qvn", "--slot", "4", "--click", "-o", "click.mid"}).exitCode, 0);
        QProcess mido;
        mido.start("/usr/bin/python3",
                   {"-c", "import mido, sys\n"
                          "f = mido.MidiFile(sys.argv[1])\n"
                          "t = 0\n"
                          "for m in mido.merge_tracks(f.tracks):\n"
                          "    t += m.time\n"
                          "    if m.type == 'note_on' and m.velocity:\n"
                          "        print(t, m.channel, m.note, m.velocity)\n",
                    mDir->filePath("click.mid")});
        QVERIFY(mido.waitForFinished(60000));
        QVERIFY2(mido.exitCode() == 0, mido.readAllStandardError().constData());
        QCOMPARE(QString::fromLatin1(mido.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"0 9 76 127", "480 9 77 90", "960 9 77 90", "1440 9 76 127", "1920 9 77 90",
                              "2400 9 77 90"}));
    }

    // `qvn show X --json | qvn pack --json - -o Y` gives Y with X's slots.
    void packJsonRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("backup");
        QTest::newRow("the example of 236 bytes") << QByteArray();
        // Nine slots: count-ins, loops, a run at tempo 0, the fallback run,
        // names with a quote, a control character and Latin-1.
        QByteArray data;
        QList<QByteArray> entries;
        for (int slot = 0; slot < 9; ++slot) {
            entries << entry(4 * slot, 4, QByteArray("Song \"") + char('1' + slot) + "\t\xe9", (slot % 2 ? 0x80 : 0) | slot % 9);
            data += QByteArray::fromHex(slot == 4 ? "42020000" : slot == 6 ? "7400e02e" : "3205e02e");
        }
        QTest::newRow("nine slots") << imageV2(entries, data);
        QTest::newRow("empty slots between") << threeSlots();
    }
    void packJsonRoundTrip()
    {
        QFETCH(QByteArray, backup);
        if (backup.isEmpty()) {
            QFile example(qEnvironmentVariable("QVN_TEST_DATA") + "/store/example-236.qvn");
            QVERIFY(example.open(QIODevice::ReadOnly));
            backup = example.readAll();
        }
        write("x.qvn", backup);
        const QvnRun shown = run({"show", "x.qvn", "--json"});
        QCOMPARE(shown.exitCode, 0);
        const QvnRun packed = run({"pack", "--json", "-", "-o", "y.qvn"}, shown.out.toUtf8());
        QCOMPARE(packed.exitCode, 0);
        QCOMPARE(run({"show", "y.qvn"}).out, run({"show", "x.qvn"}).out);
        QCOMPARE(run({"show", "y.qvn", "--json"}).out, shown.out);
    }

    // Written by hand: what is not given is left as a fresh row has it.
    void packJsonOfAHandWrittenSet()
    {
        write("set.json", R"({"slots": [
            {"name": "Intro", "items": [{"numerator": 3, "denominatorExponent": 2, "repeats": 4, "tempo": 9000}]},
            {"name": "gone", "countIn": null, "loop": null, "items": []},
            {"name": "Outro", "countIn": 8, "loop": true, "comment": "ignored",
             "items": [{"numerator": 6, "denominatorExponent": 3, "repeats": 255, "tempo": 12000, "bytes": "00"}]}]})");
        const QvnRun packed = run({"pack", "--json", "set.json", "-o", "set.qvn"});
        QCOMPARE(packed.exitCode, 0);
        QCOMPARE(packed.err, QString("set.qvn: 2 of 9 slots, 8 of 4096 bytes of tempo-map space (0 %)\n"));
        const QStringList lines = QvnProcess::lines(run({"show", "set.qvn"}).out);
        QCOMPARE(lines.mid(0, 7), (QStringList{"version 2", "slot 1 \"Intro\" count-in 0 loop off (1 run, 4 bars)",
                                               "  4 bars 3/4 90.00 BPM", "  4 bars, 0:08.0",
                                               "slot 2 \"empty\" count-in 0 loop off (no tempo map)",
                                               "slot 3 \"Outro\" count-in 8 loop on (1 run, 255 bars)",
                                               "  255 bars 6/8 120.00 BPM"}));
    }

    // Refused with exit status 2, a message naming the slot and the member,
    // and no file written.
    void packJsonRefuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const QByteArray item = R"({"numerator": 4, "denominatorExponent": 2, "repeats": 8, "tempo": 12000})";
        const auto set = [](const QByteArray& slotsText) { return QByteArray("{\"slots\": [") + slotsText + "]}"; };
        const auto slot = [](const QByteArray& items, const QByteArray& more = QByteArray()) {
            return QByteArray("{\"name\": \"A\", ") + more + "\"items\": [" + items + "]}";
        };
        QTest::newRow("no JSON") << QByteArray("{\"slots\": [\n  {\"name\": }]}")
                                 << "set.json: It is no JSON: object is missing after a comma at line 2, column 13";
        QTest::newRow("a list") << QByteArray("[]") << "set.json: It is no JSON object with \"slots\"";
        QTest::newRow("no slots") << QByteArray("{\"version\": 2}") << "set.json: slots is missing";
        QTest::newRow("a slot that is no object") << set("3") << "set.json: slot 1: is not an object";
        QTest::newRow("no name") << set(R"({"items": []})") << "set.json: slot 1: name is missing";
        QTest::newRow("no items") << set(R"({"name": "A"})") << "set.json: slot 1: items is missing";
        QTest::newRow("numerator 0")
            << set(slot(item) + "," + slot(QByteArray(item).replace("\"numerator\": 4", "\"numerator\": 0")))
            << "set.json: slot 2: item 1: numerator 0 is out of range (1 to 15)";
        QTest::newRow("256 repeats") << set(slot(item + "," + QByteArray(item).replace("8,", "256,")))
                                     << "set.json: slot 1: item 2: repeats 256 is out of range (0 to 255)";
        QTest::newRow("exponent 16") << set(slot(QByteArray(item).replace("\"denominatorExponent\": 2", "\"denominatorExponent\": 16")))
                                     << "set.json: slot 1: item 1: denominatorExponent 16 is out of range (0 to 15)";
        QTest::newRow("a tempo in words") << set(slot(QByteArray(item).replace("12000", "\"fast\"")))
                                          << "set.json: slot 1: item 1: tempo is not a whole number";
        QTest::newRow("half a bar") << set(slot(QByteArray(item).replace("8,", "1.5,")))
                                    << "set.json: slot 1: item 1: repeats is not a whole number";
        QTest::newRow("no tempo") << set(slot(R"({"numerator": 4, "denominatorExponent": 2, "repeats": 8})"))
                                  << "set.json: slot 1: item 1: tempo is missing";
        QTest::newRow("count-in 9") << set(slot(item, "\"countIn\": 9, "))
                                    << "set.json: slot 1: countIn 9 is out of range (0 to 8)";
        QTest::newRow("loop yes") << set(slot(item, "\"loop\": \"yes\", "))
                                  << "set.json: slot 1: loop is not true, false or null";
        QByteArray ten;
        for (int i = 0; i < 10; ++i)
            ten += (i ? "," : "") + slot(item);
        QTest::newRow("ten slots") << set(ten) << "set.json: It has 10 slots, more than the device's 9";
        QByteArray items;
        for (int i = 0; i < 1025; ++i)
            items += (i ? "," : "") + item;
        QTest::newRow("over 4096 bytes") << set(slot(items))
                                         << "The tempo maps take 4100 bytes, more than the 4096 bytes the device holds";
    }
    void packJsonRefuses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        write("set.json", json);
        write("out.qvn", "what was there");
        const QvnRun result = run({"pack", "--json", "set.json", "-o", "out.qvn"});
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(QvnProcess::lines(result.err), QStringList{message});
        QCOMPARE(read("out.qvn"), QByteArray("what was there"));
    }

    void packJsonTakesTheWholeSet_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("a SLOT=FILE beside") << QStringList{"1=song.mid"} << "--json takes the whole set";
        QTest::newRow("a count-in beside") << QStringList{"--count-in", "1=2"} << "--json takes the whole set";
        QTest::newRow("a missing set list") << QStringList{} << "gone.json: No such file or directory";
    }
    void packJsonTakesTheWholeSet()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        write("song.mid", twoRuns());
        const QvnRun result = run(QStringList{"pack", "-o", "out.qvn", "--json", "gone.json"} + arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!QFile::exists(mDir->filePath("out.qvn")));
    }
};

QTEST_MAIN(TestQvnMapFiles)
#include "tst_qvnmapfiles.moc"
