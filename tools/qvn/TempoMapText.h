#pragma once

#include "common/TempoMapItem.h"
#include "tempo/TempoMapStore.h"

#include <QString>
#include <QStringList>
#include <QVector>

// How the tool writes tempo maps: readable lines, and the JSON that scripts
// read (a run: numerator, denominatorExponent, repeats, tempo in hundredths
// of a beat per minute, the four stored bytes in hex).
namespace TempoMapText {

// "8 bars 4/4 120.00 BPM"
QString run(TempoMapItem item);
QStringList runs(const TempoMap& map);

QString runJson(TempoMapItem item);
QString runsJson(const TempoMap& map);

// "version 2", then per slot a line with its number, name, count-in and loop
// (version 2 only), a line per run and the map's end line ("16 bars, 0:30.0").
QStringList slotLines(int version, const QVector<StoredSlot>& stored);
// {"version": 2, "slots": [{"slot": 1, "name": ..., "countIn": ..., "loop": ..., "bars": ...,
// "seconds": ..., "items": [...]}, ...]}; countIn and loop are null for a version-1 image, seconds
// when a run has tempo 0.
QString slotsJson(int version, const QVector<StoredSlot>& stored);

} // namespace TempoMapText
