#pragma once

#include "tempo/TempoMapStore.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Tempo-map fixtures: MIDI files of a known map size and backup images.
namespace TempoFiles {

// The item a run of 255 bars of 4/4 at 120 beats per minute becomes.
TempoMapItem fullItem();
TempoMap fullItems(int count);

// A Standard MIDI File (format 0, 96 ticks per quarter note) whose track
// holds only an end of track `items` × 255 bars after its start: its tempo
// map is `items` × fullItem(). Up to 2741 items fit a delta time.
QByteArray midiOfItems(int items);

TempoSlotRecord record(const TempoMap& items, const QString& name, bool loop = false, int countIn = 0);
// Nine records, the given slots (by index) and "empty" ones elsewhere.
QVector<TempoSlotRecord> nineSlots(const QMap<int, TempoSlotRecord>& filled);

// The version-2 image of the records, as the page sends and saves it.
QByteArray image(const QVector<TempoSlotRecord>& records);
// A version-1 image: nine 20-byte entries without count-in and loop.
QByteArray legacyImage(const QVector<TempoSlotRecord>& records);

} // namespace TempoFiles
