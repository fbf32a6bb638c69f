#include "support/FirmwareFiles.h"

#include "firmware/FirmwareImage.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace FirmwareFiles {

QByteArray dataOf(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 256) & 0xFF);
    return data;
}

QByteArray image(const QByteArray& data, quint32 word12)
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

QString write(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace FirmwareFiles
