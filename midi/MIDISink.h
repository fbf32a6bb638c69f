#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Where a port service hands on what it receives and tells what it could not
// send. Its owner gives it when the service is made (MIDICommsFactory::create):
// the service knows no consumer of its own. An empty member hands nothing on.
struct MIDISink
{
    // On the thread that delivers input, one message at a time: one whole
    // System Exclusive message, F0 to F7.
    std::function<void(const std::uint8_t* bytes, std::uint32_t length)> received;
    // On the sending thread: a message did not go out, with the back end's
    // reason, and whether the MIDI system under the ports went away.
    std::function<void(const QString& reason, bool midiSystemGone)> sendFailed;
};
