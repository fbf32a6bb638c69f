#pragma once

#include "midi/MIDIPort.h"

#include <string>

class CLongMsg;

// One MIDI output port on the back end that started (MIDIBackend). Every call is serialised on the device's
// own lock, so sends from several threads go out one whole message at a
// time. Failures are thrown as MIDIDeviceError with the back end's text.
class CMIDIOutDevice
{
public:
    explicit CMIDIOutDevice(const std::string& clientName = "Quavrint Sync",
                            MIDIBackend::JackClient when = MIDIBackend::JackClient::Own);

    // RtMidi::RTMIDI_DUMMY when no back end could be started.
    RtMidi::Api api() const { return mPort.api(); }
    unsigned int portCount() { return mPort.portCount(); }
    // The back end's name of the port; empty when it cannot be read.
    std::string portName(unsigned int port) { return mPort.portName(port); }
    // Whether, on JACK, this device's client opened after that of port `port`.
    bool openedAfter(unsigned int port) { return mPort.openedAfter(port); }

    // Closes what was open, then opens output port `port`. Throws for a port
    // that does not exist or cannot be opened; the device is closed then.
    void open(unsigned int port, const std::string& ownPortName = "Quavrint Sync Out");
    // A port of our own that other programs connect to (the emulator's).
    void openVirtual(const std::string& portName) { mPort.openVirtual(portName); }
    void close() { mPort.close(); }
    bool isOpen() const { return mPort.isOpen(); }
    // False once the MIDI system went away (a JACK server that stopped).
    bool isAlive() const { return mPort.isAlive(); }
    std::string goneReason() const { return mPort.goneReason(); }
    // Where the MIDI system names our side itself (JACK), that name.
    std::string clientName() const { return mPort.clientName(); }

    // Sends the whole message; the back end has its own copy when this
    // returns. Does nothing while the device is closed; throws when the back
    // end refuses the message. Returns the message's number on JACK, else 0.
    std::uint64_t sendMsg(const CLongMsg& message);
    bool wentOutBefore(std::uint64_t number, std::uint64_t cycle) const
    {
        return mPort.wentOutBefore(number, cycle);
    }

private:
    friend class CMIDIInDevice; // answers in the cycle on this output
    MIDIPort mPort;
};
