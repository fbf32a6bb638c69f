#include "emulator/EmulatorPorts.h"

#include "common/Log.h"
#include "emulator/DeviceEmulator.h"
#include "midi/CLongMsg.h"
#include "midi/MIDIBackend.h"
#include "midi/PortName.h"

#include <chrono>

EmulatorPorts::EmulatorPorts(DeviceEmulator& device, bool verbose)
    : mDevice(device)
    , mVerbose(verbose)
    , mOut(PortName::kDevice.toStdString(), MIDIBackend::JackClient::Shared)
    , mIn(PortName::kDevice.toStdString(), MIDIBackend::JackClient::Shared)
    , mPump([this](const MessagePump::Message& message) { send(message); })
{
}

EmulatorPorts::~EmulatorPorts()
{
    mIn.close();
    mPump.stop();
    mOut.close();
}

void EmulatorPorts::open()
{
    const std::string name = PortName::kDevice.toStdString();
    if (mIn.api() == RtMidi::UNIX_JACK) {
        // One client for both (see JackMidiClient), so the two ports need
        // names of their own; the client's name marks them as the device's.
        mOut.openVirtual(name + " out");
        mIn.openVirtual(name + " in");
    } else {
        mOut.openVirtual(name);
        mIn.openVirtual(name);
    }
    mIn.setReceiver(this, kLongestSysEx);
    mIn.startRecording();
}

QString EmulatorPorts::clientName() const
{
    const std::string given = mOut.clientName();
    return given.empty() ? PortName::kDevice : QString::fromStdString(given);
}

void EmulatorPorts::receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    if (mVerbose)
        QVN_LOG << "<<" << Log::hexLine(buffer, int(bytesRecorded));
    std::vector<DeviceEmulator::Message> answers = mDevice.receive(buffer, int(bytesRecorded));
    for (DeviceEmulator::Message& answer : answers) {
        const std::chrono::milliseconds delay = mDevice.delayOf(answer);
        mPump.push(std::move(answer), delay);
    }
}

void EmulatorPorts::sysExError(const std::uint8_t*, std::uint32_t bytesRecorded)
{
    QVN_LOG << "emulator: broken System Exclusive message of" << bytesRecorded << "bytes ignored";
}

void EmulatorPorts::send(const MessagePump::Message& message)
{
    if (mVerbose)
        QVN_LOG << ">>" << Log::hexLine(message.data(), int(message.size()));
    CLongMsg out;
    out.setMsg(message.data(), std::uint32_t(message.size()));
    try {
        mOut.sendMsg(out);
    } catch (const std::exception& e) {
        QVN_LOG << "emulator: sending failed:" << e.what();
    }
}
