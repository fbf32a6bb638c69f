// The hand-over of the port service: senders on other threads (the transfer
// worker, the MIDI input thread) racing with the connection poll, which
// destroys and re-creates the service through the factory. A send either
// reaches a complete, live service or none; it never touches one that is
// still being made or already destroyed. Plain std::thread and std::mutex,
// so ThreadSanitizer sees every synchronisation (build with -DQVN_TSAN=ON).
#include "midi/MIDIComms.h"
#include "midi/MIDICommsFactory.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A service whose send writes into storage it makes in its constructor and
// frees in its destructor, so that a send into a service under construction
// or destroyed touches memory it must not.
class StorageComms : public MIDIComms
{
public:
    explicit StorageComms(std::atomic<long>& delivered)
        : mDelivered(delivered)
        , mLastMessage(std::make_unique<std::vector<std::uint8_t>>())
    {
    }

    ~StorageComms() override
    {
        withdraw();
        mDelivered += mSent;
        mLastMessage.reset();
    }

    void sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool) override
    {
        mLastMessage->assign(bytes, bytes + length);
        ++mSent;
    }

private:
    std::atomic<long>& mDelivered;
    long mSent = 0;
    std::unique_ptr<std::vector<std::uint8_t>> mLastMessage;
};

} // namespace

class SendHandOverTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsRacingWithThePoll()
    {
        const std::uint8_t message[13] = {0xF0, 0x00, 0x40, 0x70, 0x01, 0x02, 0x00, 0x20, 0, 0, 0, 0, 0xF7};
        std::atomic<bool> stop{false};
        std::atomic<long> attempts{0};
        std::atomic<long> delivered{0};

        std::vector<std::thread> senders;
        for (int i = 0; i < 3; ++i)
            senders.emplace_back([&] {
                while (!stop) {
                    MIDIComms::sendToDevice(message, sizeof message);
                    ++attempts;
                }
            });

        const MIDICommsFactory::Maker previous =
            MIDICommsFactory::setMaker([&](const MIDISink&) { return new StorageComms(delivered); });
        for (int round = 0; round < 5000; ++round) {
            MIDIComms* service = MIDICommsFactory::create(MIDISink());
            std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 10));
            delete service;
            QCOMPARE(MIDIComms::instance(), nullptr);
        }
        MIDICommsFactory::setMaker(previous);
        stop = true;
        for (std::thread& sender : senders)
            sender.join();

        QVERIFY(delivered > 0); // the race was run, not avoided
        QVERIFY(delivered <= attempts);
    }

    void noServiceMeansNoSend()
    {
        QCOMPARE(MIDIComms::instance(), nullptr);
        const std::uint8_t message[1] = {0xF0};
        MIDIComms::sendToDevice(message, 1); // nothing registered: nothing happens
        std::atomic<long> delivered{0};
        {
            StorageComms service(delivered);
            MIDIComms::sendToDevice(message, 1);
        }
        QCOMPARE(delivered.load(), 1L);
    }
};

QTEST_APPLESS_MAIN(SendHandOverTest)
#include "tst_sendhandover.moc"
