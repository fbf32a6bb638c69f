// The device commands of the command-line tool, through the real executable,
// against quavrint-emulator over a JACK server with the dummy driver:
// ports, info, backup, sync, clear and update, with a refused page, a device
// that falls silent and one that never answers, damaged downloads, refused and
// repeated answers, and an image changed on disk during its update; and one
// JACK client a run.

#include "support/EmulatorProcess.h"
#include "support/FirmwareFiles.h"
#include "support/JackListing.h"
#include "support/JackServer.h"
#include "support/QvnFixtures.h"
#include "support/QvnProcess.h"

#include "tempo/TempoMapStore.h"
#include "transfer/SysExCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace QvnFixtures;

namespace {

// Slot 1: the worked example with count-in 2 and loop on; slot 3: four bars.
QByteArray smallSet()
{
    // An entry takes offset and length in bytes, name and flags. In the flags the top bit is the
    // loop and the low bits are the count-in, so 0x82 is loop on with count-in 2. Slot 1 uses
    // bytes 0 to 7, two items of four bytes, and slot 3 bytes 8 to 11.
    return imageV2({entry(0, 8, "Song", 0x82), entry(0, 0, "empty", 0), entry(8, 4, "Four", 0)},
                   QByteArray("\x42\x08\xE0\x2E" "\x42\x08\x10\x27" "\x42\x04\xE0\x2E", 12));
}

// 1000 items in slot 2: an image of 4224 bytes, five pages.
QByteArray fivePageSet()
{
    // 1000 items of 4 bytes after the 224-byte header make the 4224 bytes. The two values
    // alternate, so data shifted by one item would not compare equal.
    QByteArray data;
    for (int i = 0; i < 1000; ++i)
        data += i % 2 ? QByteArray("\x42\x01\x10\x27", 4) : QByteArray("\x42\x01\xE0\x2E", 4);
    return imageV2({entry(0, 0, "empty", 0), entry(0, 4000, "Long Song", 0x03)}, data);
}

// The image is parsed and not compared with fixed bytes, so names or flags left in empty slots do
// not matter. An image that cannot be loaded counts as not empty, which keeps a damaged one from
// passing.
bool allSlotsEmpty(const QByteArray& image)
{
    TempoMapStore store;
    if (!store.loadFromReceived(reinterpret_cast<const std::uint8_t*>(image.constData()), image.size()))
        return false;
    for (const StoredSlot& slot : store.storedSlots())
        if (!slot.items.isEmpty())
            return false;
    return true;
}

// Neither back end starts: JACK is the only one tried, and its server does not run.
const QStringList kNoMidiSystem{"QVN_MIDI_API=jack", "JACK_DEFAULT_SERVER=qvn-no-such-server"};
const QString kNoMidiSystemText = QStringLiteral(
    "No MIDI system is running: neither an ALSA sequencer nor a JACK server was found.\n"
    "Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer (sudo modprobe snd-seq), then try again.\n");

} // namespace

class TestQvnDevice : public QObject
{
    Q_OBJECT

private:
    QString write(const QString& name, const QByteArray& bytes)
    {
        return FirmwareFiles::write(mFiles.path(), name, bytes);
    }
    bool startEmulator(const QStringList& options)
    {
        const bool started = mEmulator->start(options);
        if (!started)
            qWarning() << mEmulator->output();
        return started;
    }
    static QvnRun qvn(const QStringList& arguments, const QStringList& environment = QStringList())
    {
        QvnProcess::Options options;
        options.environment = environment;
        const QvnRun run = QvnProcess::run(arguments, options);
        if (run.exitCode != 0)
            qInfo().noquote() << "qvn" << arguments.join(' ') << "exited with" << run.exitCode << ":" << run.err;
        return run;
    }

    // Members are destroyed in reverse order, so the emulator goes before the server it is
    // connected to, and the folder with the files goes last.
    QTemporaryDir mFiles;
    JackServer mJack;
    std::unique_ptr<EmulatorProcess> mEmulator;

private slots:
    void initTestCase()
    {
        QVERIFY(mFiles.isValid());
        // A failure here makes Qt Test skip the test functions, none of which could run without
        // the server.
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
    }
    // Qt Test calls this before every data row as well, so the messages and images recorded in one
    // row cannot be taken for those of the next.
    void init()
    {
        mEmulator = std::make_unique<EmulatorProcess>();
    }
    void cleanup()
    {
        // The emulator has to go first: the wait below is for its ports to disappear.
        mEmulator.reset();
        // The server drops a finished client's ports a little later; the next
        // test's tool must not find them.
        QVERIFY(EmulatorProcess::waitForDevicePorts(false));
    }
    void cleanupTestCase()
    {
        mJack.stop();
    }

    // The listing is empty, and says why on stderr.
    void portsWithoutAMidiSystem()
    {
        const QvnRun text = qvn({"ports"}, kNoMidiSystem);
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(QvnProcess::lines(text.out),
                 (QStringList{"MIDI back end: none", "MIDI inputs: none", "MIDI outputs: none", "Devices: none"}));
        QCOMPARE(text.err, kNoMidiSystemText);

        const QvnRun json = qvn({"ports", "--json"}, kNoMidiSystem);
        QCOMPARE(json.exitCode, 0);
        const QJsonObject listing = QvnProcess::json(json.out);
        QCOMPARE(listing.value("backEnd").toString(), QString("none"));
        for (const char* list : {"inputs", "outputs", "devices"})
            QVERIFY2(listing.value(list).isArray() && listing.value(list).toArray().isEmpty(), list);
        QCOMPARE(json.err, kNoMidiSystemText);
    }

    void portsMarkTheDevice()
    {
        QVERIFY(startEmulator({}));
        const QvnRun text = qvn({"ports"});
        QCOMPARE(text.exitCode, 0);
        const QStringList lines = QvnProcess::lines(text.out);
        QCOMPARE(lines.value(0), QString("MIDI back end: jack"));
        QVERIFY2(lines.contains("MIDI inputs:") && lines.contains("MIDI outputs:"), qPrintable(text.out));
        // The emulated device's two ports, on one client of its name.
        QCOMPARE(lines.filter(QRegularExpression("^  \\d+ QuavrintSYNC (in|out) \\(device\\)$")).size(), 2);

        const QvnRun json = qvn({"ports", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject listing = QvnProcess::json(json.out);
        // Directions are seen from the tool: it reads from the port the device calls out, and
        // writes to the one called in.
        for (const auto& [direction, name] : {std::make_pair("inputs", "QuavrintSYNC out"),
                                              std::make_pair("outputs", "QuavrintSYNC in")}) {
            const QJsonArray ports = listing.value(direction).toArray();
            const auto device = std::find_if(ports.begin(), ports.end(), [](const QJsonValue& port) {
                return port.toObject().value("device").toBool();
            });
            // Checked before the iterator is used, since the end iterator points to no port.
            QVERIFY2(device != ports.end(), direction);
            QCOMPARE(device->toObject().value("name").toString(), QString(name));
        }
    }

    // The column lines holds the first four printed lines, from which the JSON values are checked
    // too; maps tells whether the tempo maps must follow them.
    void infoTellsModeVersionsAndMaps_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("maps");
        QTest::newRow("normal mode") << QStringList{"--hardware", "1.02.00"}
                                     << QStringList{"mode: normal", "hardware: 1.02.00", "firmware: 1.01.03",
                                                    "old firmware: no"}
                                     << true;
        // Firmware that is too old still lets info read the maps; sync is what it rules out, as
        // syncFailuresLeaveTheDeviceAsItWas shows.
        QTest::newRow("firmware too old for the tempo-map format")
            << QStringList{"--firmware", "1.01.02"}
            << QStringList{"mode: normal", "hardware: 1.00.00", "firmware: 1.01.02",
                           "old firmware: yes, too old for the current tempo-map format"}
            << true;
        // 0.09.01 is below the 1.01.02 of the row above and still not called old: in boot mode the
        // version is not held against the tempo-map format.
        QTest::newRow("boot mode") << QStringList{"--boot", "--firmware", "0.09.01"}
                                   << QStringList{"mode: boot", "hardware: 1.00.00", "firmware: 0.09.01",
                                                  "old firmware: no"}
                                   << false;
    }
    void infoTellsModeVersionsAndMaps()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, lines);
        QFETCH(bool, maps);
        // The set is given in boot mode too, so the absence of maps there comes from the mode and
        // not from an empty device.
        QVERIFY(startEmulator(options + QStringList{"--tempomap", write("set.qvn", smallSet())}));

        const QvnRun text = qvn({"info"});
        QCOMPARE(text.exitCode, 0);
        const QStringList printed = QvnProcess::lines(text.out);
        QCOMPARE(printed.mid(0, 4), lines);
        if (maps) {
            QCOMPARE(printed.value(4), QString("version 2"));
            QCOMPARE(printed.value(5), QString("slot 1 \"Song\" count-in 2 loop on (2 runs, 16 bars)"));
            QCOMPARE(printed.value(8), QString("  16 bars, 0:35.2"));
        } else {
            // In boot mode nothing may follow the four lines.
            QCOMPARE(printed.size(), 4);
        }

        const QvnRun json = qvn({"info", "--json"});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject state = QvnProcess::json(json.out);
        // The label is cut off the expected line: "mode: " has 6 characters, "hardware: " and
        // "firmware: " have 10 each.
        QCOMPARE(state.value("mode").toString(), lines[0].mid(6));
        QCOMPARE(state.value("hardware").toString(), lines[1].mid(10));
        QCOMPARE(state.value("firmware").toString(), lines[2].mid(10));
        // The text adds a reason after yes, so everything other than the exact line with no counts
        // as true.
        QCOMPARE(state.value("oldFirmware").toBool(), lines[3] != "old firmware: no");
        if (maps) {
            const QJsonArray slotArray = state.value("maps").toObject().value("slots").toArray();
            // All nine slots are listed, although the set names only three.
            QCOMPARE(slotArray.size(), 9);
            const QJsonObject four = slotArray.at(2).toObject();
            QCOMPARE(four.value("name").toString(), QString("Four"));
            QCOMPARE(four.value("bars").toInt(), 4);
            QCOMPARE(four.value("seconds").toDouble(), 8.0);
        } else {
            // A missing key would be undefined and not null, so the key must be present with a
            // null value.
            QVERIFY(state.value("maps").isNull());
        }
    }

    // The device's image comes back as "Save File" writes the rows it fills:
    // the same bytes for a set the utility wrote; empty slots named "empty",
    // count-ins of at most 8, and no count-in or loop from a version-1 set.
    void backupWritesWhatTheRowsWouldSave_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("a set the utility wrote") << smallSet() << smallSet();
        QTest::newRow("a set of five pages") << fivePageSet() << fivePageSet();
        // 0x8F is loop on with count-in 15, which is cut to 8 and gives 0x88. In the empty slot
        // 0x85 stays as it is, since 5 is within the limit, and only the name is filled in.
        QTest::newRow("odd names and flags")
            << imageV2({entry(0, 4, "One", 0x8F), entry(0, 0, "", 0x85)}, QByteArray("\x42\x04\xE0\x2E", 4))
            << imageV2({entry(0, 4, "One", 0x88), entry(0, 0, "empty", 0x85)}, QByteArray("\x42\x04\xE0\x2E", 4));
        // The older entries carry no flags, so the saved ones have 0; the item bytes are taken
        // over unchanged.
        QTest::newRow("version 1") << imageV1({legacyEntry(0, 0, "x"), legacyEntry(0, 4, "Old")},
                                              QByteArray("\x63\x05\x10\x27", 4))
                                   << imageV2({entry(0, 0, "empty", 0), entry(0, 4, "Old", 0)},
                                              QByteArray("\x63\x05\x10\x27", 4));
    }
    void backupWritesWhatTheRowsWouldSave()
    {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, saved);
        QVERIFY(startEmulator({"--tempomap", write("held.qvn", held)}));
        const QString out = mFiles.filePath("backup.qvn");
        const QvnRun run = qvn({"backup", "-o", out});
        QCOMPARE(run.exitCode, 0);
        // The message names the written file and goes to stderr.
        QVERIFY2(run.err.startsWith(out + ": "), qPrintable(run.err));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as hex, so that a failure shows readable bytes.
        QCOMPARE(file.readAll().toHex(' '), saved.toHex(' '));
    }

    void backupOfAnEmptyDeviceWritesNothing()
    {
        QVERIFY(startEmulator({}));
        // The output file exists beforehand, which shows that it is neither emptied nor replaced
        // when there is nothing to save.
        const QString out = write("backup.qvn", "kept");
        const QvnRun run = qvn({"backup", "-o", out});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("The Quavrint Sync holds no tempo maps: nothing was written\n"));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
    }

    // The device's maps are read page by page and each page checked; a page
    // damaged once is sent again and the backup is written, one damaged every
    // time ends the command with nothing written (and info fails the same).
    void damagedDownloads_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("taken");
        // The emulator counts pages from 0 and the tool's messages from 1, so page 1 here is
        // reported as page 2 of 5.
        const QStringList page1{"--damage-page", "1"};
        QTest::newRow("a data byte altered once") << QStringList{"--damage-download", "byte"} + page1 << true;
        QTest::newRow("a data byte altered always")
            << QStringList{"--damage-download", "byte", "--damage-always"} + page1 << false;
        QTest::newRow("the header's checksum altered once") << QStringList{"--damage-download", "crc"} + page1 << true;
        QTest::newRow("the header's checksum altered always")
            << QStringList{"--damage-download", "crc", "--damage-always"} + page1 << false;
        // Packet numbers may run on across the pages or start again with each page; the faults in
        // the order of packets are tried with both ways of counting.
        QTest::newRow("a packet repeated always, numbered across the download")
            << QStringList{"--damage-download", "repeat", "--damage-always", "--packets-across"} + page1 << false;
        QTest::newRow("a packet missing always, numbered per page")
            << QStringList{"--damage-download", "drop", "--damage-always"} + page1 << false;
        // A late packet arrives out of its place. Happening once, it costs only a repeat of the
        // page.
        QTest::newRow("a packet late once, numbered across the download")
            << QStringList{"--damage-download", "late", "--packets-across"} + page1 << true;
        QTest::newRow("a packet late always, numbered per page")
            << QStringList{"--damage-download", "late", "--damage-always"} + page1 << false;
    }
    void damagedDownloads()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, taken);
        QVERIFY(startEmulator(options + QStringList{"--tempomap", write("held.qvn", fivePageSet())}));
        // Old content again, to show that the tool leaves the file alone until every page has been
        // checked.
        const QString out = write("backup.qvn", "kept");
        const QvnRun run = qvn({"backup", "-o", out});
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (taken) {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(file.readAll().toHex(' '), fivePageSet().toHex(' '));
            // The rest of the test is about downloads that were given up.
            return;
        }
        // Refused three times, as a rule; on a busy asynchronous JACK server a
        // refusal can be lost on the way, and the download then ends with the
        // page missing: not taken either way.
        const QString damaged = "The tempo maps read from the Quavrint Sync are damaged: page 2 of 5 ";
        QCOMPARE(run.exitCode, 1);
        // Only the beginning is compared, because the end of the message depends on how the page
        // was lost; it must still be a single line.
        QVERIFY2(run.err.startsWith(damaged) && run.err.count('\n') == 1, qPrintable(run.err));
        QCOMPARE(file.readAll(), QByteArray("kept"));

        // The mode and the versions are known before the maps are read, so info prints its four
        // lines and fails only then.
        const QvnRun info = qvn({"info"});
        QCOMPARE(info.exitCode, 1);
        QVERIFY2(info.err.startsWith(damaged), qPrintable(info.err));
        QCOMPARE(QvnProcess::lines(info.out).value(0), QString("mode: normal"));
        QCOMPARE(QvnProcess::lines(info.out).size(), 4); // no maps
    }

    // A download that would not end is refused at once, saying why; nothing is written.
    void runawayDownloads_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("reason");
        QTest::newRow("16384 pages announced")
            << QStringList{"--announce-pages", "16384"}
            << "the device announces 16384 pages, more than the 64 a tempo-map image can fill";
        QTest::newRow("a page without a last packet")
            << QStringList{"--endless-page", "1"} << "page 2 of 5 has more packets than 1024 bytes need";
    }
    void runawayDownloads()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, reason);
        QVERIFY(startEmulator(options + QStringList{"--tempomap", write("held.qvn", fivePageSet())}));
        const QString out = mFiles.filePath("runaway.qvn");
        const QvnRun run = qvn({"backup", "-o", out});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "The tempo maps read from the Quavrint Sync are damaged: " + reason + "\n");
        QVERIFY(!QFile::exists(out));
    }

    void syncSendsTheBackup_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("set");
        QTest::newRow("one page") << QStringList{} << smallSet();
        // Page 2, counted from 0, is the third. It has to be sent again without disturbing the
        // pages after it.
        QTest::newRow("five pages, the third refused once and sent again")
            << QStringList{"--refuse-page", "2"} << fivePageSet();
        // Each answer comes twice; a repeated one must not be taken as the answer to the page sent
        // next.
        QTest::newRow("five pages, every answer repeated") << QStringList{"--repeat-page-answers"} << fivePageSet();
    }
    void syncSendsTheBackup()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, set);
        QVERIFY(startEmulator(options));
        const QvnRun run = qvn({"sync", write("set.qvn", set)});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString("Tempo Map transfer successful\n"));
        // The outcome is on stderr, and stdout stays empty.
        QCOMPARE(run.out, QString());
        // The device must hold the very bytes of the file, after refused pages and repeated
        // answers too.
        QCOMPARE(mEmulator->tempoMapImage().toHex(' '), set.toHex(' '));
    }

    void syncFailuresLeaveTheDeviceAsItWas_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("silent after the second page") << QStringList{"--silent-after-page", "1"}
                                                      << "QVN transfer timed out\n";
        QTest::newRow("boot mode") << QStringList{"--boot"}
                                   << "The Quavrint Sync is in boot mode (firmware loader): tempo maps can be sent "
                                      "in normal mode only\n";
        QTest::newRow("every page refused") << QStringList{"--refuse-every-page"}
                                            << "Tempo Map transfer failed: the Quavrint Sync refused page 1 of 5 5 "
                                               "times\n";
        QTest::newRow("completion refused") << QStringList{"--refuse-completion"}
                                            << "Tempo Map transfer failed: the Quavrint Sync refused the tempo maps it "
                                               "received as a whole.\nSync again to send them once more.\n";
        QTest::newRow("old firmware") << QStringList{"--firmware", "1.01.02"}
                                      << "Please upgrade the firmware on your QVN to support the new TempoMap "
                                         "format (firmware 1.01.02): sync is disabled\n";
    }
    void syncFailuresLeaveTheDeviceAsItWas()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        QVERIFY(startEmulator(options + QStringList{"--tempomap", write("held.qvn", smallSet())}));
        const QByteArray before = mEmulator->tempoMapImage();
        const QvnRun run = qvn({"sync", write("set.qvn", fivePageSet())});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, message);
        QCOMPARE(mEmulator->tempoMapImage(), before);
    }

    void syncRefusesBadBackupsBeforeTalking_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // 100 bytes end inside the 224-byte header, so not even the table of slots can be read.
        QTest::newRow("damaged") << smallSet().left(100)
                                 << "The file is not a Quavrint Sync tempo map backup, or it is damaged: It is 100 "
                                    "bytes long, shorter than the 224-byte header of version 2";
        QTest::newRow("no tempo map") << imageV2({}, QByteArray()) << "The backup file holds no tempo map";
        QByteArray tooLarge;
        // 1025 items of 4 bytes are 4100 bytes, one item more than the 4096 that fit.
        for (int i = 0; i < 1025; ++i)
            tooLarge += QByteArray("\x42\x01\xE0\x2E", 4);
        QTest::newRow("above the capacity")
            << imageV2({entry(0, 4100, "Long", 0)}, tooLarge)
            << "The tempo maps take 4100 bytes, more than the 4096 bytes the device holds";
    }
    void syncRefusesBadBackupsBeforeTalking()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QVERIFY(startEmulator({}));
        const QString path = write("bad.qvn", bytes);
        const QvnRun run = qvn({"sync", path});
        // The exit code is 2 and not 1, because the file is at fault and not the device.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, path + ": " + message + "\n");
        // Not even a probe may have arrived: the file is checked before the device is looked for.
        QVERIFY(mEmulator->receivedMessages().isEmpty());
    }

    void clearEmptiesTheDevice()
    {
        QVERIFY(startEmulator({"--tempomap", write("held.qvn", smallSet())}));
        const QvnRun run = qvn({"clear", "--yes"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString("The tempo maps of the Quavrint Sync are cleared\n"));
        // The image is read from the emulator, so this checks what the device holds and not only
        // what the tool reports.
        QVERIFY(allSlotsEmpty(mEmulator->tempoMapImage()));
    }

    void clearWithoutYesAsksAndTouchesNothing()
    {
        QVERIFY(startEmulator({"--tempomap", write("held.qvn", smallSet())}));
        const QvnRun run = qvn({"clear"});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QString("Are you sure you want to clear all tempo maps? Not confirmed: give --yes to go "
                                  "ahead.\n"));
        // An unconfirmed command must not reach the device at all, so this is checked besides the
        // unchanged image.
        QVERIFY(mEmulator->receivedMessages().isEmpty());
        QCOMPARE(mEmulator->tempoMapImage(), smallSet());
    }

    void updateSendsTheFirmware_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("every answer repeated") << QStringList{"--repeat-page-answers"};
    }
    void updateSendsTheFirmware()
    {
        QFETCH(QStringList, options);
        // Firmware is taken in boot mode only; the first row of updateFailures_data shows the
        // refusal in normal mode.
        QVERIFY(startEmulator(QStringList{"--boot"} + options));
        const QByteArray data = FirmwareFiles::dataOf(3000);
        const QvnRun run = qvn({"update", write("fw.bin", FirmwareFiles::image(data)), "--yes"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString("QVN firmware update successful\n"));
        // The file is a 16-byte header followed by the data, and the device ends up with the data
        // alone.
        QCOMPARE(mEmulator->firmwareImage(), data);
    }

    void updateFailures_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("talked");
        const QByteArray good = FirmwareFiles::image(FirmwareFiles::dataOf(3000));
        QTest::newRow("normal mode") << QStringList{} << good << QStringList{"--yes"} << 1
                                     << "The Quavrint Sync is not in boot mode: start its firmware loader, then run "
                                        "the update again\n"
                                     << true;
        QTest::newRow("silent after the first page")
            << QStringList{"--boot", "--silent-after-page", "0"} << good << QStringList{"--yes"} << 1
            << "QVN transfer timed out\nThe firmware update did not complete: the device stays in its firmware "
               "loader; run the update again\n"
            << true;
        QTest::newRow("every page refused")
            << QStringList{"--boot", "--refuse-every-page"} << good << QStringList{"--yes"} << 1
            << "QVN firmware update failed: the Quavrint Sync refused page 1 of 3 5 times\nThe firmware update did not "
               "complete: the device stays in its firmware loader; run the update again\n"
            << true;
        // Said once: the device's refusal tells what to do.
        QTest::newRow("completion refused")
            << QStringList{"--boot", "--refuse-completion"} << good << QStringList{"--yes"} << 1
            << "QVN firmware update failed: the Quavrint Sync refused the image it received as a whole.\nIt stays in "
               "its firmware loader: run the update again.\n"
            << true;
        QTest::newRow("no data after the header")
            << QStringList{"--boot"} << FirmwareFiles::image(QByteArray()) << QStringList{"--yes"} << 2
            << "fw.bin: The file is not a QVN firmware update: the image holds no firmware data, only its 16-byte header\n"
            << false;
        QTest::newRow("not confirmed") << QStringList{"--boot"} << good << QStringList{} << 2
                                       << "Are you sure you want to update the QVN firmware ? Not confirmed: give "
                                          "--yes to go ahead.\n"
                                       << false;
        QTest::newRow("a checksum that does not match")
            << QStringList{"--boot"} << QByteArray(good).replace(8, 4, QByteArray(4, '\0')) << QStringList{"--yes"}
            << 2 << "fw.bin: The file is not a QVN firmware update: checksum mismatch: stored 0x00000000, computed 0x"
            << false;
    }
    void updateFailures()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, image);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, talked);
        QVERIFY(startEmulator(options));
        QvnProcess::Options where;
        where.workingDirectory = mFiles.path();
        write("fw.bin", image);
        const QvnRun run = QvnProcess::run(QStringList{"update", "fw.bin"} + arguments, where);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
        QCOMPARE(run.err.count("run the update again"), message.count("run the update again"));
        QCOMPARE(!mEmulator->receivedMessages().isEmpty(), talked);
        QCOMPARE(mEmulator->firmwareImage(), QByteArray());
    }

    // The image is read and checked once; replacing or cutting the file while
    // a slow device takes the upload changes nothing of what it gets.
    void updateSendsTheBytesItChecked_data()
    {
        QTest::addColumn<QByteArray>("replacement");
        // The changed data is as long as the old and the image is built from it, so a tool reading
        // the file again would find nothing wrong with it and send the wrong firmware.
        QTest::newRow("replaced in place") << FirmwareFiles::image(FirmwareFiles::dataOf(5000).replace(0, 4, "new!"));
        // 1000 bytes are far less than the image holds, so later pages could not be read from the
        // file any more.
        QTest::newRow("cut short") << FirmwareFiles::image(FirmwareFiles::dataOf(5000)).left(1000);
    }
    void updateSendsTheBytesItChecked()
    {
        QFETCH(QByteArray, replacement);
        // The latency slows the upload down, which leaves time to change the file while pages are
        // still to be sent.
        QVERIFY(startEmulator({"--boot", "--latency", "150"}));
        const QByteArray data = FirmwareFiles::dataOf(5000);
        const QString path = write("fw.bin", FirmwareFiles::image(data));
        // Started directly and not through qvn(), which returns only when the tool has ended.
        QProcess update;
        update.start(QvnProcess::program(), {"update", path, "--yes"});
        QVERIFY(update.waitForStarted());
        // Counts the page headers among the messages received so far. The command is at index 7,
        // so shorter messages are passed over before that byte is read.
        const auto pagesHeard = [this] {
            int pages = 0;
            for (const QByteArray& message : mEmulator->receivedMessages())
                pages += message.size() > 7 && quint8(message[7]) == CMD_FIRMWARE_PAGE_HEADER;
            return pages;
        };
        // One page heard means that the image has been read and the upload is under way; changing
        // the file earlier would only test the check at the start.
        QVERIFY(QTest::qWaitFor([&] { return pagesHeard() >= 1; }, 20000));
        QFile file(path);
        // The same file is emptied and written again, so a handle the tool might still hold would
        // see the new bytes; a new file under the old name would not show this.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)); // as cp does
        QCOMPARE(file.write(replacement), qint64(replacement.size()));
        file.close();
        // 5000 bytes go out as five pages. Had all of them been heard by now, the change would
        // have come too late and the test would prove nothing.
        QVERIFY(pagesHeard() < 5); // pages were still to go
        QVERIFY(update.waitForFinished(60000));
        QCOMPARE(update.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(update.readAllStandardError()), QString("QVN firmware update successful\n"));
        // The device has the data of the first image, whichever way the file was changed.
        QCOMPARE(mEmulator->firmwareImage(), data);
    }

    // Refused at once: reading a pipe would wait for a writer.
    void updateOfAPipe()
    {
        const QString pipe = mFiles.filePath("pipe.bin");
        // The path is encoded the way the file system expects it, because mkfifo is called
        // directly and not through Qt.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // No emulator runs here, so the refusal has to come before the search for the device.
        const QvnRun run = qvn({"update", pipe, "--yes"});
        // Removed before the comparisons, since a failing one leaves the function at once.
        QFile::remove(pipe);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, pipe + ": The file is not a QVN firmware update: it is not a regular file (a folder, a pipe "
                                 "or a device)\n");
    }

    // A run of qvn opens one JACK client and keeps it: libjack can hang for
    // good closing a client while the server tells it of another (its
    // notification thread, cancelled, keeps a lock), and a listing on
    // clients of its own that are closed again did that now and then.
    void oneJackClientARun_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("client");
        QTest::newRow("qvn ports") << "tools/qvn/qvn" << QStringList{"ports"} << "Quavrint Sync";
        QTest::newRow("qvn info") << "tools/qvn/qvn" << QStringList{"info"} << "Quavrint Sync";
        QTest::newRow("qvn sync") << "tools/qvn/qvn" << QStringList{"sync", "SET"} << "Quavrint Sync";
        QTest::newRow("the emulator's port list")
            << "quavrint-emulator" << QStringList{"--list-ports"} << "quavrint-emulator list";
    }
    void oneJackClientARun()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, client);
        QVERIFY(startEmulator({}));
        arguments.replaceInStrings("SET", write("set.qvn", smallSet()));
        JackListing::ClientWatch watch;
        QVERIFY(watch.start(mJack.name()));
        QProcess run;
        run.start(QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath(program), arguments);
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        // Those of our programs, whatever the name (a port listing or a
        // patchbay may come and go meanwhile).
        const QStringList ours = watch.stop().filter(
            QRegularExpression(QStringLiteral("^(qvn|Quavrint Sync|quavrint-emulator)(?!-test-)")));
        QCOMPARE(ours, QStringList{client});
    }

    void aDeviceThatIsAbsentOrSilent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("message");
        QTest::newRow("no device") << false << QStringList{} << QStringList{}
                                   << "The Quavrint Sync was not found: no MIDI ports named QuavrintSYNC within 1.5 "
                                      "seconds\n";
        QTest::newRow("a device that never answers") << true << QStringList{"--never-answer"} << QStringList{}
                                                     << "The Quavrint Sync did not answer within 1.5 seconds\n";
        QTest::newRow("a device that answers the probe only")
            << true << QStringList{"--connect-only"} << QStringList{}
            << "The Quavrint Sync did not tell its mode within 1.5 seconds\n";
        // The device is there, on a server the tool cannot reach.
        QTest::newRow("no MIDI system") << true << QStringList{} << kNoMidiSystem << kNoMidiSystemText;
    }
    void aDeviceThatIsAbsentOrSilent()
    {
        QFETCH(bool, present);
        QFETCH(QStringList, options);
        QFETCH(QStringList, environment);
        QFETCH(QString, message);
        if (present)
            QVERIFY(startEmulator(options));
        for (const QStringList& command :
             {QStringList{"info"}, QStringList{"backup", "-o", mFiles.filePath("b.qvn")},
              QStringList{"sync", write("set.qvn", smallSet())}, QStringList{"clear", "--yes"}}) {
            QElapsedTimer clock;
            clock.start();
            const QvnRun run = qvn(command + QStringList{"--timeout", "1.5"}, environment);
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, message);
            QVERIFY2(clock.elapsed() < 6000, qPrintable(command.join(' ')));
        }
        QVERIFY(!QFile::exists(mFiles.filePath("b.qvn")));
    }

    // A device that stops during a command: clear waits its time-out in
    // all (not once for the maps before and again for those after); a
    // device that goes away during a backup is told as gone.
    void clearWaitsItsTimeOutInAll()
    {
        QVERIFY(startEmulator({"--silent-after-page", "0", "--tempomap", write("held.qvn", fivePageSet())}));
        QElapsedTimer clock;
        clock.start();
        const QvnRun run = qvn({"clear", "--yes", "--timeout", "3"});
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("The Quavrint Sync did not send its tempo maps within 3 seconds\n"));
        QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    }
    void aDeviceGoneDuringABackup()
    {
        QVERIFY(startEmulator({"--silent-after-page", "0", "--quit-after", "2", "--tempomap",
                               write("held.qvn", fivePageSet())}));
        const QString out = mFiles.filePath("gone.qvn");
        const QvnRun run = qvn({"backup", "-o", out, "--timeout", "8"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QString("The Quavrint Sync was disconnected before it sent its tempo maps\n"));
        QVERIFY(!QFile::exists(out));
    }

    // On a terminal the transfer shows a bar on stderr that ends at 100 %
    // on its own line, before the outcome.
    void progressBarOnATerminal()
    {
        const QString script = QStandardPaths::findExecutable("script");
        // The tool needs a terminal to draw the bar, and script(1) provides one.
        if (script.isEmpty())
            QSKIP("no script(1) to run the tool on a terminal");
        QVERIFY(startEmulator({}));
        QProcess process;
        const QString set = write("set.qvn", fivePageSet());
        // The shell started by script splits the command at spaces, hence the quotes. Both values
        // go into one arg() call, so a percent sign in the first is not taken for a placeholder.
        const QString command = QStringLiteral("'%1' sync '%2'").arg(QvnProcess::program(), set);
        // -q leaves out the messages of script itself, -e passes on the exit code of the tool,
        // which is checked below, and the recording goes to /dev/null.
        process.start(script, {"-q", "-e", "-c", command, "/dev/null"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QString output = QString::fromUtf8(process.readAll());
        // A partly filled bar must come first, then a carriage return and the full bar of 30 signs
        // over it. The escape sequence clears the rest of the line, and the optional carriage
        // return is what a terminal puts before a newline.
        QVERIFY2(output.contains(QRegularExpression(
                     "Data transfer in progress \\[#+-+\\] +\\d+ %.*\rData transfer in progress \\[#{30}\\] 100 %"
                     "\\x1b\\[K\r?\nTempo Map transfer successful")),
                 qPrintable(output));
        // The bar must not get in the way of the transfer itself.
        QCOMPARE(mEmulator->tempoMapImage(), fivePageSet());
    }
};

// Processes and timers need a QCoreApplication, but no display.
QTEST_GUILESS_MAIN(TestQvnDevice)
#include "tst_qvndevice.moc"
