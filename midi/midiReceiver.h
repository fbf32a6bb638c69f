#pragma once

#include "midi/CMIDIReceiver.h"

class RtMidiComms;

// The receiver attached to the port service's input: System Exclusive
// messages go to the service's receive path, broken ones are reported there;
// short messages are ignored.
class midiReceiver : public CMIDIReceiver
{
public:
    explicit midiReceiver(RtMidiComms* owner)
        : mComms(owner)
    {
    }

    void receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;
    void sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;

private:
    RtMidiComms* mComms;
};
