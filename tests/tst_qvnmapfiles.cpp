// The command-line tool's maps in and out of files: what a conversion leaves
// out ("warning:" lines, the JSON's warnings and unfinished bar), and
// `qvn export`.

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
    QvnRun run(const QStringList& arguments)
    {
        QvnProcess::Options options;
        options.workingDirectory = mDir->path();
        return QvnProcess::run(arguments, options);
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
};

QTEST_MAIN(TestQvnMapFiles)
#include "tst_qvnmapfiles.moc"
