#pragma once

#include <string>

// Where the MIDI libraries' own complaints go. RtMidi, libjack and libasound
// write their diagnostics to stderr; here they go into the debug log instead,
// one line each, and a line already logged in the last minute is dropped, so
// the connection poll, which re-creates the devices every two seconds, does
// not repeat the same complaint.
namespace MIDIDiagnostics {

// A diagnostic of a MIDI library, or of our back ends, into the debug log.
void report(const std::string& text);

// Sends libjack's and libasound's own output to report(); done by the first
// device made, and by anyone who talks to those libraries directly first.
void routeLibraryOutput();

// `text` without the blanks and line ends around it.
std::string trimmed(const std::string& text);

} // namespace MIDIDiagnostics
