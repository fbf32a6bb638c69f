// Any bytes as a tempo-map image, received from the device and as a backup
// file: a file takes no image that the device's would not, both read out the
// same stored, and a taken set built anew reads back the same.
#include "tempo/TempoMapStore.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

QString backupPath()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/qvn-fuzz-%1.qvn").arg(::getpid());
    return path;
}

void removeBackup()
{
    QFile::remove(backupPath());
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameSlots(const QVector<StoredSlot>& a, const QVector<StoredSlot>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].items != b[i].items || a[i].name != b[i].name || a[i].hasFlags != b[i].hasFlags
            || a[i].loop != b[i].loop || a[i].countIn != b[i].countIn)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(discard);
    // The path first, so that it still exists when the file is removed.
    backupPath();
    std::atexit(removeBackup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x20000)
        return 0;
    TempoMapStore received;
    const bool taken = received.loadFromReceived(data, int(size));
    const QVector<StoredSlot> stored = received.storedSlots();
    check(taken == received.hasDataArea() && (taken ? stored.size() == TempoMapStore::kSlotCount : stored.isEmpty()));

    {
        QFile file(backupPath());
        check(file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    // A backup file must also carry the signature and a true length: what
    // it takes, a received image takes the same way.
    TempoMapStore fromFile;
    const bool fileTaken = fromFile.loadFromFile(backupPath());
    check(fileTaken ? taken : fromFile.storedSlots().isEmpty() && !fromFile.errorString().isEmpty());
    if (fileTaken)
        check(fromFile.version() == received.version() && sameSlots(fromFile.storedSlots(), stored));
    if (!taken)
        return 0;

    // Built anew from what was read: the same stored, flags from version 2 on.
    QVector<TempoSlotRecord> records;
    for (const StoredSlot& slot : stored)
        records.append({slot.items, slot.name, slot.loop, slot.countIn});
    TempoMapStore built;
    built.buildFromSlots(records);
    check(built.hasDataArea());
    QByteArray image(reinterpret_cast<const char*>(built.imageHeader()), TempoMapStore::kHeaderSize);
    image.append(reinterpret_cast<const char*>(built.dataArea()), built.dataSize());
    TempoMapStore again;
    check(again.loadFromReceived(reinterpret_cast<const std::uint8_t*>(image.constData()), int(image.size())));
    const QVector<StoredSlot> rebuilt = again.storedSlots();
    for (int i = 0; i < stored.size(); ++i)
        check(rebuilt[i].items == stored[i].items && rebuilt[i].name == stored[i].name);
    return 0;
}
