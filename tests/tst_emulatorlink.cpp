// The in-process link to the emulated device: made by the factory, answered
// on a thread of its own through the same receive path as MIDI input.
#include "emulator/DeviceEmulator.h"
#include "emulator/EmulatorLink.h"
#include "midi/MIDICommsFactory.h"
#include "midi/PortName.h"
#include "support/LogCapture.h"
#include "support/RegisteredSink.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Upper limit for the polling waits; they end earlier once their condition holds.
const int kAnswerMs = 3000;

// Built as a device message, so the same value can be sent and then compared with what the device
// lists as received.
DeviceEmulator::Message command(std::uint8_t code)
{
    const SysEx::ShortCommand c = SysEx::shortCommand(code);
    return DeviceEmulator::Message(c.begin(), c.end());
}

void sendCommand(std::uint8_t code)
{
    const DeviceEmulator::Message message = command(code);
    MIDIComms::sendToDevice(message.data(), std::uint32_t(message.size()));
}

std::unique_ptr<MIDIComms> connectedService()
{
    std::unique_ptr<MIDIComms> service(MIDICommsFactory::create(RegisteredSink::make()));
    service->openPortsByName(PortName::kDevice, PortName::kDevice);
    return service;
}

// The shift adds 1 every 128 bytes, so the data does not repeat every 256: byte 0 is 0, byte 1024
// is 8. A page delivered twice or in the wrong place would not compare equal.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 11 + (i >> 7));
    return data;
}

} // namespace

class EmulatorLinkTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. The device has to exist before the maker, which is given a
    // reference to it.
    void init()
    {
        mDevice = std::make_unique<DeviceEmulator>();
        mPreviousMaker = MIDICommsFactory::setMaker(EmulatorLink::maker(*mDevice));
        mAcks = 0;
        // This slot counts acknowledgements on the link's thread and owns the body it is given.
        // Slots that tests add to the same signal must leave the body alone.
        connect(&mDecoder, &TransferInManager::sigOnSysExCommandAck, this,
                [this](TransferBuffer* body) {
                    ++mAcks;
                    delete body;
                },
                Qt::DirectConnection);
    }

    void cleanup()
    {
        // The decoder outlives the single test. Without this, the next init() would add a second
        // slot that deletes the same body again, and lambdas of finished tests would keep
        // references to their locals.
        mDecoder.disconnect(this);
        // The maker refers to the device, so it is replaced before the device is destroyed.
        MIDICommsFactory::setMaker(mPreviousMaker);
        mDevice.reset();
    }

    void listsTheDeviceBesideAThroughPort()
    {
        std::unique_ptr<MIDIComms> service(MIDICommsFactory::create(RegisteredSink::make()));
        QVERIFY(dynamic_cast<EmulatorLink*>(service.get()));
        QVector<QString> inputs, outputs;
        service->inputPortNames(inputs);
        service->outputPortNames(outputs);
        const QVector<QString> expected{EmulatorLink::kThroughPort, PortName::kDevice};
        QCOMPARE(inputs, expected);
        QCOMPARE(outputs, expected);
        QVERIFY(service->isDevicePresent());
        QVERIFY(service->canPollDevice());
        service->openPortsByName(PortName::kDevice, PortName::kDevice);
        QVERIFY(service->isInputOpen());
        QVERIFY(service->isOutputOpen());
    }

    void handshakeOnTheLinksOwnThread()
    {
        LogCapture log;
        // Unseen keeps a slot that has not run apart from one that ran on the main thread.
        enum { Unseen, MainThread, OtherThread };
        std::atomic<int> decodedOn{Unseen};
        // Runs in addition to the slot from init(), which frees the body; this one only notes the
        // thread.
        connect(&mDecoder, &TransferInManager::sigOnSysExCommandAck, this,
                [&] { decodedOn = QThread::currentThread() == thread() ? MainThread : OtherThread; },
                Qt::DirectConnection);
        auto service = connectedService();
        sendCommand(CMD_CONNECT);
        QVERIFY(log.waitFor("Received : ACK id : 0x21", kAnswerMs));
        // The answer is 13 bytes long, f0 to f7, and carries the code 21 of the connect command.
        // The receive path logs the length, then the bytes, then the decoded answer.
        QCOMPARE(log.lines().mid(0, 3), (QStringList{" << receive  13", "f0 00 40 70 01 03 00 21 00 00 00 00 f7 ",
                                                      "Received : ACK id : 0x21"}));
        // Polled, because the wait above is for the log line and not for the slot.
        QTRY_COMPARE_WITH_TIMEOUT(decodedOn.load(), int(OtherThread), kAnswerMs);
        QCOMPARE(mDevice->received(), std::vector<DeviceEmulator::Message>{command(CMD_CONNECT)});
    }

    // What arrives goes to the sink the service was made with, and to no
    // decoder it would look up: the one registered here hears nothing.
    void whatArrivesGoesToTheSinkGiven()
    {
        std::mutex lock;
        std::vector<DeviceEmulator::Message> heard;
        MIDISink sink;
        sink.received = [&](const std::uint8_t* bytes, std::uint32_t length) {
            std::lock_guard<std::mutex> guard(lock);
            heard.emplace_back(bytes, bytes + length);
        };
        std::unique_ptr<MIDIComms> service(MIDICommsFactory::create(sink));
        service->openPortsByName(PortName::kDevice, PortName::kDevice);
        sendCommand(CMD_CONNECT);
        QVERIFY(static_cast<EmulatorLink*>(service.get())->waitForDeliveries(kAnswerMs));
        service.reset();
        const QByteArray connected = QByteArray::fromHex("f00040700103002100000000f7");
        QCOMPARE(heard, (std::vector<DeviceEmulator::Message>{{connected.begin(), connected.end()}}));
        QCOMPARE(mAcks.load(), 0);
    }

    // The decoder answers every page from the link's thread; the device sends
    // the next one; the image arrives whole.
    void downloadThroughTheDecoder()
    {
        mDevice->setTempoMapImage(pattern(3000));
        // Written by the slot on the link's thread. The test reads it only after
        // waitForDeliveries, when that thread has nothing left to deliver.
        TempoMapImage image;
        connect(&mDecoder, &TransferInManager::sigTempoMapReceived, this,
                [&](TempoMapImage received) { image = received; }, Qt::DirectConnection);
        auto service = connectedService();
        sendCommand(CMD_REQUEST_TEMPOMAP);
        // Idle only once the whole exchange is over: each answer is sent
        // while the page before it is being delivered.
        QVERIFY(static_cast<EmulatorLink*>(service.get())->waitForDeliveries(kAnswerMs));
        QVERIFY(image);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(image->data()), image->size()), pattern(3000));

        QList<int> answers;
        // The device also lists the request that started the download; only the acknowledgements
        // sent by the decoder are of interest.
        for (const DeviceEmulator::Message& message : mDevice->received())
            if (message[SysEx::kTypeOffset] == MSG_ACK)
                answers << message[SysEx::kCodeOffset];
        // Two pages are answered with a request for the next one, the third with the completion.
        QCOMPARE(answers, (QList<int>{CMD_REQUEST_NEXT_PAGE, CMD_REQUEST_NEXT_PAGE, CMD_FIRMWARE_TRANSFER_COMPLETE}));
    }

    void unpluggingAndPluggingIn()
    {
        auto service = connectedService();
        // Unplugged while the service is open: the service stays, but the device's port goes from
        // its lists.
        mDevice->setPluggedIn(false);
        QVERIFY(!service->isDevicePresent());
        QVector<QString> inputs;
        service->inputPortNames(inputs);
        QCOMPARE(inputs, QVector<QString>{EmulatorLink::kThroughPort});
        sendCommand(CMD_CONNECT);
        // Waits for the link to be idle, so the zero below is not merely a count taken too early.
        QVERIFY(static_cast<EmulatorLink*>(service.get())->waitForDeliveries(kAnswerMs));
        QCOMPARE(mAcks.load(), 0);
        QVERIFY(mDevice->received().empty());

        // The poll's tear-down and re-creation.
        service.reset();
        mDevice->setPluggedIn(true);
        service = connectedService();
        QVERIFY(service->isDevicePresent());
        sendCommand(CMD_CONNECT);
        QTRY_COMPARE_WITH_TIMEOUT(mAcks.load(), 1, kAnswerMs);
    }

    void deviceStateOutlivesTheService()
    {
        mDevice->setTempoMapImage(pattern(500));
        // The returned service is a temporary and is destroyed at the end of this statement, so
        // the next command finds none.
        connectedService();
        sendCommand(CMD_CLEAR_TEMPOMAPS); // nobody registered: nothing sent
        QCOMPARE(mDevice->tempoMapImage(), pattern(500));
        {
            auto service = connectedService();
            sendCommand(CMD_CLEAR_TEMPOMAPS);
        }
        QCOMPARE(mDevice->tempoMapImage(), DeviceEmulator::blankTempoMap());
        // Only the second command arrived, which confirms that the first one was not sent late.
        QCOMPARE(mDevice->received().size(), std::size_t(1));
    }

    void throughPortLeadsNowhere()
    {
        std::unique_ptr<MIDIComms> service(MIDICommsFactory::create(RegisteredSink::make()));
        service->openPortsByName(EmulatorLink::kThroughPort, EmulatorLink::kThroughPort);
        QVERIFY(service->isOutputOpen());
        sendCommand(CMD_CONNECT);
        QVERIFY(static_cast<EmulatorLink*>(service.get())->waitForDeliveries(kAnswerMs));
        QVERIFY(mDevice->received().empty());
        QCOMPARE(mAcks.load(), 0);
    }

    void latencyDelaysEveryAnswer()
    {
        DeviceEmulatorOptions options;
        options.latencyMs = 250;
        mDevice->setOptions(options);
        auto service = connectedService();
        QElapsedTimer clock;
        clock.start();
        sendCommand(CMD_CONNECT);
        // Sent without waiting for the first answer, so two answers are pending at the same time.
        sendCommand(CMD_REQUEST_BOOTMODE);
        QTRY_COMPARE_WITH_TIMEOUT(mAcks.load(), 2, kAnswerMs);
        // Read when both answers are in, so this is a lower bound for the later of the two.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    }

    void burstArrivesAsOnRealMidi()
    {
        DeviceEmulatorOptions options;
        options.foreignBurst = true;
        mDevice->setOptions(options);
        LogCapture log;
        auto service = connectedService();
        sendCommand(CMD_CONNECT);
        // The reply to the connect command follows the burst, so the counts below are final once
        // it is logged.
        QVERIFY(log.waitFor("Received : ACK id : 0x21", kAnswerMs));
        // The one longer than an input buffer is broken; another device's
        // answer is not ours; an unknown code is decoded and left to its receiver.
        QCOMPARE(log.count("SYSEX ERROR!!!"), 1);
        QCOMPARE(log.count("Received : ACK id : 0x21"), 1);
        QCOMPARE(log.count("Received : ACK id : 0x7E"), 1);
        // The reply to the connect command logs such a line too, so equal numbers mean that one
        // message of the burst logs none.
        QCOMPARE(log.startingWith(" << receive ").size(), int(DeviceEmulator::foreignBurst().size()));
    }

    void nothingArrivesAfterTheServiceIsGone()
    {
        DeviceEmulatorOptions options;
        options.latencyMs = 50;
        mDevice->setOptions(options);
        LogCapture log;
        {
            // The service is destroyed at the end of the block, while the answer is still held
            // back by the 50 ms latency.
            auto service = connectedService();
            sendCommand(CMD_CONNECT);
        }
        // Four times the latency, so an answer that outlived the service would have shown up by
        // now.
        QTest::qWait(200);
        QVERIFY(log.startingWith(" << receive ").isEmpty());
        // The command itself did reach the device; it is only the answer that was dropped.
        QCOMPARE(mDevice->received().size(), std::size_t(1));
    }

private:
    // Owned by the test and not by the services, so it can outlive them and keep its state.
    std::unique_ptr<DeviceEmulator> mDevice;
    // What setMaker returned in init(), put back in cleanup().
    MIDICommsFactory::Maker mPreviousMaker;
    TransferInManager mDecoder;
    // Atomic because it is raised on the link's thread and read on the main thread.
    std::atomic<int> mAcks{0};
};

// The link has its own thread, but QTest::qWait and the QTRY macros use the application object
// that this main() creates.
QTEST_GUILESS_MAIN(EmulatorLinkTest)
#include "tst_emulatorlink.moc"
