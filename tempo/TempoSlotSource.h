#pragma once

#include "tempo/TempoConversion.h"

#include <QString>

struct TempoSlot;

// What a file gives a slot, for a row's load or drop and for qvn: the tempo
// map of a Standard MIDI File, named after the file, or the first non-empty
// slot of a backup file (suffix "qvn") with its stored name. Count-in and
// loop never come from the file.
namespace TempoSlotSource {

enum class Result {
    Loaded,
    NoTempoMap,       // neither a MIDI file with a tempo map nor a backup file
    UnreadableBackup, // named as a backup, but not a readable image
    EmptyBackup,      // a backup file whose slots are all empty
};

// On Loaded the map, the name and the source file (the MIDI file; none for
// a backup's slot) are in `slot`; otherwise `slot` is untouched and
// `reason` says why (the system's reason when the file could not be read;
// empty for an empty backup). The file is read once: its check, its events
// and its tick rate come from the same bytes even when another program
// rewrites it meanwhile. `report`, when given, has what the conversion of a
// MIDI file tells beyond the map (nothing for a backup).
Result read(const QString& path, TempoSlot& slot, QString& reason, TempoConversion::Report* report = nullptr);
// The same for MIDI files only: a backup file is no tempo map here.
Result readMidiFile(const QString& path, TempoSlot& slot, QString& reason,
                    TempoConversion::Report* report = nullptr);

} // namespace TempoSlotSource
