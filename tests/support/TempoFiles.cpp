#include "support/TempoFiles.h"

#include <QtEndian>

namespace TempoFiles {

namespace {

QByteArray varLength(quint32 value)
{
    // The lowest seven bits go last and without the top bit; each higher group is put in front
    // with it set. 97920 ticks (one item) become 85 FD 00, and 0 still gives one byte.
    QByteArray bytes(1, char(value & 0x7F));
    while (value >>= 7)
        bytes.prepend(char(0x80 | (value & 0x7F)));
    return bytes;
}

void appendLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

} // namespace

TempoMapItem fullItem()
{
    return TempoMapItems::pack(0x42, 255, 12000);
}

TempoMap fullItems(int count)
{
    return TempoMap(count, fullItem());
}

QByteArray midiOfItems(int items)
{
    const int division = 96;
    const quint32 ticks = quint32(items) * 255 * 4 * division;
    // No tempo or time signature is written, so the MIDI defaults of 120 beats per minute and 4/4
    // apply. The explicit length keeps the zero byte.
    QByteArray track = varLength(ticks) + QByteArray("\xFF\x2F\x00", 3);
    QByteArray file("MThd\0\0\0\x06\0\0\0\x01", 12);
    file.append(char(division >> 8)).append(char(division & 0xFF));
    file.append("MTrk", 4);
    char length[4];
    qToBigEndian<quint32>(quint32(track.size()), length);
    file.append(length, 4);
    return file + track;
}

TempoSlotRecord record(const TempoMap& items, const QString& name, bool loop, int countIn)
{
    TempoSlotRecord slot;
    slot.items = items;
    slot.name = TempoMapStore::nameField(name);
    slot.loop = loop;
    slot.countIn = countIn;
    return slot;
}

QVector<TempoSlotRecord> nineSlots(const QMap<int, TempoSlotRecord>& filled)
{
    QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount, record({}, QStringLiteral("empty")));
    // Keys are indexes into the list and must lie below kSlotCount.
    for (auto it = filled.cbegin(); it != filled.cend(); ++it)
        records[it.key()] = it.value();
    return records;
}

QByteArray image(const QVector<TempoSlotRecord>& records)
{
    TempoMapStore store;
    store.buildFromSlots(records);
    return store.image();
}

QByteArray legacyImage(const QVector<TempoSlotRecord>& records)
{
    QByteArray header("QVN\x01\0\0\0\0", 8);
    QByteArray data;
    for (const TempoSlotRecord& slot : records) {
        // Offsets count from the end of the header; an empty slot gets offset 0 and length 0.
        appendLe16(header, slot.items.isEmpty() ? 0 : data.size());
        appendLe16(header, slot.items.size() * TempoMapItems::kItemBytes);
        header.append(slot.name.leftJustified(TempoMapStore::kNameSize, '\0', true));
        data.append(TempoMapItems::toByteArray(slot.items));
    }
    return header + data;
}

} // namespace TempoFiles
