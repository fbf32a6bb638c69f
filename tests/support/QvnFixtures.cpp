#include "support/QvnFixtures.h"

#include <QtEndian>

namespace QvnFixtures {

namespace {

QByteArray varLength(std::uint32_t value)
{
    QByteArray bytes(1, char(value & 0x7F));
    while (value >>= 7)
        bytes.prepend(char((value & 0x7F) | 0x80));
    return bytes;
}

QByteArray be32(std::uint32_t value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

} // namespace

QByteArray tempo(std::uint32_t delta, std::uint32_t microseconds)
{
    return varLength(delta) + QByteArray("\xFF\x51\x03", 3) + char(microseconds >> 16) + char(microseconds >> 8)
        + char(microseconds);
}

QByteArray timeSignature(std::uint32_t delta, int numerator, int exponent)
{
    return varLength(delta) + QByteArray("\xFF\x58\x04", 3) + char(numerator) + char(exponent) + "\x18\x08";
}

QByteArray endOfTrack(std::uint32_t delta)
{
    return varLength(delta) + QByteArray("\xFF\x2F\x00", 3);
}

QByteArray noteOn(std::uint32_t delta)
{
    return varLength(delta) + QByteArray("\x90\x3C\x64", 3);
}

QByteArray midiFile(const QByteArray& track, int division)
{
    return QByteArray("MThd") + be32(6) + QByteArray("\x00\x00\x00\x01", 4) + char(division >> 8) + char(division)
        + "MTrk" + be32(std::uint32_t(track.size())) + track;
}

QByteArray twoRuns()
{
    return midiFile(tempo(0, 500000) + timeSignature(0, 4, 2) + tempo(15360, 600000) + endOfTrack(15360));
}

QByteArray fourBars()
{
    return midiFile(tempo(0, 500000) + endOfTrack(4 * 1920));
}

QByteArray oneBarRuns(int runs)
{
    QByteArray track = tempo(0, 500000);
    for (int i = 1; i < runs; ++i)
        track += tempo(1920, i % 2 ? 600000 : 500000);
    return midiFile(track + endOfTrack(1920));
}

QByteArray le16(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

QByteArray nameField(const QByteArray& name)
{
    return name.leftJustified(16, '\0', true);
}

QByteArray entry(int offset, int length, const QByteArray& name, int flags)
{
    return le16(offset) + le16(length) + nameField(name) + char(flags) + QByteArray(3, '\0');
}

QByteArray legacyEntry(int offset, int length, const QByteArray& name)
{
    return le16(offset) + le16(length) + nameField(name);
}

QByteArray imageV2(const QList<QByteArray>& entries, const QByteArray& data)
{
    QByteArray image = QByteArray("QVN\x02", 4) + le16(224 + data.size()) + "\x09" + QByteArray(1, '\0');
    for (const QByteArray& e : entries)
        image += e;
    for (int i = entries.size(); i < 9; ++i)
        image += entry(0, 0, "empty", 0);
    return image + data;
}

QByteArray imageV1(const QList<QByteArray>& entries, const QByteArray& data)
{
    QByteArray image = QByteArray("QVN\x01", 4) + QByteArray(4, '\0');
    for (const QByteArray& e : entries)
        image += e;
    for (int i = entries.size(); i < 9; ++i)
        image += legacyEntry(0, 0, "empty");
    return image + data;
}

} // namespace QvnFixtures
