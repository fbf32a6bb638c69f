#pragma once

#include "midi/PortBackEnd.h"

#include <memory>
#include <string>

// Which MIDI back end the devices use.
//
// A device takes the first back end that starts cleanly, in RtMidi's order of
// compiled back ends: on Linux the ALSA sequencer, otherwise JACK; CoreMIDI on
// macOS; the multimedia MIDI functions on Windows. A back end that fails or
// complains while starting (no /dev/snd/seq, no JACK server) is skipped, and
// with none left the device has no back end and lists no ports.
// QVN_MIDI_API=alsa or QVN_MIDI_API=jack in the environment restricts the
// choice to that one back end. JACK is served by a client of our own
// (backends/jack), the others by RtMidi (backends/rtmidi).
namespace MIDIBackend {

// Which JACK client a device on JACK uses (see JackClientRegistry): one of
// its own, made with the device, or the process's shared client of that name,
// which outlives the device (the port service's, see RtMidiComms).
enum class JackClient { Own, Shared };

// What a device asks of the back end it starts on.
struct Opening
{
    std::string clientName;
    PortBackEnd::Direction direction;
    JackClient when;
    // Inputs: where what arrives goes.
    PortBackEnd::Receive receive;
};

// One direction of a device on the first back end that starts; null when none
// does.
std::unique_ptr<PortBackEnd> start(const Opening& opening);

// The back end's name for the log and the listings.
std::string apiName(RtMidi::Api api);

} // namespace MIDIBackend
