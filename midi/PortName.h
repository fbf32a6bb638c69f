#pragma once

#include <rtmidi/RtMidi.h>

#include <QString>

// How ports are named in the "MIDI In" and "MIDI Out" menus, and which port
// belongs to the device. The back ends decorate their names differently:
//
//   back end  RtMidi's name                               device        shown
//   ALSA      "QuavrintSYNC:QuavrintSYNC MIDI 1 24:0"     QuavrintSYNC  QuavrintSYNC MIDI 1
//   ALSA      "QuavrintSYNC:QuavrintSYNC 128:0"           QuavrintSYNC  QuavrintSYNC
//   ALSA      "Midi Through:Midi Through Port-0 14:0"     Midi Through  Midi Through Port-0
//   JACK      "QuavrintSYNC-01:QuavrintSYNC"              QuavrintSYNC  QuavrintSYNC
//   JACK      "a2j:QuavrintSYNC [24] (capture): QuavrintSYNC MIDI 1"
//                                                         QuavrintSYNC  QuavrintSYNC MIDI 1
//   JACK      "Midi-Bridge:QuavrintSYNC:(capture_0) QuavrintSYNC MIDI 1"
//                                                         QuavrintSYNC  QuavrintSYNC MIDI 1
//   JACK      "Midi-Bridge:QuavrintSYNC 24:(playback_0) QuavrintSYNC MIDI 1"
//                                                         QuavrintSYNC  QuavrintSYNC MIDI 1
//   WinMM     "QuavrintSYNC 0"                            QuavrintSYNC  QuavrintSYNC
//   others    the name as given                           the same      the same
//
// The rule: the trailing " client:port" numbers of ALSA (which change between
// sessions), the "-NN" that JACK gives a second client of the same name, the
// bridges' decoration of an ALSA port (a2j's " [NN] (capture): ", PipeWire's
// ":(capture_K) " with the ALSA client's number before it in newer versions)
// and the port number RtMidi appends on Windows are never shown and never
// compared. The device is the ALSA or JACK client (on a bridge, the ALSA
// client it bridges). The name shown is the port's own name when it repeats the
// device's (equal to it, or beginning with it and a blank), otherwise
// "client:port". A port belongs to the device named W when its shown name or
// its device is W, whole and case-sensitive.
namespace PortName {

// The device port name: both ports of the device carry it.
inline const QString kDevice = QStringLiteral("QuavrintSYNC");

// `raw` is RtMidi's name of port number `port` of back end `api`.
QString shown(RtMidi::Api api, const QString& raw, unsigned int port);
QString device(RtMidi::Api api, const QString& raw, unsigned int port);
bool belongsTo(RtMidi::Api api, const QString& raw, unsigned int port, const QString& wanted);

} // namespace PortName
