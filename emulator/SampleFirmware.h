#pragma once

#include <QByteArray>
#include <QString>

// A firmware image that the utility accepts, for trying the firmware page
// with the emulated device: "quavrint", the checksum of the data, a free
// word, then the data.
namespace SampleFirmware {

// The image file around `data`.
QByteArray imageOf(const QByteArray& data, quint32 word12 = 0);
// A sample of 16 pages of data.
QByteArray image();
// Writes image() to `path`; the reason on failure.
bool write(const QString& path, QString& error);

} // namespace SampleFirmware
