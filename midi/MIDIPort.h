#pragma once

#include "midi/JackPortList.h"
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
// On JACK with MIDIBackend::JackClient::WhenPortOpens the RtMidi object
// exists only while a port is open and the lists come from the JackPortList.
template <typename Midi>
class MIDIPort
{
public:
    // Prepares each RtMidi object made, before any port opens.
    typedef std::function<void(Midi&)> SetUp;

    MIDIPort(const std::string& clientName, const char* direction, MIDIBackend::JackClient when,
             SetUp setUp = SetUp())
        : mDirection(direction)
        , mClientName(clientName)
        , mSetUp(std::move(setUp))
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
        if (mJack) {
            const std::vector<std::string> names = jackPorts();
            return port < names.size() ? names[port] : std::string();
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

    void open(unsigned int port, const std::string& ownPortName)
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
        requireMidi();
        // JACK would open a port connected to nothing for a number beyond the list.
        if (port >= mMidi->getPortCount())
            failLocked(std::string("MIDI ") + mDirection + " port " + std::to_string(port) + " does not exist");
        runOrClose([&] { mMidi->openPort(port, ownPortName); });
        if (!mMidi->isPortOpen())
            failLocked(std::string("MIDI ") + mDirection + " port " + std::to_string(port)
                       + " could not be opened");
        mOpen = true;
        if (mApi == RtMidi::UNIX_JACK)
            MIDIBackend::jackGraphChanged();
    }

    // RtMidi does not count virtual ports as open; this device does.
    void openVirtual(const std::string& portName)
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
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

    // Runs `step` on the open back end under the lock; nothing while closed.
    template <typename Step>
    void whileOpen(Step&& step)
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mOpen)
            mTrap.run([&] { step(*mMidi); });
    }

private:
    void adopt(std::unique_ptr<Midi> midi)
    {
        mMidi = std::move(midi);
        mMidi->setErrorCallback(&MIDIErrorTrap::callback, &mTrap);
        if (mSetUp)
            mSetUp(*mMidi);
    }

    std::vector<std::string> jackPorts() const
    {
        return std::is_same<Midi, RtMidiIn>::value ? mJack->sources() : mJack->destinations();
    }

    void closeLocked()
    {
        if (mOpen) {
            mOpen = false;
            mMidi->closePort();
        }
        // The JACK client goes with the port.
        if (mJack)
            mMidi.reset();
    }

    // Makes the RtMidi object if it comes with the port; throws when there
    // is none.
    void requireMidi()
    {
        if (mJack && !mMidi) {
            if (!mJack->isAlive())
                throw MIDIDeviceError("the JACK server went away");
            // A busy server refuses a new client now and then, and takes it
            // a moment later; the port should open on the first try all the
            // same, as it did when the client came with the device.
            std::unique_ptr<Midi> midi;
            for (int attempt = 0; attempt < kClientAttempts && !midi; ++attempt) {
                if (attempt > 0)
                    std::this_thread::sleep_for(kClientRetryPause);
                midi = MIDIBackend::make<Midi>(mApi, mClientName);
            }
            if (!midi)
                throw MIDIDeviceError(std::string("MIDI ") + mDirection + ": no JACK client could be opened");
            adopt(std::move(midi));
        }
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

    static constexpr int kClientAttempts = 3;
    static constexpr std::chrono::milliseconds kClientRetryPause{50};

    const char* mDirection;
    const std::string mClientName;
    const SetUp mSetUp;
    RtMidi::Api mApi = RtMidi::RTMIDI_DUMMY;
    MIDIErrorTrap mTrap;
    std::mutex mLock;
    std::atomic<bool> mOpen{false};
    // Before the RtMidi object, so that it outlives it: see JackPortList.
    std::shared_ptr<JackPortList> mJack;
    // Last, so it goes first: nothing it may still call back into is gone yet.
    std::unique_ptr<Midi> mMidi;
};
