#pragma once

#include <rtmidi/RtMidi.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CycleAnswerer;

// One direction of one device on one MIDI back end: the ports it can connect
// to, one port open at a time (another program's, or one of its own that
// others connect to), sending on an output, and whether the MIDI system under
// it went away. Each back end is a pair of files under midi/backends/, made
// where MIDIBackend chooses it. The owner (MIDIPort) serialises the calls,
// bounds the port numbers and keeps the open state; failures are thrown as
// MIDIDeviceError with the back end's text.
class PortBackEnd
{
public:
    enum class Direction { Input, Output };
    // What an input hands on, on a thread of the back end's: one whole
    // message, with the back end's time of its arrival (0 where it keeps
    // none; see wentOutBefore).
    typedef std::function<void(const std::uint8_t* bytes, std::size_t length, std::uint64_t stamp)> Receive;

    virtual ~PortBackEnd() = default;

    // The MIDI system, for the names of its ports (PortName) and the log.
    virtual RtMidi::Api api() const = 0;

    // The ports of other programs, in the back end's order; the name is
    // empty beyond the list or when it cannot be read.
    virtual unsigned int portCount() = 0;
    virtual std::string portName(unsigned int port) = 0;

    // Connects a port of ours named `ownName` to port `port` of the list.
    virtual void open(unsigned int port, const std::string& ownName) = 0;
    // A port of ours that other programs connect to.
    virtual void openVirtual(const std::string& ownName) = 0;
    virtual void close() = 0;

    // Outputs: sends one whole message on the open port. Returns its number
    // where the back end keeps time (see wentOutBefore), else 0.
    virtual std::uint64_t send(const std::uint8_t* bytes, std::size_t length) = 0;
    // Whether message `number` had gone out before something that arrived at
    // `stamp` on an input of the same back end; true where it keeps no time.
    // Called without the owner's lock, from the thread that opens and closes.
    virtual bool wentOutBefore(std::uint64_t number, std::uint64_t stamp) const
    {
        (void)number;
        (void)stamp;
        return true;
    }
    // Inputs: `answerer` hears every message within the cycle that brought it
    // and answers on `output`, an open output of the same back end (and the
    // same JACK client), until either closes; null stops it. False where
    // the back end has no cycles or the two do not share one.
    virtual bool answerInCycle(CycleAnswerer* answerer, PortBackEnd* output)
    {
        (void)answerer;
        (void)output;
        return false;
    }
    // Whether our side of the back end opened after the owner of port `port`
    // (see JackMidiClient::openedAfter); false where that does not matter.
    virtual bool openedAfter(unsigned int port)
    {
        (void)port;
        return false;
    }

    // False once the MIDI system went away (a JACK server that stopped);
    // then why. Safe from any thread.
    virtual bool isAlive() const { return true; }
    virtual std::string goneReason() const { return std::string(); }
    // The name other programs see this side under, where the MIDI system
    // gives it one of its own (JACK's "NAME-01" for a second client of one
    // name); empty elsewhere.
    virtual std::string clientName() const { return std::string(); }
};
