/*
 * Builds Standard MIDI Files as byte arrays, from single numbers up to whole files. The event
 * functions put a delta time before each event, chunk() adds type and length, and file() joins the
 * header and the tracks. No end of track is added: the caller has to append endOfTrack().
 */
#include "support/MidiBytes.h"

#include <QFile>

namespace MidiBytes {

namespace {

// The low `count` bytes, highest first: be(480, 2) gives 01 E0.
QByteArray be(std::uint32_t value, int count)
{
    QByteArray bytes;
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

} // namespace

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray varLength(std::uint32_t value)
{
    // Built from the last byte back, seven bits each; every byte but the last has its top bit set,
    // so 480 becomes 83 60.
    QByteArray bytes(1, char(value & 0x7F));
    while (value >>= 7)
        bytes.prepend(char(0x80 | (value & 0x7F)));
    return bytes;
}

QByteArray header(int format, int tracks, int division)
{
    return chunk("MThd", be(format, 2) + be(tracks, 2) + be(division, 2));
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    return QByteArray(type, 4) + be(std::uint32_t(data.size()), 4) + data;
}

QByteArray file(int format, int division, const QList<QByteArray>& tracks)
{
    QByteArray bytes = header(format, int(tracks.size()), division);
    for (const QByteArray& track : tracks)
        bytes += chunk("MTrk", track);
    return bytes;
}

QByteArray tempo(std::uint32_t delta, std::uint32_t microseconds)
{
    return varLength(delta) + hex("FF 51 03") + be(microseconds, 3);
}

QByteArray timeSignature(std::uint32_t delta, int numerator, int exponent)
{
    // The denominator is a power of two: exponent 2 means quarters, 3 eighths.
    return varLength(delta) + hex("FF 58 04") + char(numerator) + char(exponent) + hex("18 08");
}

QByteArray endOfTrack(std::uint32_t delta)
{
    return varLength(delta) + hex("FF 2F 00");
}

QByteArray noteOn(std::uint32_t delta, int key)
{
    return varLength(delta) + hex("90") + char(key) + hex("40");
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace MidiBytes
