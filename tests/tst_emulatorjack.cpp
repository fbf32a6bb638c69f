// The emulator program on a JACK server of its own: its options, its state
// directory across restarts, and paged transfers over real MIDI.
#include "midi/PortName.h"
#include "midi/RtMidiComms.h"
#include "support/EmulatorProcess.h"
#include "support/JackClients.h"
#include "support/JackServer.h"
#include "support/LogCapture.h"
#include "support/QvnProcess.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"
#include "transfer/TransferInManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// Upper limit for one awaited answer. The waits return as soon as their condition holds, so only a
// failing test spends all of it.
const int kAnswerMs = 5000;

// The call is static and finds the open service by itself, so a connected Utility has to exist
// before anything is sent.
void send(const std::uint8_t* bytes, int length)
{
    MIDIComms::sendToDevice(bytes, std::uint32_t(length));
}

void sendCommand(std::uint8_t code)
{
    const SysEx::ShortCommand message = SysEx::shortCommand(code);
    send(message.data(), int(message.size()));
}

// A page sent as the utility sends it: header, then its packets back to back.
void sendPage(std::uint8_t headerKind, std::uint8_t packetKind, int page, int lastPage, const QByteArray& data)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(data.constData());
    // The CRC covers the whole page, not single packets, so it is taken before the data is cut up.
    const SysEx::PageHeaderMessage header =
        SysEx::pageHeader(headerKind, std::uint16_t(page), std::uint16_t(lastPage), pageCrc(raw, int(data.size())));
    send(header.data(), int(header.size()));
    TransferBuffer buffer;
    buffer.append(raw, int(data.size()));
    // Local, so it starts at 0 for each page. A page sent twice is therefore the same byte for
    // byte, which uploadsWithARefusedPage relies on when it counts distinct messages.
    std::uint16_t counter = 0;
    std::uint8_t packet[SysEx::kMaxPacketSize];
    // A length of 0 ends the loop. A page of 1024 bytes makes 37 packets, which with the header
    // are the 38 messages counted in uploadsWithARefusedPage.
    while (const int length = SysEx::buildNextPacket(buffer, packetKind, counter, MSG_COMMAND, packet))
        send(packet, length);
}

// The low byte of the product repeats every 256 bytes, so the shift adds 1 for every 512. Equal
// offsets in neighbouring pages of 1024 bytes then differ by 2: byte 0 is 0, byte 1024 is 2.
// Swapped or repeated pages show up in a comparison.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 29 + (i >> 9));
    return data;
}

// The service and the decoder, with every acknowledgement body it decodes,
// "+" for positive and "-" for negative ones.
class Utility : public QObject
{
public:
    // The slots are connected directly and so run on whichever thread the decoder emits from,
    // without an event loop. That is why what they store is guarded by mLock and read through
    // copies.
    Utility()
    {
        connect(&mDecoder, &TransferInManager::sigOnSysExCommandAck, this,
                [this](TransferBuffer* body) { record('+', body); }, Qt::DirectConnection);
        connect(&mDecoder, &TransferInManager::sigOnSysExCommandNack, this,
                [this](TransferBuffer* body) { record('-', body); }, Qt::DirectConnection);
        connect(&mDecoder, &TransferInManager::sigTempoMapReceived, this,
                [this](TempoMapImage image) {
                    std::lock_guard<std::mutex> guard(mLock);
                    // Copies the bytes out, so the stored image does not depend on how long the
                    // received one lives.
                    mImage = QByteArray(reinterpret_cast<const char*>(image->data()), image->size());
                },
                Qt::DirectConnection);
    }

    // False when no service could be connected. The tests check it first, since a command sent
    // without a service would only show up as a missing answer.
    bool isConnected() const { return mService != nullptr; }

    // Returns a copy made under the lock, so the caller can compare it while further answers come
    // in.
    QStringList answers() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mAnswers;
    }
    // Polls every 5 ms and returns early once there are enough answers; more than count is fine
    // too. The size is read again after the loop, so an answer that came in just at the deadline
    // still counts.
    bool waitForAnswers(int count, int timeoutMs = kAnswerMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (answers().size() < count && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return answers().size() >= count;
    }
    // Empty until a whole tempo map has been received, so tests can poll it against the expected
    // bytes.
    QByteArray image() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mImage;
    }

private:
    // Turns one body into a line such as "+23 01 00 00 00": the sign, then the bytes in hex with
    // spaces between them. It takes ownership of the body, so the bytes are copied before the
    // delete, and no other slot on these signals may free it.
    void record(char sign, TransferBuffer* body)
    {
        const QByteArray bytes(reinterpret_cast<const char*>(body->data()), body->size());
        delete body;
        std::lock_guard<std::mutex> guard(mLock);
        mAnswers << sign + QString::fromLatin1(bytes.toHex(' '));
    }

    // Declared before the service, so it is built first and destroyed after it.
    TransferInManager mDecoder;
    std::unique_ptr<RtMidiComms> mService = JackClients::connectedService();
    // Guards mAnswers and mImage; mutable because the const getters lock it as well.
    mutable std::mutex mLock;
    QStringList mAnswers;
    QByteArray mImage;
};

} // namespace

// All tests share the one JACK server in mJack, while those that need a device start an emulator
// process of their own. The usual order is emulator first, then a Utility that connects to its
// ports, then commands, then a wait for the decoded answers. Qt Test runs the slots in the order
// of declaration, which matters for the last one, as it stops the server.
class EmulatorJackTest : public QObject
{
    Q_OBJECT

private slots:
    // If the server does not start, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(mJack.start(), qPrintable(mJack.output())); }

    // The answer column is in the format of Utility::record; an empty string means that the device
    // has to stay silent.
    void answersAsItsOptionsSay_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("answer");

        QTest::newRow("normal mode") << QStringList() << int(CMD_REQUEST_BOOTMODE) << "+23 00 00 00 00";
        QTest::newRow("boot mode") << QStringList{"--boot"} << int(CMD_REQUEST_BOOTMODE) << "+23 01 00 00 00";
        // The version follows the first five bytes, with a zero between its numbers: 1.02.04 ends
        // in 01 00 02 00 04.
        QTest::newRow("firmware version") << QStringList{"--firmware", "1.02.04"} << int(CMD_REQUEST_FIRMWARE_VERSION)
                                          << "+16 00 00 00 00 01 00 02 00 04";
        QTest::newRow("hardware version") << QStringList{"--hardware", "2.00.01"} << int(CMD_REQUEST_HARDWARE_VERSION)
                                          << "+14 00 00 00 00 02 00 00 00 01";
        QTest::newRow("connect only, connect") << QStringList{"--connect-only"} << int(CMD_CONNECT)
                                               << "+21 00 00 00 00";
        QTest::newRow("connect only, boot mode") << QStringList{"--connect-only"} << int(CMD_REQUEST_BOOTMODE) << "";
        QTest::newRow("never answer") << QStringList{"--never-answer"} << int(CMD_CONNECT) << "";
    }

    void answersAsItsOptionsSay()
    {
        QFETCH(QStringList, options);
        QFETCH(int, request);
        QFETCH(QString, answer);

        EmulatorProcess emulator;
        QVERIFY2(emulator.start(options), qPrintable(emulator.output()));
        Utility utility;
        QVERIFY(utility.isConnected());
        sendCommand(std::uint8_t(request));
        if (answer.isEmpty()) {
            // Silence can only be shown by waiting. The request must also have reached the
            // emulator, or a lost message would pass for a device that does not answer.
            QTest::qWait(400);
            QCOMPARE(utility.answers(), QStringList());
            QCOMPARE(withoutRepeats(emulator.receivedMessages()).size(), 1);
        } else {
            QVERIFY(utility.waitForAnswers(1));
            QCOMPARE(withoutRepeats(utility.answers()), QStringList{answer});
        }
    }

    void latencyDelaysTheAnswer()
    {
        EmulatorProcess emulator;
        QVERIFY2(emulator.start({"--latency", "300"}), qPrintable(emulator.output()));
        Utility utility;
        QVERIFY(utility.isConnected());
        QElapsedTimer clock;
        // Started before the command is sent, so the measured time includes the whole delay. Only
        // the lower bound is checked here; the upper one is the limit in waitForAnswers.
        clock.start();
        sendCommand(CMD_CONNECT);
        QVERIFY(utility.waitForAnswers(1));
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    }

    void burstOfForeignMessages()
    {
        EmulatorProcess emulator;
        QVERIFY2(emulator.start({"--foreign-burst"}), qPrintable(emulator.output()));
        // Set up before the Utility connects, so no line of the burst is missed.
        LogCapture log;
        Utility utility;
        QVERIFY(utility.isConnected());
        sendCommand(CMD_CONNECT);
        // The burst comes ahead of the reply to the connect command, so once this line is logged
        // the burst has been through the decoder.
        QVERIFY(log.waitFor("Received : ACK id : 0x21", kAnswerMs));
        // The one longer than the input buffer (twice if the server repeated it).
        const int tooLong = log.count("SYSEX ERROR!!!");
        QVERIFY2(tooLong == 1 || (!mJack.isSynchronous() && tooLong == 2), qPrintable(QString::number(tooLong)));
        // Of the burst only the acknowledgement with code 0x7E becomes an answer; the rest leaves
        // no trace in the list.
        QCOMPARE(withoutRepeats(utility.answers()), (QStringList{"+7e 00 00 00 00", "+21 00 00 00 00"}));
    }

    void quittingUnplugsTheDevice()
    {
        EmulatorProcess emulator;
        QVERIFY2(emulator.start({"--quit-after", "1"}), qPrintable(emulator.output()));
        const auto service = JackClients::service();
        QVERIFY(service->isDevicePresent());
        QVERIFY(emulator.waitForExit(5000));
        QCOMPARE(emulator.exitCode(), 0);
        // The port list may lag behind the end of the process, so the device's absence is polled
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(!service->isDevicePresent(), 5000);
    }

    // Kept in the state directory, sent back by the next emulator, and
    // collected page by page by the utility's decoder over real MIDI.
    void tempoMapSurvivesARestart()
    {
        // Holds both the backup and the state directory. Declared before the emulators, so it is
        // removed only after they are gone.
        QTemporaryDir files;
        QFile map(files.filePath("backup.qvn"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(pattern(2500));
        // Closing flushes the data; the emulator is another process and would otherwise read an
        // incomplete file.
        map.close();
        {
            // The block ends the first emulator, so the second one finds the state directory left
            // by a finished process.
            EmulatorProcess first(files.filePath("state"));
            QVERIFY2(first.start({"--tempomap", map.fileName()}), qPrintable(first.output()));
            QCOMPARE(first.tempoMapImage(), pattern(2500));
        }
        // Without this wait the utility could connect to ports of the first emulator that are just
        // vanishing.
        QVERIFY(EmulatorProcess::waitForDevicePorts(false));
        EmulatorProcess second(files.filePath("state"));
        // Started without --tempomap, so the image can only come from the state directory.
        QVERIFY2(second.start(), qPrintable(second.output()));
        Utility utility;
        QVERIFY(utility.isConnected());
        sendCommand(CMD_REQUEST_TEMPOMAP);
        QTRY_COMPARE_WITH_TIMEOUT(utility.image(), pattern(2500), kAnswerMs);
    }

    void uploadsWithARefusedPage_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::newRow("tempo map") << false;
        QTest::newRow("firmware") << true;
    }

    // Uploads two pages and has page 0 refused once. The sender acts as the utility does: it waits
    // for the answer to a page, sends the refused one again, and only then goes on to page 1.
    void uploadsWithARefusedPage()
    {
        QFETCH(bool, firmware);
        EmulatorProcess emulator;
        QStringList options{"--refuse-page", "0"};
        // The firmware upload is made to a device in boot mode, the tempo map upload to one in
        // normal mode.
        if (firmware)
            options << "--boot";
        QVERIFY2(emulator.start(options), qPrintable(emulator.output()));
        Utility utility;
        QVERIFY(utility.isConnected());
        const QByteArray data = pattern(2048);
        const std::uint8_t header = firmware ? CMD_FIRMWARE_PAGE_HEADER : CMD_TEMPOMAP_PAGE_HEADER;
        const std::uint8_t packet = firmware ? CMD_FIRMWARE_PAGE_DATA : CMD_TEMPOMAP_PAGE_DATA;

        // Evaluated afresh at each poll. Dropping neighbouring repeats loses nothing here, as the
        // three expected answers all differ.
        const auto answers = [&] { return withoutRepeats(utility.answers()); };
        sendPage(header, packet, 0, 1, data.left(1024));
        QTRY_COMPARE_WITH_TIMEOUT(answers().size(), 1, kAnswerMs);
        sendPage(header, packet, 0, 1, data.left(1024));
        QTRY_COMPARE_WITH_TIMEOUT(answers().size(), 2, kAnswerMs);
        sendPage(header, packet, 1, 1, data.mid(1024));
        QTRY_COMPARE_WITH_TIMEOUT(answers().size(), 3, kAnswerMs);
        // Page 0 is refused, then accepted with the same code 02, and the last page is answered
        // with 04.
        QCOMPARE(answers(), (QStringList{"-02 00 00 00 00", "+02 00 00 00 00", "+04 00 00 00 00"}));
        QCOMPARE(firmware ? emulator.firmwareImage() : emulator.tempoMapImage(), data);
        // Every packet arrived whole and in order: 2 headers and 37 packets per page, three pages.
        // An asynchronous server may hand a late cycle's messages over twice: there the two
        // pages' messages, each whole, and nothing else.
        const QList<QByteArray> received = emulator.receivedMessages();
        // The three pages make 3 * 38 = 114 messages. As a set they are 2 * 38 = 76, because page
        // 0 was sent twice with the same bytes, while those of page 1 differ through pattern().
        if (mJack.isSynchronous())
            QCOMPARE(received.size(), 3 * 38);
        else
            QCOMPARE(QSet<QByteArray>(received.begin(), received.end()).size(), 2 * 38);
    }

    void listsPorts()
    {
        EmulatorProcess emulator;
        QVERIFY2(emulator.start(), qPrintable(emulator.output()));
        QProcess list;
        // A second process of the same program lists the ports while the first one keeps the
        // device's ports open.
        list.start(EmulatorProcess::program(), {"--list-ports"});
        QVERIFY(list.waitForFinished(10000));
        const QString printed = QString::fromLocal8Bit(list.readAllStandardOutput());
        QVERIFY2(printed.startsWith("back end: jack\n"), qPrintable(printed));
        // Directions are seen from the lister: what the device calls "out" is a port to read from
        // and is listed under "in". The multiline option lets ^ and $ match at each line of the
        // output.
        QVERIFY2(printed.contains(QRegularExpression("^in \\d+: QuavrintSYNC out \\(device\\)$",
                                                     QRegularExpression::MultilineOption)),
                 qPrintable(printed));
        QVERIFY(printed.contains(
            QRegularExpression("^out \\d+: QuavrintSYNC in \\(device\\)$", QRegularExpression::MultilineOption)));
    }

    void commandLineMistakesAndHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "firmware.bin";
        QTest::newRow("bad version") << QStringList{"--firmware", "one"} << 2 << "--firmware wants a version";
        QTest::newRow("unknown option") << QStringList{"--loud"} << 2 << "Try --help.";
    }

    void commandLineMistakesAndHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QProcess emulator;
        // Merged, so the expected text is found whether it goes to standard output or to standard
        // error.
        emulator.setProcessChannelMode(QProcess::MergedChannels);
        emulator.start(EmulatorProcess::program(), arguments);
        QVERIFY(emulator.waitForFinished(10000));
        QCOMPARE(emulator.exitCode(), exitCode);
        const QString output = QString::fromLocal8Bit(emulator.readAll());
        QVERIFY2(output.contains(printed), qPrintable(output));
    }

    void withoutAnyMidiSystemItSaysWhatToDo()
    {
        QProcess emulator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // libjack takes the name of the server from this variable. Only the child's environment is
        // changed, so it finds no server although the suite's own one is running.
        environment.insert("JACK_DEFAULT_SERVER", "qvn-no-such-server");
        emulator.setProcessEnvironment(environment);
        emulator.start(EmulatorProcess::program(), QStringList());
        QVERIFY(emulator.waitForFinished(10000));
        // Tells this case apart from a command line mistake, which exits with 2, and from a lost
        // server, which exits with 3.
        QCOMPARE(emulator.exitCode(), 1);
        const QString printed = QString::fromLocal8Bit(emulator.readAllStandardError());
        QVERIFY2(printed.contains("Start a JACK server"), qPrintable(printed));
        // libjack's complaint comes through the debug log, once.
        QCOMPARE(printed.count("MIDI: Cannot connect to server socket"), 1);
    }

    // A device whose JACK server went away says so and exits, or waits for
    // the server and serves again. Last: it stops the suite's server, and
    // starts it again.
    void followsItsServer_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("exits") << false;
        QTest::newRow("--reopen") << true;
    }
    void followsItsServer()
    {
        QFETCH(bool, reopen);
        // The first row leaves the server stopped, so the second one needs it started again. In
        // the first row the call meets a server that is already running.
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        EmulatorProcess emulator;
        QVERIFY2(emulator.start(reopen ? QStringList{"--reopen"} : QStringList()), qPrintable(emulator.output()));
        mJack.stop();
        if (!reopen) {
            QVERIFY(emulator.waitForExit(5000));
            QCOMPARE(emulator.exitCode(), 3);
            QVERIFY2(emulator.output().contains("the JACK server went away"), qPrintable(emulator.output()));
            return;
        }
        // Gives the emulator time to notice the loss; without --reopen it would have exited.
        QTest::qWait(1000);
        QVERIFY(emulator.isRunning());
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        QVERIFY(EmulatorProcess::waitForDevicePorts(true));
        // Ports alone do not prove that the device answers, so the qvn program is run against it
        // as a separate process.
        const QvnRun info = QvnProcess::run({"info", "--timeout", "10"});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(emulator.output().contains("serving again"), qPrintable(emulator.output()));
    }

    void cleanupTestCase() { mJack.stop(); }

private:
    // An asynchronous server may hand a late client's message over twice,
    // right after itself: there such a repeat counts once.
    template <typename List>
    List withoutRepeats(const List& messages) const
    {
        List kept;
        // On a synchronous server everything is kept. Otherwise a message equal to the last kept
        // one is dropped: A A B becomes A B, while A B A stays as it is. The check for an empty
        // list has to come before last(), which needs an element.
        for (const auto& message : messages)
            if (mJack.isSynchronous() || kept.isEmpty() || kept.last() != message)
                kept.append(message);
        return kept;
    }

    // One server for the whole suite, started in initTestCase and stopped in cleanupTestCase.
    JackServer mJack;
};

// Provides main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(EmulatorJackTest)
#include "tst_emulatorjack.moc"
