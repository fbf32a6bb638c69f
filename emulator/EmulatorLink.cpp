#include "emulator/EmulatorLink.h"

#include "emulator/DeviceEmulator.h"
#include "midi/PortName.h"
#include "midi/RtMidiComms.h"
#include "midi/SysExReceivePath.h"

EmulatorLink::EmulatorLink(DeviceEmulator& device, MIDISink sink)
    : MIDIComms(std::move(sink))
    , mDevice(device)
    , mPump([this](const MessagePump::Message& message) { deliver(message); })
{
}

// The input closes before the pump stops, so an answer still queued finds mInput closed and is
// dropped. The pump stops while the members that deliver() uses still exist.
EmulatorLink::~EmulatorLink()
{
    withdraw();
    closeInput();
    closeOutput();
    mPump.stop();
}

MIDICommsFactory::Maker EmulatorLink::maker(DeviceEmulator& device)
{
    return [&device](const MIDISink& sink) -> MIDIComms* { return new EmulatorLink(device, sink); };
}

QVector<QString> EmulatorLink::portNames() const
{
    QVector<QString> names{kThroughPort};
    if (mDevice.isPluggedIn())
        names.append(PortName::kDevice);
    return names;
}

// Port numbers are positions in the current list: with the device plugged in, 0 is the through
// port and 1 the device. A number kept from before an unplugging falls outside the list and gives
// Closed.
EmulatorLink::Port EmulatorLink::portAt(int number) const
{
    const QVector<QString> names = portNames();
    if (number < 0 || number >= names.size())
        return Closed;
    return names[number] == PortName::kDevice ? Device : Through;
}

void EmulatorLink::openInput(int port)
{
    closeInput();
    mInput = portAt(port);
}

void EmulatorLink::openOutput(int port)
{
    std::lock_guard<std::mutex> guard(mSendLock);
    mOutput = portAt(port);
}

void EmulatorLink::closeInput()
{
    // Closed first, then the wait: a delivery that starts after the wait sees the closed input.
    // The other way round, one could slip in between.
    mInput = Closed;
    // Wait out a delivery under way, as closing a real input does.
    mGate.waitOut();
}

void EmulatorLink::closeOutput()
{
    std::lock_guard<std::mutex> guard(mSendLock);
    mOutput = Closed;
}

void EmulatorLink::sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool)
{
    std::lock_guard<std::mutex> guard(mSendLock);
    if (mOutput != Device || !bytes || length == 0)
        return;
    for (DeviceEmulator::Message& answer : mDevice.receive(bytes, int(length))) {
        const std::chrono::milliseconds delay = mDevice.delayOf(answer);
        mPump.push(std::move(answer), delay);
    }
}

bool EmulatorLink::isInputOpen()
{
    return mInput != Closed;
}

bool EmulatorLink::isOutputOpen()
{
    return mOutput != Closed;
}

void EmulatorLink::inputPortNames(QVector<QString>& names)
{
    names = portNames();
}

void EmulatorLink::outputPortNames(QVector<QString>& names)
{
    names = portNames();
}

void EmulatorLink::openPortsByName(QString inputName, QString outputName)
{
    // A direction that is already open is left as it is, and a name that is not in the list opens
    // nothing.
    const QVector<QString> names = portNames();
    if (mInput == Closed && names.contains(inputName))
        openInput(int(names.indexOf(inputName)));
    if (mOutput == Closed && names.contains(outputName))
        openOutput(int(names.indexOf(outputName)));
}

bool EmulatorLink::isDevicePresent()
{
    return mDevice.isPluggedIn();
}

bool EmulatorLink::canPollDevice()
{
    return true;
}

void EmulatorLink::onSysExReceived(const std::uint8_t* bytes, std::uint32_t count)
{
    SysExReceivePath::handOver(sink(), bytes, count);
}

bool EmulatorLink::waitForDeliveries(int timeoutMs)
{
    return mPump.waitIdle(std::chrono::milliseconds(timeoutMs));
}

void EmulatorLink::deliver(const MessagePump::Message& message)
{
    DeliveryGate::Pass pass(mGate);

    // A device that was unplugged meanwhile sends nothing more.
    if (mInput != Device || !mDevice.isPluggedIn() || message.empty())
        return;
    if (message.size() > RtMidiComms::kLongestSysEx || message.back() != 0xF7) {
        SysExReceivePath::reportBroken();
        return;
    }
    onSysExReceived(message.data(), std::uint32_t(message.size()));
}
