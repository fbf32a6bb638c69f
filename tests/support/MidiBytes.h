#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Small Standard MIDI Files built in a test from a few readable pieces:
//   MidiBytes::file(0, 480, {MidiBytes::tempo(0, 500000) + MidiBytes::endOfTrack(1920)})
namespace MidiBytes {

// "4D 54 68 64" → the bytes; blanks are ignored.
QByteArray hex(const char* text);
QByteArray varLength(std::uint32_t value);

// "MThd" 6 format tracks division.
QByteArray header(int format, int tracks, int division);
QByteArray chunk(const char* type, const QByteArray& data);
// A header declaring as many tracks as given, then one "MTrk" chunk each.
QByteArray file(int format, int division, const QList<QByteArray>& tracks);

// Events with their delta times.
QByteArray tempo(std::uint32_t delta, std::uint32_t microseconds);
QByteArray timeSignature(std::uint32_t delta, int numerator, int exponent);
QByteArray endOfTrack(std::uint32_t delta);
QByteArray noteOn(std::uint32_t delta, int key);

// Writes `bytes` to `path`; false when it could not.
bool write(const QString& path, const QByteArray& bytes);

} // namespace MidiBytes
