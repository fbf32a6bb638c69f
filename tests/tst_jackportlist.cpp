// The port service on JACK lists the ports through the shared JackPortList
// and makes its RtMidi objects only when a port opens: its lists must number
// the ports exactly as RtMidi does, since RtMidi opens them by that number.
#include "midi/CLongMsg.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"
#include "midi/JackPortList.h"
#include "midi/PortName.h"
#include "support/EmulatorProcess.h"
#include "support/JackServer.h"

#include <QByteArray>
#include <QTest>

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

// An input that records the System Exclusive messages it hears.
class Listener : private CMIDIReceiver
{
public:
    explicit Listener(CMIDIInDevice& device)
        : mDevice(device)
    {
        mDevice.addSysExBuffer(mBuffer, sizeof mBuffer);
        mDevice.setReceiver(this);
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
        mDevice.addSysExBuffer(mBuffer, sizeof mBuffer);
    }
    void sysExError(const std::uint8_t*, std::uint32_t) override { mDevice.addSysExBuffer(mBuffer, sizeof mBuffer); }

    CMIDIInDevice& mDevice;
    std::uint8_t mBuffer[64];
    mutable std::mutex mLock;
    std::vector<QByteArray> mHeard;
};

// Whether a message sent on `out` arrives at `ear`. Sent again until it does:
// JACK may lose what goes out before a new connection has settled.
bool reaches(CMIDIOutDevice& out, const Listener& ear)
{
    const QByteArray hello = QByteArray::fromHex("f07d0102f7");
    CLongMsg message;
    message.setMsg(reinterpret_cast<const std::uint8_t*>(hello.constData()), std::uint32_t(hello.size()));
    return QTest::qWaitFor(
               [&] {
                   out.sendMsg(message);
                   return !ear.heard().empty();
               },
               5000)
        && ear.heard().front() == hello;
}

} // namespace

class JackPortListTest : public QObject
{
    Q_OBJECT

    JackServer mJack;
    EmulatorProcess mEmulator;

private slots:
    void initTestCase()
    {
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        QVERIFY2(mEmulator.start(), qPrintable(mEmulator.output()));
    }
    void cleanupTestCase()
    {
        mEmulator.stop();
        mJack.stop();
    }

    void numbersPortsAsRtMidiDoes()
    {
        using MIDIBackend::JackClient;
        // Ports of our own in both lists, besides the device's.
        CMIDIOutDevice ownOut("qvn-test-own");
        ownOut.openVirtual("own out");
        CMIDIInDevice ownIn("qvn-test-own");
        ownIn.openVirtual("own in");

        CMIDIInDevice rtIn("qvn-test-rtmidi", JackClient::AtOnce);
        CMIDIOutDevice rtOut("qvn-test-rtmidi", JackClient::AtOnce);
        CMIDIInDevice listedIn("qvn-test-listed", JackClient::WhenPortOpens);
        CMIDIOutDevice listedOut("qvn-test-listed", JackClient::WhenPortOpens);
        QCOMPARE(listedIn.api(), RtMidi::UNIX_JACK);
        QCOMPARE(listedOut.api(), RtMidi::UNIX_JACK);
        const std::vector<std::string> inputs = namesOf(listedIn);
        QVERIFY(inputs.size() >= 2);
        QVERIFY(inputs == namesOf(rtIn));
        const std::vector<std::string> outputs = namesOf(listedOut);
        QVERIFY(outputs.size() >= 2);
        QVERIFY(outputs == namesOf(rtOut));
        QCOMPARE(listedIn.portName(unsigned(inputs.size())), std::string());

        // A listed number opens that very port: what goes out on our output
        // opened by number arrives at our own input, and the other way round.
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

        // A number beyond the list opens nothing, and closes what was open.
        QVERIFY_THROWS_EXCEPTION(MIDIDeviceError, listedOut.open(unsigned(outputs.size()) + 5));
        QVERIFY(!listedOut.isOpen());
    }

    void oneClientServesEveryDevice()
    {
        const std::shared_ptr<JackPortList> first = JackPortList::acquire();
        QVERIFY(first);
        QVERIFY(first->isAlive());
        QCOMPARE(JackPortList::acquire(), first);
        // Kept while no device uses it.
        const JackPortList* kept = first.get();
        {
            CMIDIInDevice device("qvn-test-listed", MIDIBackend::JackClient::WhenPortOpens);
        }
        QCOMPARE(JackPortList::acquire().get(), kept);
    }
};

QTEST_GUILESS_MAIN(JackPortListTest)
#include "tst_jackportlist.moc"
