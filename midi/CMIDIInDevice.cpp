/*
 * Takes MIDI messages from RtMidi or JACK, queues them in mInput and hands them to a CMIDIReceiver
 * through deliver(). System Exclusive data is copied into buffers the caller has queued, each used
 * once and in order; short messages travel packed in one integer. mStateLock guards the receiver,
 * the recording flag and the buffer queue. Opening a port drops queued buffers and ends recording,
 * so addSysExBuffer() and startRecording() come after it, while the receiver stays set.
 */
#include "midi/CMIDIInDevice.h"

#include "common/Log.h"
#include "midi/CMIDIReceiver.h"
#include "midi/MIDIBackend.h"
#include "midi/NoThreadCancel.h"

#include <algorithm>
#include <cstring>

CMIDIInDevice::CMIDIInDevice(const std::string& clientName, MIDIBackend::JackClient when)
    : mInput([this](const MessagePump::Message& message) { deliver(message); })
    , mPort(clientName, "input", when, [this](RtMidiIn& midi) {
        // RtMidi drops System Exclusive input unless told otherwise (and a
        // bare ignoreTypes() drops everything); timing and active sensing
        // stay ignored.
        midi.ignoreTypes(false, true, true);
        midi.setCallback(&CMIDIInDevice::onMessage, this);
    }, [this](const std::uint8_t* bytes, std::size_t length, std::uint64_t cycle) {
        onJackMessage(bytes, length, cycle);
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
    // Recording ends first, so messages still arriving while the port closes are not queued.
    stopRecording();
    mPort.close();
    // A delivery that was under way may have queued its buffer again.
    std::lock_guard<std::mutex> guard(mStateLock);
    mBuffers.clear();
}

void CMIDIInDevice::addSysExBuffer(std::uint8_t* storage, std::uint32_t size)
{
    // deliver() reads a null pointer as "no buffer queued", so none may enter the queue.
    if (!storage || size == 0)
        throw MIDIDeviceError("System Exclusive buffer without storage");
    std::lock_guard<std::mutex> guard(mStateLock);
    mBuffers.emplace_back(storage, size);
}

void CMIDIInDevice::setReceiver(CMIDIReceiver* receiver)
{
    std::lock_guard<std::mutex> guard(mStateLock);
    mReceiver = receiver;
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
        mBuffers.clear();
    }
    // The flag is already off, so callbacks that test it from now on add nothing after this clear.
    // mStateLock is released by now because a delivery under way needs it to go on.
    mInput.clear();
    mGate.waitOut();
}

bool CMIDIInDevice::isRecording() const
{
    std::lock_guard<std::mutex> guard(mStateLock);
    return mRecording;
}

void CMIDIInDevice::onMessage(double, std::vector<unsigned char>* message, void* self)
{
    // Nothing may escape onto the back end's thread: it would end the program.
    const NoThreadCancel noCancel;
    try {
        auto* device = static_cast<CMIDIInDevice*>(self);
        if (message && !message->empty() && device->isRecording())
            device->mInput.push(*message);
    } catch (const std::exception& e) {
        QVN_LOG << "MIDI input: message lost:" << e.what();
    }
}

void CMIDIInDevice::onJackMessage(const std::uint8_t* bytes, std::size_t length, std::uint64_t cycle)
{
    try {
        if (isRecording())
            mInput.push(MessagePump::Message(bytes, bytes + length), std::chrono::milliseconds(0), cycle);
    } catch (const std::exception& e) {
        QVN_LOG << "MIDI input: message lost:" << e.what();
    }
}

void CMIDIInDevice::deliver(const MessagePump::Message& message)
{
    // Held until the function returns, so the gate covers the receiver's call as well.
    DeliveryGate::Pass pass(mGate);
    const bool sysEx = message.front() == 0xF0;
    CMIDIReceiver* receiver = nullptr;
    std::pair<std::uint8_t*, std::uint32_t> buffer(nullptr, 0);
    {
        // The receiver and the buffer are picked under the lock but used after it is released. The
        // receiver may therefore call addSysExBuffer() from its callback, which takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> guard(mStateLock);
        if (!mRecording || !mReceiver)
            return;
        receiver = mReceiver;
        if (sysEx && !mBuffers.empty()) {
            buffer = mBuffers.front();
            mBuffers.pop_front();
        }
    }

    if (!sysEx) {
        if (message.size() <= 3) {
            // The first byte goes lowest: 90 3C 64 becomes 0x643C90. Longer messages that are not
            // System Exclusive are dropped.
            std::uint32_t packed = 0;
            for (std::size_t i = 0; i < message.size(); ++i)
                packed |= std::uint32_t(message[i]) << (8 * i);
            receiver->receiveShortMsg(packed);
        }
        return;
    }
    if (!buffer.first) {
        QVN_LOG << "MIDI input: System Exclusive message of" << int(message.size())
                << "bytes dropped, no buffer queued";
        return;
    }
    // Never copies past the buffer: of 300 bytes, a buffer of 256 gets the first 256, and the
    // message is reported through sysExError(). So is one that fits but does not end in F7.
    const std::uint32_t recorded = std::uint32_t(std::min<std::size_t>(message.size(), buffer.second));
    std::memcpy(buffer.first, message.data(), recorded);
    if (message.size() <= buffer.second && message.back() == 0xF7)
        receiver->receiveSysEx(buffer.first, recorded);
    else
        receiver->sysExError(buffer.first, recorded);
}
