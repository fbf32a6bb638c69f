/*
 * Makes firmware images from generated data. imageOf() builds the 16-byte header: eight letters,
 * the checksum of the data at offset 8 and `word12` at offset 12, both little-endian. write()
 * stores the result whole or not at all.
 */
#include "emulator/SampleFirmware.h"

#include "firmware/FirmwareImage.h"

#include <QSaveFile>
#include <QtEndian>

namespace SampleFirmware {

QByteArray imageOf(const QByteArray& data, quint32 word12)
{
    QByteArray bytes("quavrint");
    const quint32 crc = FirmwareImage::imageCrc(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                std::size_t(data.size()));
    char word[4];
    qToLittleEndian(crc, word);
    bytes.append(word, 4);
    qToLittleEndian(word12, word);
    bytes.append(word, 4);
    bytes.append(data);
    return bytes;
}

QByteArray image(int dataBytes)
{
    QByteArray data(dataBytes, '\0');
    // A repeatable pattern whose 1024-byte blocks differ at first: byte 0 is 0, while byte 1024 is
    // (31744 + 1) & 0xFF = 1.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + i / 1024) & 0xFF);
    return imageOf(data);
}

bool write(const QString& path, QString& error, int dataBytes)
{
    QSaveFile file(path);
    const QByteArray bytes = image(dataBytes);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace SampleFirmware
