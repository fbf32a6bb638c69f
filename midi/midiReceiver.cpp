/*
 * Passes the input's System Exclusive callbacks straight to the service, which sees to decoding
 * and buffer requeueing.
 */
#include "midi/midiReceiver.h"

#include "midi/RtMidiComms.h"

void midiReceiver::receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    mComms->onSysExReceived(buffer, bytesRecorded);
}

void midiReceiver::sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    mComms->onSysExError(buffer, bytesRecorded);
}
