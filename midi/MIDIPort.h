#pragma once

#include "midi/JackMidiClient.h"
#include "midi/MIDIBackend.h"
#include "midi/MIDIDeviceError.h"
#include "midi/MIDIErrorTrap.h"

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

// What the input and the output device share: one RtMidiIn or RtMidiOut (or
// none, when no back end started), its port list, opening and closing, every
// call serialised on one lock and every failure thrown as MIDIDeviceError.
// On JACK the device uses a port of a JackMidiClient instead of RtMidi, whose
// JACK back end runs our receive callback inside the server's cycle.
template <typename Midi>
class MIDIPort
{
public:
    static constexpr bool kInput = std::is_same<Midi, RtMidiIn>::value;
    // Prepares each RtMidi object made, before any port opens.
    typedef std::function<void(Midi&)> SetUp;

    MIDIPort(const std::string& clientName, const char* direction, MIDIBackend::JackClient when,
             SetUp setUp = SetUp(), JackMidiClient::Receive jackReceive = JackMidiClient::Receive())
        : mDirection(direction)
        , mSetUp(std::move(setUp))
        , mJackReceive(std::move(jackReceive))
    {
        MIDIBackend::Start<Midi> started = MIDIBackend::start<Midi>(clientName, when);
        mApi = started.api;
        mJack = std::move(started.jack);
        if (started.midi)
            adopt(std::move(started.midi));
    }
    ~MIDIPort() { close(); }

    MIDIPort(const MIDIPort&) = delete;
    MIDIPort& operator=(const MIDIPort&) = delete;

    RtMidi::Api api() const { return mApi; }

    unsigned int portCount()
    {
        std::lock_guard<std::mutex> guard(mLock);
        if constexpr (kHaveJack)
            if (mJack)
                return unsigned(jackPorts().size());
        unsigned int count = 0;
        if (mMidi) {
            try {
                mTrap.run([&] { count = mMidi->getPortCount(); });
            } catch (const MIDIDeviceError&) {
                count = 0;
            }
        }
        return count;
    }

    std::string portName(unsigned int port)
    {
        std::lock_guard<std::mutex> guard(mLock);
        if constexpr (kHaveJack) {
            if (mJack) {
                const std::vector<std::string> names = jackPorts();
                return port < names.size() ? names[port] : std::string();
            }
        }
        std::string name;
        if (mMidi) {
            try {
                mTrap.run([&] { name = mMidi->getPortName(port); });
            } catch (const MIDIDeviceError&) {
                name.clear();
            }
        }
        return name;
    }

    // Whether this device's JACK client opened after the client of port
    // `port` (JackMidiClient::openedAfter); false off JACK.
    bool openedAfter(unsigned int port)
    {
        if constexpr (kHaveJack)
            if (mJack)
                return mJack->openedAfter(portName(port));
        return false;
    }

    void open(unsigned int port, const std::string& ownPortName)
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
        if constexpr (kHaveJack) {
            if (mJack) {
                const std::vector<std::string> names = jackPorts();
                if (port >= names.size())
                    failLocked(std::string("MIDI ") + mDirection + " port " + std::to_string(port)
                               + " does not exist");
                openJack(ownPortName, names[port]);
                return;
            }
        }
        requireMidi();
        // JACK would open a port connected to nothing for a number beyond the list.
        if (port >= mMidi->getPortCount())
            failLocked(std::string("MIDI ") + mDirection + " port " + std::to_string(port) + " does not exist");
        runOrClose([&] { mMidi->openPort(port, ownPortName); });
        if (!mMidi->isPortOpen())
            failLocked(std::string("MIDI ") + mDirection + " port " + std::to_string(port)
                       + " could not be opened");
        mOpen = true;
    }

    // RtMidi does not count virtual ports as open; this device does.
    void openVirtual(const std::string& portName)
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
        if constexpr (kHaveJack) {
            if (mJack) {
                openJack(portName, std::string());
                return;
            }
        }
        requireMidi();
        runOrClose([&] { mMidi->openVirtualPort(portName); });
        mOpen = true;
    }

    void close()
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
    }

    bool isOpen() const { return mOpen; }

    // Sends one whole message on the open output; nothing while closed.
    // Returns its number on a JACK port (see wentOutBefore), else 0.
    std::uint64_t send(const std::uint8_t* bytes, std::size_t length)
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mOpen)
            return 0;
        if (length == 0)
            throw MIDIDeviceError("empty System Exclusive message");
        if constexpr (!kInput) {
            if constexpr (kHaveJack)
                if (mJackOutput)
                    return mJackOutput->send(bytes, length);
            mTrap.run([&] { mMidi->sendMessage(bytes, length); });
        }
        return 0;
    }

    // Whether message `number` of the JACK output went out before JACK cycle
    // `cycle` (JackMidiClient::Output); true elsewhere. Not under the lock,
    // which a send may hold for a while: the port is opened and closed only
    // on the thread that asks.
    bool wentOutBefore(std::uint64_t number, std::uint64_t cycle) const
    {
        if constexpr (kHaveJack && !kInput)
            if (const JackMidiClient::Output* output = mJackOutput.get())
                return output->wentOutBefore(number, cycle);
        return true;
    }

    // False once the MIDI system under this device went away (a JACK
    // server that stopped); then why.
    bool isAlive() const { return !mJack || mJack->isAlive(); }
    std::string goneReason() const
    {
        if constexpr (kHaveJack)
            if (mJack)
                return mJack->goneReason();
        return std::string();
    }

private:
    void adopt(std::unique_ptr<Midi> midi)
    {
        mMidi = std::move(midi);
        mMidi->setErrorCallback(&MIDIErrorTrap::callback, &mTrap);
        if (mSetUp)
            mSetUp(*mMidi);
    }

    std::vector<std::string> jackPorts() const { return kInput ? mJack->sources() : mJack->destinations(); }

    void openJack(const std::string& ownPortName, const std::string& peer)
    {
        if constexpr (kInput)
            mJackInput = mJack->openInput(ownPortName, peer, mJackReceive);
        else
            mJackOutput = mJack->openOutput(ownPortName, peer);
        mOpen = true;
    }

    void closeLocked()
    {
        const bool wasOpen = mOpen.exchange(false);
        mJackInput.reset();
        mJackOutput.reset();
        if (wasOpen && mMidi)
            mMidi->closePort();
    }

    void requireMidi()
    {
        if (!mMidi)
            throw MIDIDeviceError("no MIDI back end is available");
    }

    [[noreturn]] void failLocked(const std::string& text)
    {
        closeLocked();
        throw MIDIDeviceError(text);
    }

    template <typename Step>
    void runOrClose(Step&& step)
    {
        try {
            mTrap.run(step);
        } catch (const MIDIDeviceError&) {
            mMidi->closePort();
            closeLocked();
            throw;
        }
    }

    const char* mDirection;
    const SetUp mSetUp;
    const JackMidiClient::Receive mJackReceive;
    RtMidi::Api mApi = RtMidi::RTMIDI_DUMMY;
    MIDIErrorTrap mTrap;
    std::mutex mLock;
    std::atomic<bool> mOpen{false};
    // On JACK: the client, and the port open on it.
    std::shared_ptr<JackMidiClient> mJack;
    std::unique_ptr<JackMidiClient::Input> mJackInput;
    std::unique_ptr<JackMidiClient::Output> mJackOutput;
    // Last, so it goes first: nothing it may still call back into is gone yet.
    std::unique_ptr<Midi> mMidi;
};
