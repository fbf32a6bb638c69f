#include "midi/CMIDIInDevice.h"

#include "common/Log.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"
#include "midi/MIDIDeviceError.h"

#include <algorithm>

CMIDIInDevice::CMIDIInDevice(const std::string& clientName, MIDIBackend::JackClient when)
    : mInput([this](const MessagePump::Message& message) { deliver(message); })
    , mPort(clientName, PortBackEnd::Direction::Input, when,
            [this](const std::uint8_t* bytes, std::size_t length, std::uint64_t stamp) {
                onArrival(bytes, length, stamp);
            })
{
}

CMIDIInDevice::~CMIDIInDevice()
{
    close();
}

void CMIDIInDevice::open(unsigned int port, const std::string& ownPortName)
{
    close();
    mPort.open(port, ownPortName);
}

void CMIDIInDevice::openVirtual(const std::string& portName)
{
    close();
    mPort.openVirtual(portName);
}

void CMIDIInDevice::close()
{
    stopRecording();
    mPort.close();
}

bool CMIDIInDevice::answerInCycle(CycleAnswerer* answerer, CMIDIOutDevice& output)
{
    return mPort.answerInCycle(answerer, output.mPort);
}

void CMIDIInDevice::setReceiver(CMIDIReceiver* receiver, std::uint32_t longestSysEx)
{
    std::lock_guard<std::mutex> guard(mStateLock);
    mReceiver = receiver;
    mLongestSysEx = longestSysEx;
}

void CMIDIInDevice::startRecording()
{
    if (!isOpen())
        throw MIDIDeviceError("MIDI input is not open");
    std::lock_guard<std::mutex> guard(mStateLock);
    mRecording = true;
}

void CMIDIInDevice::stopRecording()
{
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mRecording = false;
    }
    mInput.clear();
    mGate.waitOut();
}

bool CMIDIInDevice::isRecording() const
{
    std::lock_guard<std::mutex> guard(mStateLock);
    return mRecording;
}

void CMIDIInDevice::onArrival(const std::uint8_t* bytes, std::size_t length, std::uint64_t stamp)
{
    // Nothing may escape onto the back end's thread: it would end the program.
    try {
        if (isRecording())
            mInput.push(MessagePump::Message(bytes, bytes + length), std::chrono::milliseconds(0), stamp);
    } catch (const std::exception& e) {
        QVN_LOG << "MIDI input: message lost:" << e.what();
    }
}

void CMIDIInDevice::deliver(const MessagePump::Message& message)
{
    DeliveryGate::Pass pass(mGate);
    CMIDIReceiver* receiver = nullptr;
    std::uint32_t longest = 0;
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        if (!mRecording || !mReceiver)
            return;
        receiver = mReceiver;
        longest = mLongestSysEx;
    }

    if (message.front() != 0xF0) {
        if (message.size() <= 3) {
            std::uint32_t packed = 0;
            for (std::size_t i = 0; i < message.size(); ++i)
                packed |= std::uint32_t(message[i]) << (8 * i);
            receiver->receiveShortMsg(packed);
        }
        return;
    }
    if (message.size() <= longest && message.back() == 0xF7)
        receiver->receiveSysEx(message.data(), std::uint32_t(message.size()));
    else
        receiver->sysExError(message.data(), std::uint32_t(std::min<std::size_t>(message.size(), longest)));
}
