#pragma once

#include "midi/DeliveryGate.h"
#include "midi/MIDIPort.h"
#include "midi/MessagePump.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CMIDIReceiver;

// One MIDI input port over RtMidi (on JACK over a JackMidiClient port). The
// back end's callback (on RtMidi's own thread for ALSA, the JACK port's
// reader, CoreMIDI's or the driver's) only
// copies each message and hands it to the device's input thread, so that a
// slow receiver never makes JACK skip a cycle and lose what it carried. On
// that thread, one message at a time, System Exclusive input fills the first
// buffer the owner queued, which is taken off the queue and handed to the
// receiver. Failures are thrown as MIDIDeviceError with the back end's text.
class CMIDIInDevice
{
public:
    explicit CMIDIInDevice(const std::string& clientName = "Quavrint Sync",
                           MIDIBackend::JackClient when = MIDIBackend::JackClient::Own);
    ~CMIDIInDevice();

    // RtMidi::RTMIDI_DUMMY when no back end could be started.
    RtMidi::Api api() const { return mPort.api(); }
    unsigned int portCount() { return mPort.portCount(); }
    // The back end's name of the port; empty when it cannot be read.
    std::string portName(unsigned int port) { return mPort.portName(port); }

    // Closes what was open, then opens input port `port`. Throws for a port
    // that does not exist or cannot be opened; the device is closed then.
    void open(unsigned int port, const std::string& ownPortName = "Quavrint Sync In");
    // A port of our own that other programs connect to (the emulator's).
    void openVirtual(const std::string& portName);
    // Stops receiving first; returns only when no delivery of this device
    // runs any more. Must not be called from the receiver.
    void close();
    bool isOpen() const { return mPort.isOpen(); }
    // False once the MIDI system went away (a JACK server that stopped).
    bool isAlive() const { return mPort.isAlive(); }
    std::string goneReason() const { return mPort.goneReason(); }

    // Queues storage for one System Exclusive message. Throws for a buffer
    // without storage.
    void addSysExBuffer(std::uint8_t* storage, std::uint32_t size);
    void setReceiver(CMIDIReceiver* receiver);
    // Throws while the device is closed.
    void startRecording();
    // Gives back every queued buffer; returns only when no delivery runs any
    // more (at once when called by the receiver itself).
    void stopRecording();
    bool isRecording() const;

private:
    static void onMessage(double timeStamp, std::vector<unsigned char>* message, void* self);
    // On the JACK port's reader thread.
    void onJackMessage(const std::uint8_t* bytes, std::size_t length, std::uint64_t cycle);
    void deliver(const MessagePump::Message& message);

    mutable std::mutex mStateLock; // receiver, buffers, recording
    CMIDIReceiver* mReceiver = nullptr;
    std::deque<std::pair<std::uint8_t*, std::uint32_t>> mBuffers;
    bool mRecording = false;

    DeliveryGate mGate; // held while a message is handed to the receiver
    MessagePump mInput; // the input thread

    // Last, so it goes first: its back end calls into the members above.
    MIDIPort<RtMidiIn> mPort;
};
