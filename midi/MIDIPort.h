#pragma once

#include "midi/MIDIDeviceError.h"
#include "midi/MIDIErrorTrap.h"

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// What the input and the output device share: one RtMidiIn or RtMidiOut (or
// none, when no back end started), its port list, opening and closing, every
// call serialised on one lock and every failure thrown as MIDIDeviceError.
template <typename Midi>
class MIDIPort
{
public:
    MIDIPort(std::unique_ptr<Midi> midi, const char* direction)
        : mDirection(direction)
        , mMidi(std::move(midi))
    {
        if (mMidi)
            mMidi->setErrorCallback(&MIDIErrorTrap::callback, &mTrap);
    }
    ~MIDIPort() { close(); }

    MIDIPort(const MIDIPort&) = delete;
    MIDIPort& operator=(const MIDIPort&) = delete;

    // Null when no back end started. For set-up before the port opens.
    Midi* midi() { return mMidi.get(); }

    RtMidi::Api api() const { return mMidi ? mMidi->getCurrentApi() : RtMidi::RTMIDI_DUMMY; }

    unsigned int portCount()
    {
        std::lock_guard<std::mutex> guard(mLock);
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
        requireBackEnd();
        // JACK would open a port connected to nothing for a number beyond the list.
        if (port >= mMidi->getPortCount())
            throw MIDIDeviceError(std::string("MIDI ") + mDirection + " port " + std::to_string(port)
                                  + " does not exist");
        runOrClose([&] { mMidi->openPort(port, ownPortName); });
        if (!mMidi->isPortOpen())
            throw MIDIDeviceError(std::string("MIDI ") + mDirection + " port " + std::to_string(port)
                                  + " could not be opened");
        mOpen = true;
    }

    // RtMidi does not count virtual ports as open; this device does.
    void openVirtual(const std::string& portName)
    {
        std::lock_guard<std::mutex> guard(mLock);
        closeLocked();
        requireBackEnd();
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
    void closeLocked()
    {
        if (!mOpen)
            return;
        mOpen = false;
        mMidi->closePort();
    }

    void requireBackEnd() const
    {
        if (!mMidi)
            throw MIDIDeviceError("no MIDI back end is available");
    }

    template <typename Step>
    void runOrClose(Step&& step)
    {
        try {
            mTrap.run(step);
        } catch (const MIDIDeviceError&) {
            mMidi->closePort();
            throw;
        }
    }

    const char* mDirection;
    MIDIErrorTrap mTrap;
    std::mutex mLock;
    std::atomic<bool> mOpen{false};
    // Last, so it goes first: nothing it may still call back into is gone yet.
    std::unique_ptr<Midi> mMidi;
};
