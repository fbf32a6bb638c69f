#pragma once

#include <QString>

// Firmware whose version, read as one decimal number once every "." is
// removed, is at most this is too old for the current tempo-map format.
constexpr int kOldFirmwareThreshold = 10102;

// "1.01.02" reads as 10102 and is too old, "1.01.03" is not; a text that
// does not read as a number counts as 0.
bool isFirmwareTooOld(const QString& version);
