#pragma once

#include <QByteArray>
#include <QString>

// A firmware image that the utility accepts, for trying the firmware page
// with the emulated device: "quavrint", the checksum of the data, a free
// word, then the data.
namespace SampleFirmware {

// The image file around `data`.
QByteArray imageOf(const QByteArray& data, quint32 word12 = 0);
// Enough pages for the progress to be seen.
constexpr int kDefaultDataBytes = 16 * 1024;
// A sample with `dataBytes` bytes of data.
QByteArray image(int dataBytes = kDefaultDataBytes);
// Writes image(dataBytes) to `path`; the reason on failure.
bool write(const QString& path, QString& error, int dataBytes = kDefaultDataBytes);

} // namespace SampleFirmware
