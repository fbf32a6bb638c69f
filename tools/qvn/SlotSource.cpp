#include "SlotSource.h"
#include "device/DeviceFacts.h"

#include "common/FileAccess.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoMapStore.h"
#include "transfer/TransferOutManager.h"

#include <QFileInfo>

namespace SlotSource {

QByteArray nameOf(const QString& path)
{
    return TempoMapStore::nameField(QFileInfo(path).baseName());
}

Result fromMidiFile(const QString& path, Content& content, QString& reason)
{
    TempoMap map;
    if (!TempoConversion::mapFromFile(path, map, nullptr, &reason, &content.report))
        return Result::NoTempoMap;
    content.items = map;
    content.name = nameOf(path);
    return Result::Loaded;
}

Result fromFile(const QString& path, Content& content, QString& reason)
{
    MidiFileIn::Failure failure = MidiFileIn::Failure::None;
    if (probeMidiFile(path, &failure, &reason))
        return fromMidiFile(path, content, reason);
    if (failure == MidiFileIn::Failure::Unreadable || QFileInfo(path).suffix() != QLatin1String("qvn"))
        return Result::NoTempoMap;
    TempoMapStore store;
    if (!store.loadFromFile(path)) {
        reason = store.errorString();
        return Result::UnreadableBackup;
    }
    for (const StoredSlot& slot : store.storedSlots()) {
        if (slot.items.isEmpty())
            continue;
        content.items = slot.items;
        content.name = TempoMapStore::nameField(slot.nameText());
        return Result::Loaded;
    }
    reason.clear();
    return Result::EmptyBackup;
}

QVector<TempoSlotRecord> rowsOf(const QVector<StoredSlot>& stored)
{
    QVector<TempoSlotRecord> rows(TempoMapStore::kSlotCount);
    for (int i = 0; i < rows.size() && i < stored.size(); ++i) {
        const StoredSlot& slot = stored[i];
        TempoSlotRecord& row = rows[i];
        row.items = slot.items;
        row.name = slot.items.isEmpty() ? TempoMapStore::nameField(QStringLiteral("empty"))
                                        : TempoMapStore::nameField(slot.nameText());
        row.loop = slot.hasFlags && slot.loop;
        row.countIn = slot.hasFlags ? qMin(slot.countIn, DeviceFacts::kMaxCountIn) : 0;
    }
    return rows;
}

int bytesOf(const QVector<TempoSlotRecord>& rows)
{
    int bytes = 0;
    for (const TempoSlotRecord& row : rows)
        bytes += row.items.size() * TempoMapItems::kItemBytes;
    return bytes;
}

int filledOf(const QVector<TempoSlotRecord>& rows)
{
    int filled = 0;
    for (const TempoSlotRecord& row : rows)
        filled += row.items.isEmpty() ? 0 : 1;
    return filled;
}

QString capacityProblem(const QVector<TempoSlotRecord>& rows)
{
    const int bytes = bytesOf(rows);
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
    const QString problem = accessProblem(path);
    if (!problem.isEmpty())
        return problem;
    return store.loadFromFile(path) ? QString() : message(Result::UnreadableBackup, store.errorString());
}

QString saveBackup(const QVector<TempoSlotRecord>& rows, const QString& path)
{
    TempoMapStore store;
    store.buildFromSlots(rows);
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
    return reason.isEmpty() ? text : QStringLiteral("%1: %2").arg(text, reason);
}

} // namespace SlotSource
