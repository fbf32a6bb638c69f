#pragma once

#include "midi/MIDIBackend.h"
#include "midi/MIDIDeviceError.h"
#include "midi/PortBackEnd.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CycleAnswerer;

// What the input and the output device share: one direction on the back end
// that started (or none, when no back end did), its port list, opening and
// closing, every call serialised on one lock and every failure thrown as
// MIDIDeviceError.
class MIDIPort
{
public:
    MIDIPort(const std::string& clientName, PortBackEnd::Direction direction, MIDIBackend::JackClient when,
             PortBackEnd::Receive receive = PortBackEnd::Receive());
    ~MIDIPort();

    MIDIPort(const MIDIPort&) = delete;
    MIDIPort& operator=(const MIDIPort&) = delete;

    // RtMidi::RTMIDI_DUMMY when no back end started.
    RtMidi::Api api() const { return mBackEnd ? mBackEnd->api() : RtMidi::RTMIDI_DUMMY; }

    unsigned int portCount();
    std::string portName(unsigned int port);
    // Whether this device's side opened after the owner of port `port`
    // (JackMidiClient::openedAfter); false off JACK.
    bool openedAfter(unsigned int port);

    void open(unsigned int port, const std::string& ownPortName);
    // The back ends do not all count virtual ports as open; this device does.
    void openVirtual(const std::string& portName);
    void close();
    bool isOpen() const { return mOpen; }

    // This input's messages heard within their cycle by `answerer`, which
    // answers on `output` (PortBackEnd::answerInCycle); null stops it.
    bool answerInCycle(CycleAnswerer* answerer, MIDIPort& output);

    // Sends one whole message on the open output; nothing while closed.
    // Returns its number where the back end keeps time (see wentOutBefore),
    // else 0.
    std::uint64_t send(const std::uint8_t* bytes, std::size_t length);

    // Whether message `number` went out before something that arrived at
    // `stamp` (PortBackEnd::wentOutBefore). Not under the lock, which a send
    // may hold for a while: the port is opened and closed only on the thread
    // that asks.
    bool wentOutBefore(std::uint64_t number, std::uint64_t stamp) const
    {
        return !mBackEnd || mBackEnd->wentOutBefore(number, stamp);
    }

    // False once the MIDI system under this device went away (a JACK
    // server that stopped); then why.
    bool isAlive() const { return !mBackEnd || mBackEnd->isAlive(); }
    std::string goneReason() const { return mBackEnd ? mBackEnd->goneReason() : std::string(); }
    std::string clientName() const { return mBackEnd ? mBackEnd->clientName() : std::string(); }

private:
    void closeLocked();
    PortBackEnd& requireBackEnd();
    [[noreturn]] void failLocked(const std::string& text);

    const PortBackEnd::Direction mDirection;
    std::mutex mLock;
    std::atomic<bool> mOpen{false};
    // Made once, with the device; last, so it goes first.
    const std::unique_ptr<PortBackEnd> mBackEnd;
};
