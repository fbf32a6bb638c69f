#include "tempo/TempoSlotSource.h"

#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"

#include <QFileInfo>

namespace TempoSlotSource {

namespace {

Result fromMidi(const MidiFileIn& reader, const QString& path, TempoSlot& slot, QString& reason,
                TempoConversion::Report* report)
{
    TempoMap map;
    if (!TempoConversion::convert(reader, map, report)) {
        reason = TempoConversion::noTempoMapReason();
        return Result::NoTempoMap;
    }
    slot.map = map;
    // The base name whole: the stored name is its first 16 bytes.
    slot.name = TempoMapStore::nameField(QFileInfo(path).baseName());
    slot.sourceFile = path;
    return Result::Loaded;
}

Result fromBackup(const QString& path, TempoSlot& slot, QString& reason)
{
    TempoMapStore store;
    if (!store.loadFromFile(path)) {
        reason = store.errorString();
        return Result::UnreadableBackup;
    }
    for (const StoredSlot& stored : store.storedSlots()) {
        if (stored.items.isEmpty())
            continue;
        slot.map = stored.items;
        slot.name = TempoMapStore::nameField(stored.nameText());
        slot.sourceFile.clear();
        TempoConversion::dumpTempoMap(slot.map);
        return Result::Loaded;
    }
    reason.clear();
    return Result::EmptyBackup;
}

} // namespace

Result read(const QString& path, TempoSlot& slot, QString& reason, TempoConversion::Report* report)
{
    const MidiFileIn reader(path);
    if (reader.isValid())
        return fromMidi(reader, path, slot, reason, report);
    if (reader.failure() != MidiFileIn::Failure::Unreadable && QFileInfo(path).suffix() == QLatin1String("qvn"))
        return fromBackup(path, slot, reason);
    reason = reader.errorString();
    return Result::NoTempoMap;
}

Result readMidiFile(const QString& path, TempoSlot& slot, QString& reason, TempoConversion::Report* report)
{
    const MidiFileIn reader(path);
    if (reader.isValid())
        return fromMidi(reader, path, slot, reason, report);
    reason = reader.errorString();
    return Result::NoTempoMap;
}

} // namespace TempoSlotSource
