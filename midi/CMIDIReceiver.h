#pragma once

#include <cstdint>

// What an input device hands its messages to, one at a time, on the device's
// input thread. The back ends' time stamps are not kept: nothing uses them.
class CMIDIReceiver
{
public:
    virtual ~CMIDIReceiver() = default;

    // One complete System Exclusive message, F0 to F7, of `bytesRecorded`
    // bytes; valid during the call only.
    virtual void receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded) = 0;
    // An invalid or incomplete message (no closing F7, or longer than the
    // receiver takes): its first `bytesRecorded` bytes.
    virtual void sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded) = 0;
    // A channel or system common message packed as status | data1 << 8 |
    // data2 << 16. The utility neither sends nor handles them.
    virtual void receiveShortMsg(std::uint32_t message) { (void)message; }
};
