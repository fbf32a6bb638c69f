/*
 * Makes repeatable test data, has SampleFirmware wrap it into an image and puts bytes into a file.
 */
#include "support/FirmwareFiles.h"

#include "emulator/SampleFirmware.h"

#include <QDir>
#include <QFile>

namespace FirmwareFiles {

QByteArray dataOf(int size)
{
    QByteArray data(size, '\0');
    // The i / 256 term keeps 256-byte blocks from being equal: byte 0 is 0, byte 256 is 1.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 256) & 0xFF);
    return data;
}

QByteArray image(const QByteArray& data, quint32 word12)
{
    return SampleFirmware::imageOf(data, word12);
}

QString write(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace FirmwareFiles
