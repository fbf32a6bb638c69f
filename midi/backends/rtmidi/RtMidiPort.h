#pragma once

#include "midi/MIDIBackend.h"
#include "midi/PortBackEnd.h"
#include "midi/backends/rtmidi/MIDIErrorTrap.h"

#include <rtmidi/RtMidi.h>

#include <memory>
#include <vector>

// A device's direction through RtMidi: ALSA, CoreMIDI, the multimedia MIDI
// functions on Windows. Every call runs under the error trap, so that what
// RtMidi says through its error callback is thrown by that call.
class RtMidiPort : public PortBackEnd
{
public:
    // Null when the back end did not start cleanly (what it said is logged).
    static std::unique_ptr<PortBackEnd> start(RtMidi::Api api, const MIDIBackend::Opening& opening);
    ~RtMidiPort() override;

    RtMidi::Api api() const override { return mApi; }
    unsigned int portCount() override;
    std::string portName(unsigned int port) override;
    void open(unsigned int port, const std::string& ownName) override;
    void openVirtual(const std::string& ownName) override;
    void close() override;
    std::uint64_t send(const std::uint8_t* bytes, std::size_t length) override;

private:
    RtMidiPort(RtMidi::Api api, Receive receive, std::unique_ptr<RtMidiIn> in, std::unique_ptr<RtMidiOut> out);
    // On RtMidi's input thread.
    static void onMessage(double timeStamp, std::vector<unsigned char>* message, void* self);
    template <typename Step>
    void runOrClose(Step&& step);

    const RtMidi::Api mApi;
    const Receive mReceive;
    MIDIErrorTrap mTrap;
    // Last, so they go first: nothing they may still call back into is gone
    // yet. One of the two, by direction; mMidi is it.
    std::unique_ptr<RtMidiIn> mIn;
    std::unique_ptr<RtMidiOut> mOut;
    RtMidi* mMidi;
};
