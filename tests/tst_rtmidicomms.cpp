// The port service over RtMidi on a real MIDI transport: a JACK server with
// the dummy driver and the emulator program, both started here.
#include "midi/MIDICommsFactory.h"
#include "midi/PortName.h"
#include "midi/CLongMsg.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/RtMidiComms.h"
#include "support/EmulatorProcess.h"
#include "support/JackClients.h"
#include "support/JackServer.h"
#include "support/LogCapture.h"
#include "support/RegisteredSink.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// An upper limit only: the waits end as soon as the expected line or value turns up.
const int kAnswerMs = 5000;

// Takes no service, because sendToDevice is static. A test must therefore keep its service alive
// while it sends.
void sendCommand(std::uint8_t code)
{
    const SysEx::ShortCommand message = SysEx::shortCommand(code);
    MIDIComms::sendToDevice(message.data(), std::uint32_t(message.size()));
}

// What the file descriptor 2 receives while it lives.
class StderrCapture
{
public:
    // Works on the descriptor, so it also catches what C libraries print without going through Qt.
    // Flushing first sends text that is already buffered to the old stderr and not into the file.
    StderrCapture()
    {
        mFile.open();
        std::fflush(stderr);
        mSaved = ::dup(2);
        ::dup2(mFile.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture, since restoring flushes the remaining text into the file. A second QFile
    // reads it by name from the start, independent of the write position.
    QByteArray text()
    {
        restore();
        QFile read(mFile.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    // The flush must come before dup2, or buffered text would land on the real stderr. Setting
    // mSaved to -1 makes a second call do nothing, so the destructor may follow text().
    void restore()
    {
        if (mSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(mSaved, 2);
        ::close(mSaved);
        mSaved = -1;
    }
    QTemporaryFile mFile;
    int mSaved = -1;
};

} // namespace

class RtMidiCommsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server has to be up before the emulator, which puts its ports on it.
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        // Five pages of tempo map, so that downloads keep both sides busy.
        QFile map(mFiles.filePath("map.qvn"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        QByteArray image(4300, '\0');
        // The step 31 is odd, so the values repeat only after 256 bytes. At i = 9 the product 279
        // wraps to 23.
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 31);
        map.write(image);
        // Closing writes out the buffered bytes before the emulator is given the file.
        map.close();
        QVERIFY2(mEmulator.start({"--tempomap", map.fileName()}), qPrintable(mEmulator.output()));
    }

    void listsTheDevicesPorts()
    {
        std::unique_ptr<MIDIComms> made(MIDICommsFactory::create(RegisteredSink::make()));
        QVERIFY(dynamic_cast<RtMidiComms*>(made.get()));
        made.reset();

        const auto service = JackClients::service();
        QVERIFY(service);
        QCOMPARE(service->api(), RtMidi::UNIX_JACK);
        QVector<QString> inputs, outputs;
        service->inputPortNames(inputs);
        service->outputPortNames(outputs);
        // The emulated device's two ports, on one client of its name.
        QVERIFY2(inputs.contains("QuavrintSYNC out"), qPrintable(QStringList(inputs.begin(), inputs.end()).join('|')));
        QVERIFY(outputs.contains("QuavrintSYNC in"));
        // Behind the names shown, the back end's own: client and port.
        QCOMPARE(service->inputPortRawName(int(inputs.indexOf("QuavrintSYNC out"))), QString("QuavrintSYNC:QuavrintSYNC out"));
        QCOMPARE(service->outputPortRawName(int(outputs.indexOf("QuavrintSYNC in"))), QString("QuavrintSYNC:QuavrintSYNC in"));
        QCOMPARE(service->inputPortRawName(int(inputs.size())), QString());
        QVERIFY(service->isDevicePresent());
        QVERIFY(service->canPollDevice());
        QVERIFY(!service->isInputOpen());
        QVERIFY(!service->isOutputOpen());
    }

    void handshakeThroughTheDevice()
    {
        LogCapture log;
        TransferInManager decoder;
        enum { Unseen, MainThread, OtherThread };
        // Atomic because the handler writes it on the input thread while the main thread polls it.
        std::atomic<int> decodedOn{Unseen};
        // The direct connection makes the handler run on the emitting thread. An automatic one
        // would queue it to this object's thread, and the result would then be MainThread whatever
        // thread decoded the message. The handler owns the body and deletes it.
        connect(&decoder, &TransferInManager::sigOnSysExCommandAck, this,
                [&](TransferBuffer* body) {
                    decodedOn = QThread::currentThread() == thread() ? MainThread : OtherThread;
                    delete body;
                },
                Qt::DirectConnection);
        const auto service = JackClients::connectedService();
        QVERIFY(service);
        sendCommand(CMD_CONNECT);

        QVERIFY2(log.waitFor("Received : ACK id : 0x21", kAnswerMs), qPrintable(log.lines().join('\n')));
        const QStringList lines = log.lines();
        // 13 is the message's length in bytes. The next log line is its hex dump, and the decoded
        // line has to come after both.
        const int received = lines.indexOf(" << receive  13");
        QVERIFY(received >= 0);
        QCOMPARE(lines.value(received + 1), QString("f0 00 40 70 01 03 00 21 00 00 00 00 f7 "));
        QVERIFY(lines.indexOf("Received : ACK id : 0x21") > received + 1);
        // Polled, because the log line can be seen before the signal has reached the handler.
        QTRY_COMPARE_WITH_TIMEOUT(decodedOn.load(), int(OtherThread), kAnswerMs);
        // These are the bytes of the connect command itself. The answer seen above proves that the
        // emulator has received it, so the list is not empty.
        QCOMPARE(mEmulator.receivedMessages().constLast(), QByteArray::fromHex("f00040700102002000000000f7"));
    }

    void namesNoPortCarriesOpenNothing()
    {
        const auto service = JackClients::service();
        QVERIFY(service);
        // The output name differs from the device's only in letter case, so this also pins the
        // match as case-sensitive.
        service->openPortsByName("NoSuchDevice", "quavrintsync");
        QVERIFY(!service->isInputOpen());
        QVERIFY(!service->isOutputOpen());
    }

    // An input opened on another program's port stays there: it hears that
    // program, and not the device's answer.
    void anOpenInputIsLeftAlone()
    {
        LogCapture log;
        TransferInManager decoder;
        const auto service = JackClients::service();
        QVERIFY(service);
        // Opens the output alone, which leaves the input free to be put on the other program's
        // port.
        service->openPortsByName("NoSuchDevice", PortName::kDevice);
        QVERIFY(service->isOutputOpen());
        CMIDIOutDevice other("qvn-test-other");
        other.openVirtual("other");
        QVector<QString> inputs;
        service->inputPortNames(inputs);
        // indexOf gives -1 for a name that is not listed, so the result is checked before it is
        // used as a port number.
        const int own = int(inputs.indexOf("qvn-test-other:other"));
        QVERIFY2(own >= 0, qPrintable(QStringList(inputs.begin(), inputs.end()).join('|')));
        service->openInput(own);
        QVERIFY(service->isInputOpen());

        // Names the device for both directions, yet the input must stay where it is. The connect
        // command still goes out, and its answer would show in the log if the input had moved.
        service->openPortsByName(PortName::kDevice, PortName::kDevice);
        sendCommand(CMD_CONNECT);
        const SysEx::ShortCommand connect = SysEx::shortCommand(CMD_CONNECT);
        CLongMsg message;
        message.setMsg(connect.data(), std::uint32_t(connect.size()));
        // An asynchronous server may lose a late cycle's message: sent again there.
        bool heard = false;
        // A synchronous server gets one attempt and an asynchronous one up to three; the loop ends
        // once the message is heard.
        for (int attempt = 0; attempt < (mJack.isSynchronous() ? 1 : 3) && !heard; ++attempt) {
            other.sendMsg(message);
            heard = log.waitFor("f0 00 40 70 01 02 00 20 00 00 00 00 f7 ", kAnswerMs);
        }
        QVERIFY(heard);
        // Absence can only be checked after giving the device's answer time to arrive.
        QTest::qWait(300);
        QVERIFY(!log.contains("Received : ACK id : 0x21"));
    }

    void portNumbersThatDoNotExist_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("port");
        QTest::newRow("input beyond the list") << true << 99;
        QTest::newRow("negative input") << true << -1;
        QTest::newRow("output beyond the list") << false << 99;
        QTest::newRow("negative output") << false << -1;
    }

    void portNumbersThatDoNotExist()
    {
        QFETCH(bool, input);
        QFETCH(int, port);
        // An open port is closed first, and stays closed.
        const auto service = JackClients::connectedService();
        QVERIFY(service);
        if (input) {
            service->openInput(port);
            QVERIFY(!service->isInputOpen());
        } else {
            service->openOutput(port);
            QVERIFY(!service->isOutputOpen());
        }
    }

    void sendWithTheOutputClosedDoesNothing()
    {
        const auto service = JackClients::service();
        QVERIFY(service);
        // Opens the input alone. The log capture starts afterwards, so lines written while opening
        // do not count against the empty log expected below.
        service->openPortsByName(PortName::kDevice, "NoSuchDevice");
        QVERIFY(service->isInputOpen());
        const int before = mEmulator.receivedMessages().size();
        LogCapture log;
        sendCommand(CMD_CONNECT);
        // Leaves time for a message that was sent after all to reach the emulator before the count
        // is compared.
        QTest::qWait(200);
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(mEmulator.receivedMessages().size(), before);
    }

    void emptyBufferIsLoggedNotDecoded()
    {
        TransferInManager decoder;
        RtMidiComms service(RegisteredSink::make());
        LogCapture log;
        const std::uint8_t none[1] = {0};
        service.onSysExReceived(none, 0);
        QCOMPARE(log.lines(), (QStringList{" << receive  0", ""}));
    }

    void brokenBufferIsReported()
    {
        TransferInManager decoder;
        RtMidiComms service(RegisteredSink::make());
        LogCapture log;
        const std::uint8_t cut[3] = {0xF0, 0x00, 0x40};
        service.onSysExError(cut, 3);
        QCOMPARE(log.lines(), QStringList{"SYSEX ERROR!!!"});
    }

    // The poll destroys the service while the device is answering and the
    // decoder is sending its acknowledgements from the input thread. Each
    // request is a new download for the decoder, as the utility's are.
    void destroyingWhileTheDeviceTalks()
    {
        // Declared outside the loop, so the decoder outlives each service that feeds it.
        TransferInManager decoder;
        for (int round = 0; round < 15; ++round) {
            auto service = JackClients::connectedService();
            QVERIFY(service);
            decoder.tempoMapsRequested();
            sendCommand(CMD_REQUEST_TEMPOMAP);
            // A random pause of 0 to 39 ms moves the moment of destruction, so that different
            // rounds hit different points of the download.
            QThread::msleep(QRandomGenerator::global()->bounded(40));
            service.reset();
            // Destroying the service must also clear the shared instance, or a later static send
            // would use a dead object.
            QCOMPARE(MIDIComms::instance(), nullptr);
        }
        // A complete download after the aborted ones shows that both sides have recovered. The
        // capture is new, so a last page logged in an earlier round cannot satisfy the wait.
        LogCapture log;
        const auto service = JackClients::connectedService();
        QVERIFY(service);
        decoder.tempoMapsRequested();
        sendCommand(CMD_REQUEST_TEMPOMAP);
        QVERIFY2(log.waitFor("<<LAST TEMPOMAP PAGE RECEIVED", kAnswerMs), qPrintable(log.lines().join('\n')));
    }

    void noBackEndStartsQuietly()
    {
        const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
        qputenv("JACK_DEFAULT_SERVER", "qvn-no-such-server");
        LogCapture log; // the debug log stays off stderr
        StderrCapture err;
        for (int poll = 0; poll < 3; ++poll) {
            RtMidiComms service;
            QCOMPARE(service.api(), RtMidi::RTMIDI_DUMMY);
            QVERIFY(service.isWithoutMidiSystem());
            QVector<QString> names{"stale"};
            service.inputPortNames(names);
            QVERIFY(names.isEmpty());
            service.openPortsByName(PortName::kDevice, PortName::kDevice);
            QVERIFY(!service.isInputOpen());
            QVERIFY(!service.isDevicePresent());
            QVERIFY(service.canPollDevice());
        }
        const QByteArray printed = err.text();
        qputenv("JACK_DEFAULT_SERVER", server);
        QCOMPARE(printed, QByteArray());
    }

    void presenceEndsWhenTheEmulatorQuits()
    {
        const auto service = JackClients::service();
        QVERIFY(service);
        QVERIFY(!service->isWithoutMidiSystem());
        QVERIFY(service->isDevicePresent());
        mEmulator.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!service->isDevicePresent(), 5000);
        QVector<QString> inputs;
        service->inputPortNames(inputs);
        QVERIFY(!inputs.contains(PortName::kDevice));
    }

    void cleanupTestCase()
    {
        // The emulator may already be stopped by the test before. It goes before the server, the
        // reverse of the start order.
        mEmulator.stop();
        mJack.stop();
    }

private:
    // Members are destroyed in reverse order, so the emulator goes before the server, and the
    // folder with its map file goes last.
    QTemporaryDir mFiles;
    JackServer mJack;
    EmulatorProcess mEmulator;
};

QTEST_GUILESS_MAIN(RtMidiCommsTest)
#include "tst_rtmidicomms.moc"
