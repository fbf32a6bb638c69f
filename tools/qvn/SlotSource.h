#pragma once

#include "common/TempoMapItem.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoMapStore.h"

#include <QByteArray>
#include <QString>

// What a slot row makes of a file: the tempo map of a Standard MIDI File,
// named after the file, or the first non-empty slot of a backup file (suffix
// "qvn") with its stored name. Count-in and loop never come from the file.
namespace SlotSource {


struct Content
{
    TempoMap items;
    QByteArray name; // the 16-byte name field (a stored name up to its first NUL, as a row shows it)
    // What the conversion of a MIDI file tells beyond the map (nothing for a backup).
    TempoConversion::Report report;
};

enum class Result {
    Loaded,
    NoTempoMap,       // neither a MIDI file with a tempo map nor a backup file
    UnreadableBackup, // named as a backup, but not a readable image
    EmptyBackup,      // a backup file whose slots are all empty
};

// On a result other than Loaded, `reason` says why (the system's reason
// when the file could not be read).
Result fromMidiFile(const QString& path, Content& content, QString& reason);
Result fromFile(const QString& path, Content& content, QString& reason);

// The name a MIDI file gives its slot: the base name up to the first dot.
QByteArray nameOf(const QString& path);

// The rows that a stored set fills, as the page hands them back for an
// image: an empty slot is named "empty", a count-in is at most 8, and a
// version-1 set brings no count-in or loop (fresh rows have none).
QVector<TempoSlotRecord> rowsOf(const QVector<StoredSlot>& stored);
// The space the rows take in bytes, and how many of them hold a tempo map.
int bytesOf(const QVector<TempoSlotRecord>& rows);
int filledOf(const QVector<TempoSlotRecord>& rows);
// Why the rows do not fit the device's tempo-map memory; empty when they do.
QString capacityProblem(const QVector<TempoSlotRecord>& rows);

// Loads a backup file into `store`; why not, when it cannot be (empty when it could).
QString loadBackup(const QString& path, TempoMapStore& store);
// Writes the rows to a backup file; why not, when it cannot be (empty when it could).
QString saveBackup(const QVector<TempoSlotRecord>& rows, const QString& path);

// Why `path` cannot be read as a file ("No such file or directory", a FIFO,
// ...); empty when it can.
QString accessProblem(const QString& path);
// The message for a result other than Loaded, with its reason when there is one.
QString message(Result result, const QString& reason = QString());

} // namespace SlotSource
