#pragma once

#include "midi/MIDIDeviceError.h"

#include <rtmidi/RtMidi.h>

#include <atomic>
#include <string>
#include <thread>

// RtMidi reports failures through one error callback per object, from the
// calling thread or from its own threads. The trap turns a complaint made
// during one of our calls into a MIDIDeviceError thrown by that call, and
// logs the others (the ALSA input thread's, say). Not for concurrent calls:
// the owner serialises them.
class MIDIErrorTrap
{
public:
    static void callback(RtMidiError::Type type, const std::string& text, void* trap);

    template <typename Step>
    void run(Step&& step)
    {
        struct Calling
        {
            std::atomic<std::thread::id>& caller;
            ~Calling() { caller = std::thread::id(); }
        } calling{mCaller};
        mError.clear();
        mCaller = std::this_thread::get_id();
        try {
            step();
        } catch (const RtMidiError& e) {
            mError = e.getMessage();
        }
        if (!mError.empty())
            throw MIDIDeviceError(mError);
    }

private:
    std::atomic<std::thread::id> mCaller{};
    std::string mError;
};
