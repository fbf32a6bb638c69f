#pragma once

#include "midi/DeliveryGate.h"
#include "midi/MIDIPort.h"
#include "midi/MessagePump.h"

#include <cstdint>
#include <mutex>
#include <string>

class CMIDIOutDevice;
class CMIDIReceiver;
class CycleAnswerer;

// One MIDI input port on the back end that started (MIDIBackend). The back
// end's thread (RtMidi's for ALSA, the JACK port's reader, CoreMIDI's or the
// driver's) only copies each message and hands it to the device's input
// thread, so that a slow receiver never makes JACK skip a cycle and lose
// what it carried. On that thread, one message at a time, each goes to the
// receiver: a System Exclusive message whole, or reported broken when it has
// no closing F7 or is longer than the receiver takes. Failures are thrown as
// MIDIDeviceError with the back end's text.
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

    // Where the back end runs in cycles (JACK), `answerer` hears every message
    // within the cycle that brought it and answers on `output`, open on the
    // same client, in that cycle (see CycleAnswerer), until either closes;
    // null stops it. False where it cannot.
    bool answerInCycle(CycleAnswerer* answerer, CMIDIOutDevice& output);

    // Where messages go; a System Exclusive message longer than
    // `longestSysEx` bytes reaches it as broken, with that many of its bytes.
    void setReceiver(CMIDIReceiver* receiver, std::uint32_t longestSysEx);
    // Throws while the device is closed.
    void startRecording();
    // Returns only when no delivery runs any more (at once when called by
    // the receiver itself).
    void stopRecording();
    bool isRecording() const;

private:
    // On the back end's thread.
    void onArrival(const std::uint8_t* bytes, std::size_t length, std::uint64_t stamp);
    void deliver(const MessagePump::Message& message);

    mutable std::mutex mStateLock; // receiver, longest, recording
    CMIDIReceiver* mReceiver = nullptr;
    std::uint32_t mLongestSysEx = 0;
    bool mRecording = false;

    DeliveryGate mGate; // held while a message is handed to the receiver
    MessagePump mInput; // the input thread

    // Last, so it goes first: its back end calls into the members above.
    MIDIPort mPort;
};
