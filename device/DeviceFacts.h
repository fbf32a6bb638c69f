#pragma once

#include <QString>

// What the utility knows of the Quavrint Sync itself, in one place: the
// names of its ports, what it holds, how it is polled and how long it may
// take to answer. Everything else reads these.
namespace DeviceFacts {

// Both MIDI ports of the device carry this name.
constexpr const char* kPortName = "QuavrintSYNC";
inline QString portName() { return QString::fromLatin1(kPortName); }

// Tempo-map slots the device holds.
constexpr int kSlotCount = 9;
// Bytes of tempo-map items the device holds over all nine slots, the image
// header not counted (1024 items of 4 bytes).
constexpr int kTempoMapCapacity = 4096;
// Pages of 1024 bytes a tempo-map image can fill: its length is a 16-bit
// number (65,535 bytes at most), so a download announcing more is no image
// of this device.
constexpr int kMaxTempoMapPages = 64;
// The longest count-in a slot can have, in bars.
constexpr int kMaxCountIn = 8;

// How often the utility looks for the device, and notices that it went.
constexpr int kPollIntervalMs = 2000;
// How often tempo maps of which nothing came for a poll interval are asked
// for again.
constexpr int kTempoMapAsks = 2;

// The device answers each page of an upload within this time.
constexpr int kPageTimeoutMs = 2000;
// A device that answers later than kPageTimeoutMs is waited for twice its
// slowest answer so far, up to this long per page.
constexpr int kMaxPageTimeoutMs = 10000;
// A page the device refuses this often in a row ends the transfer.
constexpr int kMaxPageRefusals = 5;
// A page whose answer does not come in time is sent again this often before
// the transfer times out: on a busy JACK server a cycle can lose a message,
// and the device takes a page it already has once more.
constexpr int kPageTimeoutResends = 2;

// Firmware whose version, read as one decimal number once every "." is
// removed, is at most this is too old for the current tempo-map format.
constexpr int kOldFirmwareThreshold = 10102;

// "1.01.02" reads as 10102 and is too old, "1.01.03" is not; a text that
// does not read as a number counts as 0.
inline bool isFirmwareTooOld(const QString& version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    int number = digits.toInt(&ok, 10);
    if (!ok)
        number = 0;
    return number <= kOldFirmwareThreshold;
}

} // namespace DeviceFacts
