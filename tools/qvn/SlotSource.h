#pragma once

#include "common/TempoMapItem.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoSlotSource.h"

#include <QByteArray>
#include <QString>

class TempoMapStore;
class TempoSlotSet;

// What a file gives a slot (TempoSlotSource, as a row takes it) and qvn's
// words for what the slot set and its files say: a file that gives no
// slot, a set too large for the device, a backup that cannot be read or
// written.
namespace SlotSource {

struct Content
{
    TempoMap items;
    QByteArray name; // the 16-byte name field (a stored name up to its first NUL, as a row shows it)
    // What the conversion of a MIDI file tells beyond the map (nothing for a backup).
    TempoConversion::Report report;
};

using Result = TempoSlotSource::Result;

// On a result other than Loaded, `reason` says why (the system's reason
// when the file could not be read).
Result fromMidiFile(const QString& path, Content& content, QString& reason);
Result fromFile(const QString& path, Content& content, QString& reason);

// Why the set does not fit the device's tempo-map memory; empty when it does.
QString capacityProblem(const TempoSlotSet& set);

// Loads a backup file into `store`; why not, when it cannot be (empty when it could).
QString loadBackup(const QString& path, TempoMapStore& store);
// Writes the set to a backup file; why not, when it cannot be (empty when it could).
QString saveBackup(const TempoSlotSet& set, const QString& path);

// Why `path` cannot be read as a file ("No such file or directory", a FIFO,
// ...); empty when it can.
QString accessProblem(const QString& path);
// The message for a result other than Loaded, with its reason when there is one.
QString message(Result result, const QString& reason = QString());

} // namespace SlotSource
