#pragma once

#include <rtmidi/RtMidi.h>

#include <memory>
#include <string>

class JackMidiClient;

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

// Which JACK client a device on JACK uses (see JackMidiClient): one of its
// own, made with the device, or the process's shared client of that name,
// which outlives the device (the port service's, see RtMidiComms).
enum class JackClient { Own, Shared };

// How a device starts: the back end in use (RtMidi::RTMIDI_DUMMY when none
// started), with its RtMidi object, or on JACK its client instead.
template <typename Midi>
struct Start
{
    RtMidi::Api api = RtMidi::RTMIDI_DUMMY;
    std::unique_ptr<Midi> midi;
    std::shared_ptr<JackMidiClient> jack;
};

// Midi is RtMidiIn or RtMidiOut.
template <typename Midi>
Start<Midi> start(const std::string& clientName, JackClient when);
// An RtMidi object on `api`; null when it did not start cleanly (what it
// said is logged).
template <typename Midi>
std::unique_ptr<Midi> make(RtMidi::Api api, const std::string& clientName);

// A diagnostic of a MIDI library, into the debug log.
void report(const std::string& text);

// Sends libjack's and libasound's own output to report(); done by the first
// device made, and by anyone who talks to those libraries directly first.
void routeLibraryOutput();

// The back end's name for the log and the emulator's listing.
std::string apiName(RtMidi::Api api);

} // namespace MIDIBackend
