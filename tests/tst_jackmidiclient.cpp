// The JACK clients of ours: the port numbers of the lists open those ports,
// the service's own ports are no device, what is sent arrives whole and in
// order however much goes at once, and a peer or server that goes away makes
// sends fail instead of vanishing, an output tells when what it sent went
// out, an input's answerer answers in the cycle of the question, and the
// service's first connection starts from the client opened last.
#include "midi/CLongMsg.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"
#include "midi/backends/jack/JackMidiClient.h"
#include "midi/RtMidiComms.h"
#include "support/JackClients.h"
#include "midi/PortName.h"
#include "support/EmulatorProcess.h"
#include "support/JackServer.h"

#include <QByteArray>
#include <QSet>
#include <QTest>

#include <jack/jack.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

template <typename Device>
std::vector<std::string> namesOf(Device& device)
{
    std::vector<std::string> names;
    for (unsigned int port = 0; port < device.portCount(); ++port)
        names.push_back(device.portName(port));
    return names;
}

int indexOf(const std::vector<std::string>& names, const std::string& suffix)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].size() >= suffix.size() && names[i].compare(names[i].size() - suffix.size(), suffix.size(), suffix) == 0)
            return int(i);
    return -1;
}

void send(CMIDIOutDevice& out, const QByteArray& bytes)
{
    CLongMsg message;
    message.setMsg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::uint32_t(bytes.size()));
    out.sendMsg(message);
}

// An input that records the System Exclusive messages it hears.
class Listener : private CMIDIReceiver
{
public:
    explicit Listener(CMIDIInDevice& device)
        : mDevice(device)
    {
        mDevice.setReceiver(this, kLongest);
        mDevice.startRecording();
    }
    std::vector<QByteArray> heard() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHeard;
    }

private:
    void receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override
    {
        {
            std::lock_guard<std::mutex> guard(mLock);
            mHeard.emplace_back(reinterpret_cast<const char*>(buffer), int(bytesRecorded));
        }
    }
    void sysExError(const std::uint8_t*, std::uint32_t) override {}

    static constexpr std::uint32_t kLongest = 512;
    CMIDIInDevice& mDevice;
    mutable std::mutex mLock;
    std::vector<QByteArray> mHeard;
};

// Whether a message sent on `out` arrives at `ear`. Sent again until it does:
// JACK may lose what goes out before a new connection has settled.
// Whether one message sent on `out` arrives at `ear`. An output holds what
// it sends until its connection has taken effect, so once is enough.
bool reaches(CMIDIOutDevice& out, const Listener& ear)
{
    const QByteArray hello = QByteArray::fromHex("f07d0102f7");
    send(out, hello);
    return QTest::qWaitFor([&] { return !ear.heard().empty(); }, 5000) && ear.heard().front() == hello;
}

// Answers every message with the same bytes, in the cycle.
class EchoInCycle : public CycleAnswerer
{
public:
    void heard(const std::uint8_t* bytes, std::size_t length, Reply& reply) override { reply.send(bytes, length); }
};

// A client that answers every message with the same bytes (from the input's
// reader, or in the cycle), and a client asking it: the asker's output and
// input, and the cycle of the asker's that first read each answer (by the
// question's byte).
struct EchoAndAsker
{
    explicit EchoAndAsker(bool inCycle = false)
    {
        if (inCycle)
            echoIn->answerInCycle(&echoInCycle, echoOut.get());
        answersFromReader = !inCycle;
    }
    std::atomic<bool> answersFromReader{true};
    EchoInCycle echoInCycle;
    std::shared_ptr<JackMidiClient> echo = JackMidiClient::open("qvn-test-echo");
    std::unique_ptr<JackMidiClient::Output> echoOut = echo->openOutput("out", std::string());
    std::unique_ptr<JackMidiClient::Input> echoIn = echo->openInput(
        "in", std::string(), [this](const std::uint8_t* bytes, std::size_t length, std::uint64_t) {
            if (answersFromReader)
                echoOut->send(bytes, length);
        });
    std::shared_ptr<JackMidiClient> asker = JackMidiClient::open("qvn-test-asker");
    std::unique_ptr<JackMidiClient::Output> out = asker->openOutput("out", "qvn-test-echo:in");
    std::unique_ptr<JackMidiClient::Input> in = asker->openInput(
        "in", "qvn-test-echo:out", [this](const std::uint8_t* bytes, std::size_t length, std::uint64_t cycle) {
            std::lock_guard<std::mutex> guard(lock);
            if (length > 2)
                answers.emplace(bytes[2], cycle); // a repeat keeps the first
        });
    std::mutex lock;
    std::map<std::uint8_t, std::uint64_t> answers;

    // Sends question `i` (below 128) and waits for its answer: its number
    // and the answer's cycle, or 0 when none came (an asynchronous server
    // may lose either).
    std::pair<std::uint64_t, std::uint64_t> ask(int i)
    {
        const std::uint8_t question[] = {0xF0, 0x7D, std::uint8_t(i), 0xF7};
        const std::uint64_t number = out->send(question, sizeof question);
        if (!QTest::qWaitFor([&] { return answerTo(i) != 0; }, 2000))
            return {number, 0};
        return {number, answerTo(i)};
    }
    std::uint64_t answerTo(int i)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = answers.find(std::uint8_t(i));
        return found == answers.end() ? 0 : found->second;
    }
};

// A device of two ports on one client, as the emulator has them.
struct TwoPortDevice
{
    explicit TwoPortDevice(const std::string& name)
        : out(name, MIDIBackend::JackClient::Shared)
        , in(name, MIDIBackend::JackClient::Shared)
    {
        out.openVirtual("out");
        in.openVirtual("in");
    }
    CMIDIOutDevice out;
    CMIDIInDevice in;
};

// A client that records every connection made on the server, in order, as
// "source > destination".
class ConnectionWatch
{
public:
    ConnectionWatch()
        : mClient(jack_client_open("qvn-test-watch", JackNoStartServer, nullptr))
    {
        if (!mClient)
            return;
        jack_set_port_connect_callback(mClient, &ConnectionWatch::connected, this);
        jack_activate(mClient);
    }
    ~ConnectionWatch()
    {
        if (mClient)
            jack_client_close(mClient);
    }
    bool isOpen() const { return mClient != nullptr; }
    std::vector<std::string> made() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mMade;
    }

private:
    static void connected(jack_port_id_t a, jack_port_id_t b, int connect, void* self)
    {
        auto* watch = static_cast<ConnectionWatch*>(self);
        jack_port_t* source = jack_port_by_id(watch->mClient, a);
        jack_port_t* destination = jack_port_by_id(watch->mClient, b);
        if (!connect || !source || !destination)
            return;
        std::lock_guard<std::mutex> guard(watch->mLock);
        watch->mMade.push_back(std::string(jack_port_name(source)) + " > " + jack_port_name(destination));
    }

    jack_client_t* mClient;
    mutable std::mutex mLock;
    std::vector<std::string> mMade;
};

} // namespace

class JackMidiClientTest : public QObject
{
    Q_OBJECT

    JackServer mJack;
    // Opened before the service's client, which every service of this
    // process then shares.
    std::unique_ptr<TwoPortDevice> mEarlyDevice;

private slots:
    void initTestCase()
    {
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        mEarlyDevice.reset(new TwoPortDevice("qvn-test-early"));
    }
    void cleanupTestCase()
    {
        mEarlyDevice.reset();
        mJack.stop();
    }

    void listedNumbersOpenThosePorts()
    {
        using MIDIBackend::JackClient;
        // Ports of another client of this process.
        CMIDIOutDevice ownOut("qvn-test-own");
        ownOut.openVirtual("own out");
        CMIDIInDevice ownIn("qvn-test-own");
        ownIn.openVirtual("own in");

        CMIDIInDevice listedIn("qvn-test-listed", JackClient::Shared);
        CMIDIOutDevice listedOut("qvn-test-listed", JackClient::Shared);
        QCOMPARE(listedIn.api(), RtMidi::UNIX_JACK);
        const std::vector<std::string> inputs = namesOf(listedIn);
        const std::vector<std::string> outputs = namesOf(listedOut);
        QCOMPARE(listedIn.portName(unsigned(inputs.size())), std::string());

        Listener ownEar(ownIn);
        const int toOwnIn = indexOf(outputs, ":own in");
        QVERIFY(toOwnIn >= 0);
        listedOut.open(unsigned(toOwnIn));
        QVERIFY(listedOut.isOpen());
        QVERIFY(reaches(listedOut, ownEar));

        const int fromOwnOut = indexOf(inputs, ":own out");
        QVERIFY(fromOwnOut >= 0);
        listedIn.open(unsigned(fromOwnOut));
        QVERIFY(listedIn.isOpen());
        Listener listedEar(listedIn); // after opening, which stops recording
        QVERIFY(reaches(ownOut, listedEar));

        // A client's own ports are not in its lists.
        QCOMPARE(indexOf(namesOf(listedIn), ":Quavrint Sync Out"), -1);
        QCOMPARE(indexOf(namesOf(listedOut), ":Quavrint Sync In"), -1);

        // A number beyond the list opens nothing, and closes what was open.
        QVERIFY_THROWS_EXCEPTION(MIDIDeviceError, listedOut.open(unsigned(outputs.size()) + 5));
        QVERIFY(!listedOut.isOpen());
    }

    void theServiceListsNoPortOfItsOwn()
    {
        CMIDIOutDevice deviceOut("QuavrintSYNC", MIDIBackend::JackClient::Shared);
        deviceOut.openVirtual("QuavrintSYNC out");
        CMIDIInDevice deviceIn("QuavrintSYNC", MIDIBackend::JackClient::Shared);
        deviceIn.openVirtual("QuavrintSYNC in");
        std::unique_ptr<RtMidiComms> comms = JackClients::connectedService();
        QVERIFY(comms);
        QVector<QString> inputs;
        QVector<QString> outputs;
        comms->inputPortNames(inputs);
        comms->outputPortNames(outputs);
        for (const QString& name : inputs + outputs)
            QVERIFY2(!name.startsWith(QLatin1String(RtMidiComms::kClientName)), qPrintable(name));
        QVERIFY(inputs.contains(QStringLiteral("QuavrintSYNC out")));
    }

    void aBurstArrivesWholeAndInOrder()
    {
        // Far more than one cycle's port buffer takes, sent back to back.
        CMIDIInDevice in("qvn-test-burst-in");
        in.openVirtual("in");
        Listener ear(in);
        CMIDIOutDevice out("qvn-test-burst-out", MIDIBackend::JackClient::Shared);
        const int port = indexOf(namesOf(out), "qvn-test-burst-in:in");
        QVERIFY(port >= 0);
        out.open(unsigned(port));
        const int count = 3000;
        for (int i = 0; i < count; ++i) {
            QByteArray message(300, char(i % 100));
            message[0] = char(0xF0);
            message[1] = char(i & 0x7F);
            message[2] = char((i >> 7) & 0x7F);
            message[299] = char(0xF7);
            send(out, message);
        }
        const auto indexOfMessage = [](const QByteArray& m) { return int(m[1]) | (int(m[2]) << 7); };
        if (mJack.isSynchronous()) {
            QVERIFY(QTest::qWaitFor([&] { return int(ear.heard().size()) >= count; }, 20000));
            const std::vector<QByteArray> heard = ear.heard();
            QCOMPARE(int(heard.size()), count);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(heard[std::size_t(i)].size(), 300);
                QCOMPARE(indexOfMessage(heard[std::size_t(i)]), i);
            }
            return;
        }
        // An asynchronous server loses the cycles of a late client, or hands
        // the cycle before over again: what arrives is still whole, and what
        // arrives first arrives in order.
        std::size_t before = 0;
        do {
            before = ear.heard().size();
            QTest::qWait(2000);
        } while (ear.heard().size() != before && int(before) < 2 * count);
        int last = -1;
        QSet<int> seen;
        for (const QByteArray& message : ear.heard()) {
            QCOMPARE(message.size(), 300);
            const int index = indexOfMessage(message);
            QCOMPARE(message[150], char(index % 100));
            if (seen.contains(index))
                continue;
            seen.insert(index);
            QVERIFY2(index > last, qPrintable(QStringLiteral("%1 after %2").arg(index).arg(last)));
            last = index;
        }
        QVERIFY2(seen.size() >= count * 9 / 10, qPrintable(QString::number(seen.size())));
    }

    void aPeerThatWentMakesSendsFail()
    {
        CMIDIOutDevice out("qvn-test-peer-out", MIDIBackend::JackClient::Shared);
        int port = -1;
        {
            CMIDIInDevice peer("qvn-test-peer");
            peer.openVirtual("in");
            Listener ear(peer);
            port = indexOf(namesOf(out), "qvn-test-peer:in");
            QVERIFY(port >= 0);
            out.open(unsigned(port));
            QVERIFY(reaches(out, ear));
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                try {
                    send(out, QByteArray::fromHex("f07d0102f7"));
                    return false;
                } catch (const MIDIDeviceError& e) {
                    return QByteArray(e.what()).contains("connected to nothing");
                }
            },
            5000));
    }

    // What arrived no later than the cycle that carried a message out is no
    // answer to it: the one before it is told apart from its own.
    void anOutputTellsWhenEachMessageWentOut()
    {
        EchoAndAsker talk;
        std::uint64_t previousAnswer = 0;
        int answered = 0;
        for (int i = 0; i < 20; ++i) {
            const auto [number, answer] = talk.ask(i);
            QCOMPARE(number, std::uint64_t(i + 1));
            QVERIFY(!talk.out->wentOutBefore(number, previousAnswer));
            if (answer == 0)
                continue;
            ++answered;
            QVERIFY(talk.out->wentOutBefore(number, answer));
            previousAnswer = answer;
        }
        QVERIFY2(answered >= 15, qPrintable(QString::number(answered)));
        // What a port without a connection holds has not gone out at all.
        std::unique_ptr<JackMidiClient::Output> unconnected = talk.asker->openOutput("spare", std::string());
        const std::uint8_t message[] = {0xF0, 0x7D, 0x01, 0xF7};
        const std::uint64_t held = unconnected->send(message, sizeof message);
        QTest::qWait(100);
        QVERIFY(!unconnected->wentOutBefore(held, ~std::uint64_t(0)));
    }

    // Two clients that send to each other form a loop, one connection of
    // which is read a cycle late: so an answer leaves at the soonest in the
    // cycle after its question, and that when it is given in the cycle that
    // brought the question. From the answerer's reader it is a cycle later
    // while the server keeps its pace; on a busy machine whose cycles come
    // late the reader can be as quick, so only the in-cycle answer's pace is
    // a promise.
    void anAnswererAnswersInTheCycleOfTheQuestion_data()
    {
        QTest::addColumn<bool>("inCycle");
        QTest::newRow("in the cycle") << true;
        QTest::newRow("from the reader") << false;
    }
    void anAnswererAnswersInTheCycleOfTheQuestion()
    {
        QFETCH(bool, inCycle);
        EchoAndAsker talk(inCycle);
        int answered = 0;
        int soonest = 0;
        for (int i = 0; i < 20; ++i) {
            const auto [number, answer] = talk.ask(i);
            if (answer == 0)
                continue;
            ++answered;
            QVERIFY(talk.out->wentOutBefore(number, answer));
            if (!talk.out->wentOutBefore(number, answer - 1))
                ++soonest;
        }
        QVERIFY2(answered >= 15, qPrintable(QString::number(answered)));
        // An asynchronous server may run a late client's cycle later.
        if (inCycle)
            QVERIFY2(soonest >= answered - 2, qPrintable(QStringLiteral("%1 of %2").arg(soonest).arg(answered)));
    }

    // The utility and the device each send to the other: the server wakes
    // one of them by the other's end of cycle, through the connection made
    // first, and that one must start from the client opened last (whose view
    // of the other is sure). So the service connects its output first to a
    // device that was there before its client, its input first otherwise.
    void theFirstConnectionStartsFromTheClientOpenedLast_data()
    {
        QTest::addColumn<bool>("deviceFirst");
        QTest::addColumn<QString>("first");
        QTest::newRow("device opened before the service")
            << true << "Quavrint Sync:Quavrint Sync Out > qvn-test-early:in";
        QTest::newRow("device opened after the service")
            << false << "qvn-test-late:out > Quavrint Sync:Quavrint Sync In";
    }
    void theFirstConnectionStartsFromTheClientOpenedLast()
    {
        QFETCH(bool, deviceFirst);
        QFETCH(QString, first);
        std::unique_ptr<RtMidiComms> comms = JackClients::service();
        QVERIFY(comms);
        std::unique_ptr<TwoPortDevice> late;
        if (!deviceFirst)
            late.reset(new TwoPortDevice("qvn-test-late"));
        const QString device = QString::fromLatin1(deviceFirst ? "qvn-test-early" : "qvn-test-late");
        ConnectionWatch watch;
        QVERIFY(watch.isOpen());
        comms->openPortsByName(device, device);
        QVERIFY(comms->isInputOpen() && comms->isOutputOpen());
        QVERIFY(QTest::qWaitFor([&] { return watch.made().size() >= 2; }, 5000));
        QCOMPARE(QString::fromStdString(watch.made().front()), first);
    }

    // Last: stops the server.
    void aServerThatWentMakesSendsFail()
    {
        CMIDIInDevice in("qvn-test-gone-in");
        in.openVirtual("in");
        CMIDIOutDevice out("qvn-test-gone-out", MIDIBackend::JackClient::Shared);
        const int port = indexOf(namesOf(out), "qvn-test-gone-in:in");
        QVERIFY(port >= 0);
        out.open(unsigned(port));
        QVERIFY(out.isAlive());
        mJack.stop();
        QVERIFY(QTest::qWaitFor([&] { return !out.isAlive(); }, 10000));
        QCOMPARE(out.portCount(), 0u);
        try {
            send(out, QByteArray::fromHex("f07d0102f7"));
            QFAIL("a send to a server that went away raised nothing");
        } catch (const MIDIDeviceError& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("the MIDI system went away"));
        }
    }
};

QTEST_GUILESS_MAIN(JackMidiClientTest)
#include "tst_jackmidiclient.moc"
