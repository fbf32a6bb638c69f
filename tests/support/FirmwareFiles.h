#pragma once

#include <QByteArray>
#include <QString>

// Firmware image files for tests: "quavrint", the checksum of the data, a
// free word, then the data.
namespace FirmwareFiles {

QByteArray dataOf(int size);
QByteArray image(const QByteArray& data, quint32 word12 = 0);
// Writes `bytes` to dir/name and returns the path.
QString write(const QString& dir, const QString& name, const QByteArray& bytes);

} // namespace FirmwareFiles
