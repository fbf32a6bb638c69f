#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>
#include <string>

// Which MIDI back end the devices use, and where the libraries' own
// complaints go.
//
// A device takes the first back end that starts cleanly, in RtMidi's order of
// compiled back ends: on Linux the ALSA sequencer, otherwise JACK; CoreMIDI on
// macOS; the multimedia MIDI functions on Windows. A back end that fails or
// complains while starting (no /dev/snd/seq, no JACK server) is skipped, and
// with none left the device has no back end and lists no ports.
// QVN_MIDI_API=alsa or QVN_MIDI_API=jack in the environment restricts the
// choice to that one back end.
//
// RtMidi, libjack and libasound write their diagnostics to stderr; here they
// go into the debug log instead, one line each, and a line already logged in
// the last minute is dropped, so the connection poll, which re-creates the
// devices every two seconds, does not repeat the same complaint.
namespace MIDIBackend {

std::unique_ptr<RtMidiIn> createInput(const std::string& clientName);
std::unique_ptr<RtMidiOut> createOutput(const std::string& clientName);

// A diagnostic of a MIDI library, into the debug log.
void report(const std::string& text);

// Sends libjack's and libasound's own output to report(); done by the first
// device made, and by anyone who talks to those libraries directly first.
void routeLibraryOutput();

// The back end's name for the log and the emulator's listing.
std::string apiName(RtMidi::Api api);

} // namespace MIDIBackend
