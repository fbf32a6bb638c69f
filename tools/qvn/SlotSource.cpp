#include "SlotSource.h"

#include "common/FileAccess.h"
#include "device/DeviceFacts.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"

namespace SlotSource {

namespace {

Result taken(Result result, const TempoSlot& slot, Content& content)
{
    if (result == Result::Loaded) {
        content.items = slot.map;
        content.name = slot.name;
    }
    return result;
}

} // namespace

Result fromMidiFile(const QString& path, Content& content, QString& reason)
{
    TempoSlot slot;
    return taken(TempoSlotSource::readMidiFile(path, slot, reason, &content.report), slot, content);
}

Result fromFile(const QString& path, Content& content, QString& reason)
{
    TempoSlot slot;
    return taken(TempoSlotSource::read(path, slot, reason, &content.report), slot, content);
}

QString capacityProblem(const TempoSlotSet& set)
{
    const qint64 bytes = set.totalBytes();
    if (bytes <= DeviceFacts::kTempoMapCapacity)
        return QString();
    return QStringLiteral("The tempo maps take %1 bytes, more than the %2 bytes the device holds")
        .arg(bytes)
        .arg(DeviceFacts::kTempoMapCapacity);
}

QString accessProblem(const QString& path)
{
    return FileAccess::readProblem(path);
}

QString loadBackup(const QString& path, TempoMapStore& store)
{
    // Asked first, so that a missing or unreadable file gets its own reason instead of being
    // called no backup.
    const QString problem = accessProblem(path);
    if (!problem.isEmpty())
        return problem;
    return store.loadFromFile(path) ? QString() : message(Result::UnreadableBackup, store.errorString());
}

QString saveBackup(const TempoSlotSet& set, const QString& path)
{
    TempoMapStore store;
    set.writeTo(store);
    if (store.saveToFile(path))
        return QString();
    return QStringLiteral("The backup file cannot be written: %1").arg(store.errorString());
}

QString message(Result result, const QString& reason)
{
    QString text;
    switch (result) {
    case Result::Loaded:
        break;
    case Result::NoTempoMap:
        text = QStringLiteral("The file does not contain a tempo map");
        break;
    case Result::UnreadableBackup:
        text = TempoMapStore::notABackupText();
        break;
    case Result::EmptyBackup:
        text = QStringLiteral("The backup file holds no tempo map");
        break;
    }
    // The reason follows the text after a colon and is left out when empty, so no colon is left
    // dangling.
    return reason.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, reason);
}

} // namespace SlotSource
