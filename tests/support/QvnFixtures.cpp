/*
 * Composes the tool's inputs: MIDI files from MidiBytes events, and images from little-endian
 * fields. An image is a head of 8 bytes, nine slots and the data; the caller's entries come first
 * and empty ones fill the rest. Offsets and lengths are written as given, without a check against
 * the data.
 */
#include "support/QvnFixtures.h"

#include "support/MidiBytes.h"

using namespace MidiBytes;

namespace QvnFixtures {

QByteArray midiFile(const QByteArray& track, int division)
{
    return MidiBytes::file(0, division, {track});
}

QByteArray twoRuns()
{
    // A bar of 4/4 has 4 * 480 = 1920 ticks, so 15360 ticks are 8 bars.
    return midiFile(tempo(0, 500000) + timeSignature(0, 4, 2) + tempo(15360, 600000) + endOfTrack(15360));
}

QByteArray fourBars()
{
    return midiFile(tempo(0, 500000) + endOfTrack(4 * 1920));
}

QByteArray oneBarRuns(int runs)
{
    QByteArray track = tempo(0, 500000);
    // The first run has its tempo already; three runs get 500000, 600000, 500000.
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
    // The size field covers the whole image: 224 is the head of 8 plus 9 slots of 24 bytes, which
    // holds for up to nine entries.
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
