// The file commands of the command-line tool, through the real executable:
// convert, show, pack and check-firmware.

#include "common/FileAccess.h"
#include "support/FileFaults.h"
#include "support/FirmwareFiles.h"
#include "support/MidiBytes.h"
#include "support/QvnFixtures.h"
#include "support/QvnProcess.h"

#include "firmware/FirmwareImage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace MidiBytes;
using namespace QvnFixtures;

namespace {

// Gives the C library's text for an errno value. Expected messages are built from it at run time,
// so those rows don't depend on one libc's wording, but the tool must report the same text for the
// same error.
QString systemReason(int error)
{
    // The C library hands out bytes in the locale's encoding, hence the local 8-bit decoding
    // instead of a UTF-8 one.
    return QString::fromLocal8Bit(std::strerror(error));
}

// A prefix: the tests append a colon and the particular reason, so a changed wording here touches
// the convert rows at once.
const QString kNoTempoMap = QStringLiteral("The file does not contain a tempo map");
// Also a prefix, followed by a colon and what is wrong with the file.
const QString kNotABackup = QStringLiteral("The file is not a Quavrint Sync tempo map backup, or it is damaged");
// A complete reason: nothing follows it but the line end.
const QString kFifo = QStringLiteral("Not a regular file but a named pipe (FIFO)");

} // namespace

class TestQvnFiles : public QObject
{
    Q_OBJECT

private:
    // Creates a file in the test's directory and returns its path, so that a call can stand inside
    // an argument list: the list is evaluated, and the file written, before the tool starts.
    QString write(const QString& name, const QByteArray& bytes)
    {
        return FirmwareFiles::write(mDir->path(), name, bytes);
    }
    // Returns an empty array both for an empty file and for one that cannot be opened. Callers
    // compare with non-empty bytes, so a missing output fails the comparison.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Owns the directory of the current row. Replacing the object deletes the previous directory
    // with its contents, which keeps rows from seeing each other's files.
    std::unique_ptr<QTemporaryDir> mDir;

private slots:
    // Qt Test calls this before each test function and, for a function with data, before each row.
    void init()
    {
        // The new directory exists before the assignment destroys the old one, so the two have
        // different paths.
        mDir = std::make_unique<QTemporaryDir>();
        // When this fails, Qt Test skips the test function, so no test runs with an unusable path.
        QVERIFY(mDir->isValid());
    }

    // Event times are deltas in ticks from the preceding event, with 480 ticks to the quarter
    // note: a 4/4 bar is 1920 ticks. Tempos are microseconds per quarter note, so 500000 is 120
    // BPM and 600000 is 100.
    void convertPrintsOneRunPerLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected");
        // Each map ends with its bars and playing time: a bar of 4/4 takes
        // 2 s at 120 beats per minute and 2.4 s at 100.
        QTest::newRow("a tempo change after eight bars")
            << twoRuns() << QStringList{"8 bars 4/4 120.00 BPM", "8 bars 4/4 100.00 BPM", "16 bars, 0:35.2"};
        // No tempo event precedes tick 15360, which is 8 x 1920, so the first eight bars take the
        // default. The time is 8 x 2 s + 8 x 2.4 s = 35.2 s.
        QTest::newRow("4/4 at 120 is where a song starts")
            << midiFile(tempo(15360, 600000) + endOfTrack(15360))
            << QStringList{"8 bars 4/4 120.00 BPM", "8 bars 4/4 100.00 BPM", "16 bars, 0:35.2"};
        // 1000 ticks are short of the 1920 of one bar. The result is still a run, with 0 bars, and
        // the command succeeds.
        QTest::newRow("less than a bar: the single fallback run")
            << midiFile(endOfTrack(1000)) << QStringList{"0 bars 4/4 120.00 BPM", "0 bars, 0:00.0"};
        // The change comes at tick 2880, halfway through the second bar, and the track ends at
        // 3840. Bar 1 takes 2 s and bar 2, wholly at 100 BPM, 2.4 s, together 4.4 s.
        QTest::newRow("a change inside a bar counts that bar at the new tempo")
            << midiFile(tempo(0, 500000) + tempo(2880, 600000) + endOfTrack(960))
            << QStringList{"1 bar 4/4 120.00 BPM", "1 bar 4/4 100.00 BPM", "2 bars, 0:04.4"};
        // The repeat count of an item is one byte, so 700 bars split into 255 + 255 + 190. At 2 s
        // each they take 1400 s, which is 23:20.
        QTest::newRow("700 bars in runs of at most 255")
            << midiFile(tempo(0, 500000) + endOfTrack(700 * 1920))
            << QStringList{"255 bars 4/4 120.00 BPM", "255 bars 4/4 120.00 BPM", "190 bars 4/4 120.00 BPM",
                           "700 bars, 23:20.0"};
        // Six eighths of 240 ticks make 1440. The tempo counts quarter notes, so a bar is three
        // beats of 0.5 s, and four bars take 6 s.
        QTest::newRow("6/8 bars of 1440 ticks")
            << midiFile(timeSignature(0, 6, 3) + noteOn(0, 60) + endOfTrack(4 * 1440))
            << QStringList{"4 bars 6/8 120.00 BPM", "4 bars, 0:06.0"};
        // 60000000 / 545455 is about 109.9999, which rounding would turn into 110.00. The expected
        // 109.99 pins the truncation to hundredths.
        QTest::newRow("545455 microseconds truncate to 109.99")
            << midiFile(tempo(0, 545455) + endOfTrack(1920)) << QStringList{"1 bar 4/4 109.99 BPM", "1 bar, 0:02.2"};
        // The time is that of the bars the device plays: 1/4, not 17/4.
        QTest::newRow("a numerator of 17 keeps its low four bits")
            << midiFile(timeSignature(0, 17, 2) + endOfTrack(2 * 8160))
            << QStringList{"2 bars 1/4 120.00 BPM", "2 bars, 0:01.0"};
    }
    void convertPrintsOneRunPerLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        const QvnRun run = QvnProcess::run({"convert", write("song.mid", file)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QvnProcess::lines(run.out), expected);
        // A successful conversion leaves stderr empty, so scripts can treat output there as a
        // problem.
        QCOMPARE(run.err, QString());
    }

    void convertJsonKeepsTheDocumentedShape()
    {
        const QString path = write("Opener.live.mid", twoRuns());
        const QvnRun run = QvnProcess::run({"convert", path, "--json"});
        QCOMPARE(run.exitCode, 0);
        const QString expected = QStringLiteral(
            "{\"file\": \"%1\", \"name\": \"Opener\", \"bars\": 16, \"seconds\": 35.200, "
            "\"unfinishedBar\": 0, \"warnings\": [], \"items\": ["
            "{\"numerator\": 4, \"denominatorExponent\": 2, \"repeats\": 8, \"tempo\": 12000, "
            "\"bytes\": \"4208e02e\"}, "
            "{\"numerator\": 4, \"denominatorExponent\": 2, \"repeats\": 8, \"tempo\": 10000, "
            "\"bytes\": \"42081027\"}]}\n")
                                     .arg(path);
        QCOMPARE(run.out, expected);
        QCOMPARE(QvnProcess::json(run.out).value("items").toArray().size(), 2);
    }

    // A file command must not pay for loading the GUI: nothing the tool
    // links may need Qt's GUI or widget libraries.
    void theToolNeedsNoGuiLibraries()
    {
#ifndef Q_OS_LINUX
        // The skip returns from the function at run time; the code below is still compiled on
        // other platforms.
        QSKIP("reads the ELF dynamic section");
#endif
        QProcess readelf;
        // The -d option prints the dynamic section, whose NEEDED entries name the shared libraries
        // the executable itself asks for.
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QvnProcess::program()});
        // A readelf that is not installed, hangs for 30 s or returns an error fails the test here,
        // before its output is judged.
        QVERIFY2(readelf.waitForFinished(30000) && readelf.exitCode() == 0, "readelf -d failed");
        const QString needed = QString::fromLatin1(readelf.readAllStandardOutput());
        // A control for the next check: empty or unexpected output would also lack the GUI
        // libraries, so finding the core library first proves that the list was really read.
        QVERIFY2(needed.contains(QLatin1String("libQt6Core")), qPrintable(needed));
        QVERIFY2(!needed.contains(QLatin1String("libQt6Gui")) && !needed.contains(QLatin1String("libQt6Widgets")),
                 qPrintable(needed));
    }

    // Quiet unless asked: the other tests see an empty stderr.
    void verboseWritesTheDebugLog()
    {
        const QvnRun run = QvnProcess::run({"convert", "--verbose", write("song.mid", twoRuns())});
        QCOMPARE(run.exitCode, 0);
        // Looks for the banner as one whole line of stderr; other log lines may surround it.
        QVERIFY2(QvnProcess::lines(run.err).contains("******************** TEMPO MAP ************************"),
                 qPrintable(run.err));
    }

    // Each refusal says why: no MIDI file, a MIDI file without a tempo map,
    // or the system's reason the file cannot be read.
    void convertRefusesWhatHoldsNoTempoMap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("a text file") << "notes.mid" << QByteArray("tempo 120\n")
                                     << kNoTempoMap + ": It is not a Standard MIDI File";
        QTest::newRow("a header that lies about its length")
            << "cut.mid" << midiFile(endOfTrack(0)).left(20) << kNoTempoMap + ": It is a damaged MIDI file";
        QTest::newRow("an empty first track")
            << "empty.mid" << midiFile(QByteArray())
            << kNoTempoMap + ": The MIDI file holds no tempo map: its first track has no tempo, time-signature or "
                             "end-of-track event";
        QTest::newRow("a backup file is no MIDI file")
            << "set.qvn" << imageV2({entry(0, 4, "One", 0)}, QByteArray("\x42\x01\xE0\x2E", 4))
            << kNoTempoMap + ": It is not a Standard MIDI File";
        QTest::newRow("a file that is not there") << "" << QByteArray() << systemReason(ENOENT);
        QTest::newRow("a folder") << "folder" << QByteArray() << systemReason(EISDIR);
        QTest::newRow("a FIFO") << "fifo" << QByteArray() << kFifo;
    }
    void convertRefusesWhatHoldsNoTempoMap()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString path = mDir->filePath(name.isEmpty() ? "missing.mid" : name);
        if (name == "folder")
            QVERIFY(QDir(mDir->path()).mkdir(name));
        else if (name == "fifo")
            QVERIFY(FileFaults::makeFifo(path));
        else if (!name.isEmpty())
            path = write(name, bytes);
        QvnProcess::Options quick;
        quick.timeoutMs = 20000; // a FIFO opened for reading would wait for ever
        const QvnRun run = QvnProcess::run({"convert", path}, quick);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QStringLiteral("%1: %2\n").arg(path, message));
    }

    // No command opens a FIFO given as its input: each refuses it at once.
    void fifoInputsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments"); // FIFO stands for the FIFO's path
        QTest::addColumn<QString>("message");
        QTest::newRow("convert") << QStringList{"convert", "FIFO"} << kFifo;
        QTest::newRow("show") << QStringList{"show", "FIFO"} << kFifo;
        QTest::newRow("pack") << QStringList{"pack", "-o", "out.qvn", "1=FIFO"} << kFifo;
        // The expected message is about the FIFO alone, so the file has to be looked at before a
        // missing device can be reported.
        QTest::newRow("sync") << QStringList{"sync", "FIFO", "--timeout", "1"} << kFifo;
    }
    void fifoInputsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString fifo = mDir->filePath("input.qvn");
        QVERIFY(FileFaults::makeFifo(fifo));
        // Works on the row's local copy and replaces inside an argument too, which turns "1=FIFO"
        // into "1=" and the full path.
        for (QString& argument : arguments)
            argument.replace("FIFO", fifo);
        QvnProcess::Options quick;
        // The pack row names its output relatively, and this puts it where the last check looks.
        quick.workingDirectory = mDir->path();
        quick.timeoutMs = 20000;
        const QvnRun run = QvnProcess::run(arguments, quick);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, fifo + ": " + message + "\n");
        // Matters for the pack row: a refused input must not leave an output behind.
        QVERIFY(!QFile::exists(mDir->filePath("out.qvn")));
    }

    // The message column holds fragments, which the test searches for in stderr, so surrounding
    // usage text may change freely.
    void badArgumentsExitWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Without a command the usage goes to stderr with exit code 2; asked for with --help, the
        // same usage goes to stdout with 0.
        QTest::newRow("no command") << QStringList{} << "Usage: qvn COMMAND";
        QTest::newRow("unknown command") << QStringList{"burn"} << "unknown command 'burn'";
        QTest::newRow("convert without a file") << QStringList{"convert"} << "give exactly one MIDI file";
        QTest::newRow("convert with two files") << QStringList{"convert", "a.mid", "b.mid"}
                                                << "give exactly one MIDI file";
        QTest::newRow("unknown option") << QStringList{"show", "--colour", "a.qvn"} << "Unknown option 'colour'";
        QTest::newRow("check-firmware without an image") << QStringList{"check-firmware"}
                                                         << "give exactly one firmware image";
        // The device commands refuse their arguments before they look for the device.
        QTest::newRow("a timeout of 0") << QStringList{"info", "--timeout", "0"}
                                        << "--timeout '0' is not a number of seconds above 0";
        QTest::newRow("a timeout that is no number") << QStringList{"sync", "set.qvn", "--timeout", "soon"}
                                                     << "--timeout 'soon' is not a number";
        QTest::newRow("backup without -o") << QStringList{"backup"} << "give the backup file to write with -o";
        QTest::newRow("sync without a file") << QStringList{"sync"} << "give exactly one backup file";
        QTest::newRow("clear with a file") << QStringList{"clear", "--yes", "set.qvn"} << "takes no file";
        QTest::newRow("update without an image") << QStringList{"update", "--yes"} << "give exactly one firmware image";
    }
    void badArgumentsExitWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QvnRun run = QvnProcess::run(arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void helpOfTheToolAndOfEachCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        QTest::newRow("tool") << QStringList{"--help"} << "Usage: qvn COMMAND";
        QTest::newRow("help pack") << QStringList{"help", "pack"} << "Usage: qvn pack -o OUT.qvn SLOT=FILE";
        // One row for each command, the device commands included: help must work with no device
        // attached. A new command needs its name added here.
        for (const char* command :
             {"convert", "show", "pack", "check-firmware", "ports", "info", "backup", "sync", "clear", "update"})
            QTest::newRow(command) << QStringList{command, "--help"} << QStringLiteral("Usage: qvn %1 ").arg(command);
    }
    void helpOfTheToolAndOfEachCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const QvnRun run = QvnProcess::run(arguments);
        QCOMPARE(run.exitCode, 0);
        // Only the beginning is compared, so the description below the usage line can change
        // without touching the test.
        QVERIFY2(run.out.startsWith(usage), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

    // Slot 1 holds two items with count-in 2 and loop on, slot 3 one item:
    // the 236-byte image, spelled out.
    void packWritesTheImageOfTheRows()
    {
        const QString out = mDir->filePath("set.qvn");
        // The options come after the slots they concern and name the slot by number: "1=2" sets
        // count-in 2 for slot 1.
        const QvnRun run = QvnProcess::run({"pack", "-o", out, "1=" + write("Song.v2.mid", twoRuns()),
                                            "3=" + write("Four.mid", fourBars()), "--count-in", "1=2", "--loop", "1"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString());
        // The summary goes to stderr, which leaves stdout empty. Twelve bytes are three items of
        // four: two for slot 1 and one for slot 3.
        QVERIFY2(run.err.contains("2 of 9 slots, 12 of 4096 bytes"), qPrintable(run.err));

        // An entry is data offset, length, name and flags. 0x82 is the loop bit 0x80 plus count-in
        // 2. Slot 3 starts at offset 8, directly after the 8 bytes of slot 1, and slot 2 between
        // them takes no data.
        const QByteArray expected =
            imageV2({entry(0, 8, "Song", 0x82), entry(0, 0, "empty", 0), entry(8, 4, "Four", 0)},
                    QByteArray("\x42\x08\xE0\x2E" "\x42\x08\x10\x27" "\x42\x04\xE0\x2E", 12));
        // Checks the fixture itself: 8 bytes of header, nine entries of 24 and 12 bytes of data
        // give 236.
        QCOMPARE(expected.size(), 236);
        // Compared as spaced hex, so a failure prints the differing bytes readably.
        QCOMPARE(read(out).toHex(' '), expected.toHex(' '));
    }

    void showReadsBackWhatPackWrote()
    {
        const QString out = mDir->filePath("set.qvn");
        // A count-in may be given more than once, and also for a slot without a file: slot 9 stays
        // empty but keeps its 8.
        QCOMPARE(QvnProcess::run({"pack", "-o", out, "1=" + write("Song.mid", twoRuns()),
                                  "3=" + write("Four.mid", fourBars()), "--count-in", "1=2", "--loop", "1",
                                  "--count-in", "9=8"})
                     .exitCode,
                 0);

        const QvnRun text = QvnProcess::run({"show", out});
        QCOMPARE(text.exitCode, 0);
        // All nine slots are listed, empty ones as well. A slot with a map adds its runs and a
        // total line, while an empty slot is one line.
        const QStringList expected{
            "version 2",
            "slot 1 \"Song\" count-in 2 loop on (2 runs, 16 bars)",
            "  8 bars 4/4 120.00 BPM",
            "  8 bars 4/4 100.00 BPM",
            "  16 bars, 0:35.2",
            "slot 2 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 3 \"Four\" count-in 0 loop off (1 run, 4 bars)",
            "  4 bars 4/4 120.00 BPM",
            "  4 bars, 0:08.0",
            "slot 4 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 5 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 6 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 7 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 8 \"empty\" count-in 0 loop off (no tempo map)",
            "slot 9 \"empty\" count-in 8 loop off (no tempo map)",
        };
        QCOMPARE(QvnProcess::lines(text.out), expected);

        const QvnRun json = QvnProcess::run({"show", out, "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject set = QvnProcess::json(json.out);
        QCOMPARE(set.value("version").toInt(), 2);
        // Array index and slot number differ by one: index 0 is slot 1 and index 8 is slot 9.
        const QJsonArray slotArray = set.value("slots").toArray();
        QCOMPARE(slotArray.size(), 9);
        const QJsonObject first = slotArray.at(0).toObject();
        QCOMPARE(first.value("slot").toInt(), 1);
        QCOMPARE(first.value("name").toString(), QString("Song"));
        QCOMPARE(first.value("countIn").toInt(), 2);
        QCOMPARE(first.value("loop").toBool(), true);
        QCOMPARE(first.value("bars").toInt(), 16);
        QCOMPARE(first.value("seconds").toDouble(), 35.2);
        // The second item carries the same four bytes that pack stored, 42 08 10 27, so the raw
        // data can be followed through both commands.
        QCOMPARE(first.value("items").toArray().at(1).toObject().value("bytes").toString(), QString("42081027"));
        QCOMPARE(slotArray.at(8).toObject().value("countIn").toInt(), 8);
        const QJsonObject empty = slotArray.at(1).toObject();
        QVERIFY(empty.value("items").toArray().isEmpty());
        QCOMPARE(empty.value("bars").toInt(), 0);
        // The default of -1 would show through if the key were missing or null. An empty slot has
        // to report a real 0, unlike a map whose time is unknown.
        QCOMPARE(empty.value("seconds").toDouble(-1), 0.0);
    }

    // Slot 3 holds a run at tempo 0, which no MIDI file gives: it has bars but no time.
    void showOfAVersionOneFile()
    {
        // Slot 2 owns the first item: 63 is 6/8, then 5 repeats and 0x2710 = 100.00 BPM. Slot 3
        // owns the next two. The length 12 is passed explicitly because the tempo of 0 puts NUL
        // bytes in the middle of the data.
        const QString path = write(
            "old.qvn", imageV1({legacyEntry(0, 0, "empty"), legacyEntry(0, 4, "Old Song"), legacyEntry(4, 8, "Silent")},
                               QByteArray("\x63\x05\x10\x27" "\x42\x02\x00\x00" "\x42\x01\xE0\x2E", 12)));
        const QvnRun text = QvnProcess::run({"show", path});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = QvnProcess::lines(text.out);
        // Slots of version 1 show no count-in or loop. Five bars of 6/8 are 15 quarter notes of
        // 0.6 s, which gives 9 s.
        const QStringList expected{
            "version 1",
            "slot 1 \"empty\" (no tempo map)",
            "slot 2 \"Old Song\" (1 run, 5 bars)",
            "  5 bars 6/8 100.00 BPM",
            "  5 bars, 0:09.0",
            "slot 3 \"Silent\" (2 runs, 3 bars)",
            "  2 bars 4/4 0.00 BPM",
            "  1 bar 4/4 120.00 BPM",
            "  3 bars, no playing time (a run has tempo 0)",
        };
        // Compares only the leading lines; the remaining empty slots follow them.
        QCOMPARE(lines.mid(0, expected.size()), expected);

        const QvnRun json = QvnProcess::run({"show", path, "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonArray slotArray = QvnProcess::json(json.out).value("slots").toArray();
        const QJsonObject second = slotArray.at(1).toObject();
        QCOMPARE(second.value("name").toString(), QString("Old Song"));
        // A null value passes, a missing key does not, because Qt reports that as undefined. The
        // keys therefore stay in the output for version 1.
        QVERIFY(second.value("countIn").isNull());
        QVERIFY(second.value("loop").isNull());
        QCOMPARE(second.value("bars").toInt(), 5);
        QCOMPARE(second.value("seconds").toDouble(), 9.0);
        QCOMPARE(second.value("items").toArray().at(0).toObject().value("denominatorExponent").toInt(), 3);
        const QJsonObject third = slotArray.at(2).toObject();
        QCOMPARE(third.value("bars").toInt(), 3);
        // One run without a tempo leaves the whole slot without a time, even though its other bar,
        // at 120 BPM, would take 2 s. The bars are still counted.
        QVERIFY(third.value("seconds").isNull());
    }

    // A file is taken as a backup only when it is one, and the refusal
    // says what is wrong with it.
    void showRefusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "The file is empty";
        QTest::newRow("a text file") << QByteArray("slot 1: 8 bars\n") << "It does not begin with the signature \"QVN\"";
        // The version lies within the 200 bytes that remain, and the message names the header size
        // that goes with it.
        QTest::newRow("shorter than its header")
            << imageV2({}, QByteArray()).left(200) << "It is 200 bytes long, shorter than the 224-byte header of version 2";
        // Byte 3, directly after the three letters of the signature, is the version.
        QTest::newRow("version 3") << imageV2({}, QByteArray()).replace(3, 1, "\x03")
                                   << "Its version 3 is not known (1 and 2 are)";
        // The entry claims 8 bytes from offset 0, while the data area holds one item of 4.
        QTest::newRow("a slot beyond the data area")
            << imageV2({entry(0, 8, "Song", 0)}, QByteArray("\x42\x08\xE0\x2E", 4))
            << "Slot 1 lies outside the data area (bytes 0 to 8 of 4)";
        // Three bytes do fit into the data area, so the reason is that the length is no multiple
        // of the 4-byte item.
        QTest::newRow("a length of part items") << imageV2({entry(0, 3, "Song", 0)}, QByteArray("\x42\x08\xE0\x2E", 4))
                                                << "Slot 1 holds 3 bytes, which are no whole tempo-map items";
        // Right size and known version, but no signature: the signature is what the refusal must
        // name.
        QByteArray zeros(224, '\0');
        zeros[3] = 2;
        QTest::newRow("224 zeros with version 2") << zeros << "It does not begin with the signature \"QVN\"";
        // The length field is made for 224 + 4 = 228 bytes, and the eight bytes appended
        // afterwards bring the file to 236.
        QTest::newRow("a length field that is not the file's")
            << imageV2({entry(0, 4, "Song", 0)}, QByteArray("\x42\x08\xE0\x2E", 4)) + QByteArray(8, '\0')
            << "Its length field says 228 bytes, but the file has 236";
    }
    void showRefusesDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = write("damaged.qvn", bytes);
        const QvnRun run = QvnProcess::run({"show", path});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, path + ": " + kNotABackup + ": " + reason + "\n");
    }

    // Names from a file reach the terminal with their control characters
    // escaped, so that an escape sequence in a backup cannot steer it; JSON
    // carries them as they are.
    void showEscapesControlCharactersInNames()
    {
        // Eleven bytes: an escape sequence, text, a bell, a backslash, a quote and 0x9B, a control
        // character above the ASCII range. The backslash and quote are there because the name is
        // printed between quotes.
        const QByteArray name("\x1b[2JRed\x07\\\"\x9b", 11);
        const QString path = write("odd.qvn", imageV2({entry(0, 4, name, 0)}, QByteArray("\x42\x01\x10\x27", 4)));
        const QvnRun text = QvnProcess::run({"show", path});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(QvnProcess::lines(text.out).value(1),
                 QStringLiteral("slot 1 \"\\x1B[2JRed\\x07\\\\\\\"\\x9B\" count-in 0 loop off (1 run, 1 bar)"));
        QVERIFY(!text.out.contains(QChar(0x1b)));
        const QvnRun json = QvnProcess::run({"show", path, "--json"});
        QCOMPARE(json.exitCode, 0);
        // Latin-1 maps each byte to the code point of the same number, so this compares all eleven
        // bytes of the name.
        QCOMPARE(QvnProcess::json(json.out).value("slots").toArray().at(0).toObject().value("name").toString(),
                 QString::fromLatin1(name));
    }

    // A backup given for a slot gives its first non-empty slot with its
    // name, as a row takes it; count-in and loop stay the row's own.
    void packTakesTheFirstFilledSlotOfABackup_data()
    {
        QTest::addColumn<QByteArray>("backup");
        // The name as a row shows it: up to its first NUL.
        QTest::newRow("version 2") << imageV2({entry(0, 0, "empty", 0), entry(0, 0, "empty", 0),
                                               entry(0, 4, QByteArray("Four\0old", 8), 0x85), entry(4, 4, "Later", 0)},
                                              QByteArray("\x42\x04\xE0\x2E\x42\x01\x10\x27", 8));
        QTest::newRow("version 1") << imageV1({legacyEntry(0, 0, "empty"), legacyEntry(0, 0, "x"),
                                               legacyEntry(0, 4, "Four"), legacyEntry(4, 4, "Later")},
                                              QByteArray("\x42\x04\xE0\x2E\x42\x01\x10\x27", 8));
    }
    void packTakesTheFirstFilledSlotOfABackup()
    {
        QFETCH(QByteArray, backup);
        const QString out = mDir->filePath("out.qvn");
        const QvnRun run = QvnProcess::run({"pack", "-o", out, "5=" + write("old.qvn", backup)});
        QCOMPARE(run.exitCode, 0);
        // Starts from nine empty slots with the one item as data, so that a single entry remains
        // to be filled in.
        QByteArray expected = imageV2({}, QByteArray("\x42\x04\xE0\x2E", 4));
        // Slot 5 begins after the 8-byte header and four entries of 24, at byte 104. Its flags are
        // 0 because the command gives neither --count-in nor --loop.
        expected.replace(8 + 4 * 24, 24, entry(0, 4, "Four", 0));
        QCOMPARE(read(out).toHex(' '), expected.toHex(' '));
    }

    void packNamesSlotsAfterTheirFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("up to the first dot") << "Encore.take2.mid" << nameField("Encore");
        // The title is longer than the 16-byte field. The text kept fills it completely, with no
        // room for a terminating NUL.
        QTest::newRow("cut to 16 bytes") << "A Very Long Song Title.mid" << QByteArray("A Very Long Song");
        // The e with acute accent becomes its single Latin-1 byte 0xE9; the note sign has none and
        // turns into a question mark.
        QTest::newRow("Latin-1 kept, others become ?") << QString::fromUtf8("Caf\u00e9 \u266b.mid")
                                                       << nameField("Caf\xe9 ?");
    }
    void packNamesSlotsAfterTheirFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, field);
        const QString out = mDir->filePath("out.qvn");
        QCOMPARE(QvnProcess::run({"pack", "-o", out, "2=" + write(fileName, fourBars())}).exitCode, 0);
        // Skips the 8-byte header, the 24-byte entry of slot 1 and the 4 bytes before the name in
        // slot 2's entry, so the name starts at byte 36.
        QCOMPARE(read(out).mid(8 + 24 + 4, 16), field);
    }

    // Rows name their inputs relative to the directory that the test fills, and message is a
    // fragment of stderr.
    void packRefusesAndLeavesTheOutputAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("slot 0") << QStringList{"0=four.mid"} << "'0=four.mid' is not SLOT=FILE with SLOT 1 to 9";
        QTest::newRow("slot 10") << QStringList{"10=four.mid"} << "is not SLOT=FILE";
        QTest::newRow("no slot") << QStringList{"four.mid"} << "is not SLOT=FILE";
        QTest::newRow("no file") << QStringList{"1="} << "is not SLOT=FILE";
        QTest::newRow("a slot twice") << QStringList{"1=four.mid", "1=two.mid"} << "slot 1 is given twice";
        QTest::newRow("count-in 9") << QStringList{"1=four.mid", "--count-in", "1=9"} << "--count-in '1=9' is not";
        QTest::newRow("count-in without a slot") << QStringList{"1=four.mid", "--count-in", "2"}
                                                 << "--count-in '2' is not";
        QTest::newRow("loop of slot 12") << QStringList{"1=four.mid", "--loop", "12"} << "--loop '12' is not a slot";
        QTest::newRow("no slot at all") << QStringList{"--loop", "1"} << "give at least one SLOT=FILE";
        QTest::newRow("not a MIDI file") << QStringList{"1=four.mid", "2=notes.txt"}
                                         << "notes.txt: The file does not contain a tempo map";
        // The file holds a good backup, but only a lower-case suffix selects the backup reader;
        // this one is read as MIDI and refused.
        QTest::newRow("a backup in capitals is no backup") << QStringList{"1=SET.QVN"}
                                                           << "SET.QVN: The file does not contain a tempo map";
        QTest::newRow("a damaged backup") << QStringList{"1=damaged.qvn"}
                                          << "damaged.qvn: The file is not a Quavrint Sync tempo map backup";
        QTest::newRow("a backup of empty slots") << QStringList{"1=blank.qvn"}
                                                 << "blank.qvn: The backup file holds no tempo map";
        QTest::newRow("a missing file") << QStringList{"1=gone.mid"} << "gone.mid: No such file";
        // Four bytes for each of 1025 items make 4100, one item more than fits.
        QTest::newRow("1025 items") << QStringList{"1=long.mid"}
                                    << "The tempo maps take 4100 bytes, more than the 4096 bytes the device holds";
        // The limit is on all slots together: 1000 and 25 items fit singly, but not as a sum.
        QTest::newRow("1025 items over two slots") << QStringList{"1=long1000.mid", "9=long25.mid"}
                                                   << "The tempo maps take 4100 bytes";
    }
    void packRefusesAndLeavesTheOutputAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // All inputs are written for each row, as the directory is new each time; a row uses the
        // ones it names.
        write("four.mid", fourBars());
        write("two.mid", twoRuns());
        write("notes.txt", "notes");
        write("SET.QVN", imageV2({entry(0, 4, "One", 0)}, QByteArray("\x42\x01\xE0\x2E", 4)));
        // Damaged because its entry claims 8 bytes of data where only 4 follow.
        write("damaged.qvn", imageV2({entry(0, 8, "One", 0)}, QByteArray("\x42\x01\xE0\x2E", 4)));
        write("blank.qvn", imageV2({}, QByteArray()));
        write("long.mid", oneBarRuns(1025));
        write("long1000.mid", oneBarRuns(1000));
        write("long25.mid", oneBarRuns(25));
        // The output exists beforehand, so the last check can tell an untouched file from one that
        // was emptied, replaced or deleted.
        const QString out = write("out.qvn", "what was there");

        QvnProcess::Options options;
        // Lets the rows use bare file names, which then also appear in the messages.
        options.workingDirectory = mDir->path();
        const QvnRun run = QvnProcess::run(QStringList{"pack", "-o", "out.qvn"} + arguments, options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(read(out), QByteArray("what was there"));
    }

    // The other side of the limit tested above: 1024 items of 4 bytes are exactly 4096 and must be
    // accepted.
    void packFillsTheCapacityExactly()
    {
        const QString out = mDir->filePath("full.qvn");
        const QvnRun run = QvnProcess::run({"pack", "-o", out, "4=" + write("full.mid", oneBarRuns(1024))});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("4096 of 4096 bytes of tempo-map space (100 %)"), qPrintable(run.err));
        // The file is the 224-byte header plus the full data area, 4320 bytes.
        QCOMPARE(read(out).size(), 224 + 4096);
    }

    // An output that cannot be written says why, and whatever was there
    // stays as it was: nothing is written in place, a special file is not
    // replaced, and a file-size limit ends the tool with the message, not
    // by its signal.
    void packReportsAnOutputItCannotWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that does not exist") << "missing" << systemReason(ENOENT);
        QTest::newRow("a folder") << "folder" << systemReason(EISDIR);
        QTest::newRow("a FIFO") << "fifo" << kFifo;
        QTest::newRow("a name too long") << "long" << systemReason(ENAMETOOLONG);
        QTest::newRow("a file-size limit") << "limit" << systemReason(EFBIG);
        QTest::newRow("a read-only folder") << "read-only" << systemReason(EACCES);
    }
    // The kind column decides what stands at the output path. The limit and read-only rows begin
    // with an existing backup there, which has to survive.
    void packReportsAnOutputItCannotWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // 300 items make an output of 224 + 1200 = 1424 bytes, large enough to run into the limit
        // of that row.
        const QString song = write("four.mid", oneBarRuns(300));
        const QString folder = mDir->filePath("out");
        QVERIFY(QDir(mDir->path()).mkdir("out"));
        QString out = folder + "/set.qvn";
        const QByteArray previous = imageV2({entry(0, 4, "Old", 0)}, QByteArray("\x42\x01\x10\x27", 4));
        QvnProcess::Options options;
        if (kind == "missing") {
            out = folder + "/no/such/folder/set.qvn";
        } else if (kind == "folder") {
            QVERIFY(QDir(folder).mkdir("set.qvn"));
        } else if (kind == "fifo") {
            QVERIFY(FileFaults::makeFifo(out));
        } else if (kind == "long") {
            // 264 characters with the suffix, above the 255 bytes that common file systems allow
            // for one name.
            out = folder + "/" + QString(260, QLatin1Char('x')) + ".qvn";
        } else {
            QVERIFY(!write("out/set.qvn", previous).isEmpty());
        }
        if (kind == "limit")
            options.childSetup = [] { FileFaults::limitFileSize(64); };
        if (kind == "read-only") {
            // As another user when run as root, who may write anywhere.
            QVERIFY(QFile::setPermissions(mDir->path(), QFile::permissions(mDir->path()) | QFile::ExeOther));
            // The song must stay readable, or the run would fail on its input before reaching the
            // output.
            QVERIFY(QFile::setPermissions(song, QFile::permissions(song) | QFile::ReadOther));
            // The existing file is made writable on purpose. Writing in place would then succeed,
            // so the expected error shows that the tool creates a new file in the folder instead.
            QVERIFY(QFile::setPermissions(out, QFile::permissions(out) | QFile::WriteOther | QFile::ReadOther));
            // Without a write bit nobody but root can create or rename files in here.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther));
            options.childSetup = [] {
                // If the change of user fails, the child ends with 99, which the comparison with 2
                // then reports. _exit skips the exit handlers and buffers inherited from the test
                // process.
                if (!FileFaults::becomeUnprivileged())
                    ::_exit(99);
            };
        }
        const QvnRun run = QvnProcess::run({"pack", "-o", out, "1=" + song}, options);
        // Restored before the first comparison, since a failing one returns at once and the
        // directory could then not be removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, out + ": The backup file cannot be written: " + reason + "\n");
        // In these two rows an old backup was in place, and it must still hold its former bytes.
        if (kind == "limit" || kind == "read-only")
            QCOMPARE(read(out), previous);
        if (kind == "fifo")
            QVERIFY(FileFaults::isFifo(out));
        // Nothing but the original entry may remain, so a leftover temporary file fails the row.
        // Hidden covers names with a leading dot, and System is needed for the FIFO to be listed.
        if (kind != "missing")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     kind == "long" ? QStringList() : QStringList{"set.qvn"});
    }

    // File names that are no UTF-8 are taken, written and printed byte for
    // byte.
    void namesThatAreNoUtf8()
    {
        // Paths are built as bytes from here on, because 0xFF and 0xFE do not occur in UTF-8 and
        // an ordinary conversion to QString would lose them.
        const QByteArray folder = QFile::encodeName(mDir->path());
        const QByteArray song = folder + "/s\xffong.mid";
        const QByteArray out = folder + "/bad\xff.qvn";
        // The song is created through the project's own decoding of names, which has to lead back
        // to the same bytes on disk.
        QVERIFY(FileAccess::replaceWhole(FileAccess::decodeName(song), fourBars(), nullptr));

        // runRaw takes the arguments as byte arrays, so the name reaches the tool without a
        // conversion on the way.
        const QvnRun converted = QvnProcess::runRaw({"convert", song});
        QCOMPARE(converted.exitCode, 0);
        QCOMPARE(QvnProcess::lines(converted.out), (QStringList{"4 bars 4/4 120.00 BPM", "4 bars, 0:08.0"}));

        const QvnRun packed = QvnProcess::runRaw({"pack", "-o", out, "2=" + song});
        QCOMPARE(packed.exitCode, 0);
        // Checks the undecoded stderr: the name must be printed with its original byte, not with a
        // replacement character.
        QVERIFY2(packed.rawErr.startsWith(out + ": 1 of 9 slots"), packed.rawErr.constData());
        // Asks the system for the file by its exact bytes, independently of Qt's handling of
        // names.
        QCOMPARE(::access(out.constData(), F_OK), 0);
        const QvnRun shown = QvnProcess::runRaw({"show", out});
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(QvnProcess::lines(shown.out).value(2), QStringLiteral("slot 2 \"s?ong\" count-in 0 loop off (1 run, 4 bars)"));

        const QvnRun missing = QvnProcess::runRaw({"show", folder + "/gone\xfe.qvn"});
        QCOMPARE(missing.exitCode, 2);
        // The error path keeps the byte as well; only the reason is ordinary text.
        QCOMPARE(missing.rawErr, folder + "/gone\xfe.qvn: " + systemReason(ENOENT).toUtf8() + "\n");
        ::unlink(song.constData());
        ::unlink(out.constData());
    }

    void checkFirmware_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // An accepted image gives 0 and a refused one 1, including a file that cannot be read.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // 2048 bytes of data behind a 16-byte header give the 2064 bytes of the success message.
        const QByteArray good = FirmwareFiles::image(FirmwareFiles::dataOf(2048), 0xDEADBEEF);
        QByteArray flipped = good;
        // Byte 100 lies in the data, beyond the header, so the stored checksum stays as it was.
        // XOR with 1 is certain to change the byte, whatever its value.
        flipped[100] = char(flipped[100] ^ 0x01);
        // Formats the checksum of what follows the 16-byte header as eight upper-case hex digits.
        // The image must be at least 16 bytes long, as the difference is turned into an unsigned
        // size.
        const auto crc = [](const QByteArray& image) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(image.constData()) + 16;
            return QString::asprintf("0x%08X", unsigned(FirmwareImage::imageCrc(data, std::size_t(image.size() - 16))));
        };
        QTest::newRow("a good image") << "fw.bin" << good << 0
                                      << "the image is a firmware update of the device (2064 bytes, checksum "
                + crc(good) + ")";
        // The header is complete, yet an image with nothing behind it is refused for that reason
        // and not for its checksum.
        QTest::newRow("a header with the checksum of no data")
            << "empty.bin" << FirmwareFiles::image(QByteArray()) << 1
            << "the image holds no firmware data, only its 16-byte header";
        // The content is the good image, so the suffix alone causes the refusal, and its case
        // counts.
        QTest::newRow("an upper-case suffix") << "fw.BIN" << good << 1 << "the file name does not end in \".bin\"";
        // Eight bytes replace eight, so the size stays the same and only the case of the signature
        // differs.
        QTest::newRow("another signature") << "fw.bin" << QByteArray(good).replace(0, 8, "QUAVRINT") << 1
                                           << "the file does not begin with the signature \"quavrint\"";
        // The flipped image still stores the checksum of the good one, hence crc(good) as stored
        // and crc(flipped) as computed.
        QTest::newRow("a changed data byte")
            << "fw.bin" << flipped << 1 << "checksum mismatch: stored " + crc(good) + ", computed " + crc(flipped);
        QTest::newRow("shorter than the header") << "fw.bin" << good.left(10) << 1
                                                 << "the file is 10 bytes long, shorter than the 16-byte header";
        QTest::newRow("a file that is not there") << "" << QByteArray() << 1 << "the file cannot be read";
    }
    void checkFirmware()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // An empty name again means a file that is not created. The path given still ends in
        // ".bin", so its name is no reason to refuse it.
        const QString path = name.isEmpty() ? mDir->filePath("gone.bin") : write(name, bytes);
        const QvnRun run = QvnProcess::run({"check-firmware", path});
        QCOMPARE(run.exitCode, exitCode);
        // The verdict of an accepted image is data; the reason of a refusal a message.
        QCOMPARE(exitCode == 0 ? run.out : run.err, path + ": " + message + "\n");
        // The stream that is not used must be empty, so a verdict and an error cannot appear
        // together.
        QCOMPARE(exitCode == 0 ? run.err : run.out, QString());
    }

    // Refused at once: reading a pipe would wait for a writer.
    void checkFirmwareOfAPipe()
    {
        // The suffix is the accepted one, which leaves the kind of file as the reason to refuse.
        const QString pipe = mDir->filePath("pipe.bin");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QvnProcess::Options quick;
        // Bounds the wait if the tool should open the pipe after all: the test then fails instead
        // of hanging.
        quick.timeoutMs = 10000;
        const QvnRun run = QvnProcess::run({"check-firmware", pipe}, quick);
        // Removed before the comparisons, so it is gone even when one of them fails and returns.
        QFile::remove(pipe);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, pipe + ": it is not a regular file (a folder, a pipe or a device)\n");
    }
};

// Runs the tests under a QCoreApplication, so they need no display. The include below it brings in
// the moc output that a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestQvnFiles)
#include "tst_qvnfiles.moc"
