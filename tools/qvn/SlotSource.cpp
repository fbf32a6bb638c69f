#include "SlotSource.h"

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

Result fromMidiFile(const QString& path, Content& content)
{
    TempoMap map;
    if (!TempoConversion::mapFromFile(path, map))
        return Result::NoTempoMap;
    content.items = map;
    content.name = nameOf(path);
    return Result::Loaded;
}

Result fromFile(const QString& path, Content& content)
{
    if (probeMidiFile(path))
        return fromMidiFile(path, content);
    if (QFileInfo(path).suffix() != QLatin1String("qvn"))
        return Result::NoTempoMap;
    TempoMapStore store;
    if (!store.loadFromFile(path))
        return Result::UnreadableBackup;
    for (const StoredSlot& slot : store.storedSlots()) {
        if (slot.items.isEmpty())
            continue;
        content.items = slot.items;
        content.name = TempoMapStore::nameField(slot.nameText());
        return Result::Loaded;
    }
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
        row.countIn = slot.hasFlags ? qMin(slot.countIn, kMaxCountIn) : 0;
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
    if (bytes <= TransferOutManager::kTempoMapCapacity)
        return QString();
    return QStringLiteral("The tempo maps take %1 bytes, more than the %2 bytes the device holds")
        .arg(bytes)
        .arg(TransferOutManager::kTempoMapCapacity);
}

QString accessProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("No such file");
    if (info.isDir())
        return QStringLiteral("The path is a folder, not a file");
    if (!info.isReadable())
        return QStringLiteral("The file cannot be read");
    return QString();
}

QString loadBackup(const QString& path, TempoMapStore& store)
{
    const QString problem = accessProblem(path);
    if (!problem.isEmpty())
        return problem;
    return store.loadFromFile(path) ? QString() : message(Result::UnreadableBackup);
}

QString message(Result result)
{
    switch (result) {
    case Result::Loaded:
        break;
    case Result::NoTempoMap:
        return QStringLiteral("The file does not contain a tempo map");
    case Result::UnreadableBackup:
        return QStringLiteral("The file is not a Quavrint Sync tempo map backup, or it is damaged");
    case Result::EmptyBackup:
        return QStringLiteral("The backup file holds no tempo map");
    }
    return QString();
}

} // namespace SlotSource
