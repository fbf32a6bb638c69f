#include "tempo/TempoMapStore.h"

#include "common/Log.h"

#include <QDir>
#include <QSaveFile>

#include <climits>
#include <cstring>

namespace {

std::uint16_t readLe16(const std::uint8_t* bytes)
{
    return std::uint16_t(bytes[0] | (bytes[1] << 8));
}

void writeLe16(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = std::uint8_t(value);
    bytes[1] = std::uint8_t(value >> 8);
}

void prepareHeader(std::uint8_t* header, int size, std::uint8_t version)
{
    std::memset(header, 0, size_t(size));
    std::memcpy(header, "QVN", 3);
    header[3] = version;
}

struct Layout
{
    int headerSize;
    int entrySize;
};

// The layout that an image's version byte announces; headerSize 0 for none.
Layout layoutOf(std::uint8_t version)
{
    switch (version) {
    case 1:
        return {TempoMapStore::kLegacyHeaderSize, TempoMapStore::kLegacyEntrySize};
    case 2:
        return {TempoMapStore::kHeaderSize, TempoMapStore::kEntrySize};
    default:
        return {0, 0};
    }
}

// Whether every non-empty slot entry lies inside the data area in whole items.
bool entriesFit(const std::uint8_t* header, const Layout& layout, qint64 dataSize)
{
    for (int slot = 0; slot < TempoMapStore::kSlotCount; ++slot) {
        const std::uint8_t* entry = header + TempoMapStore::kEntriesOffset + slot * layout.entrySize;
        const int offset = readLe16(entry);
        const int length = readLe16(entry + 2);
        if (length == 0)
            continue;
        if (length % TempoMapItems::kItemBytes != 0 || offset + length > dataSize)
            return false;
    }
    return true;
}

} // namespace

QString StoredSlot::nameText() const
{
    const int end = name.indexOf('\0');
    return QString::fromLatin1(name.constData(), end < 0 ? name.size() : end);
}

TempoMapStore::TempoMapStore()
    : mTemporaryFile(QDir::tempPath() + QStringLiteral("/quavrint-tempomap-XXXXXX.qvn"))
{
    prepareHeader(mImageHeader, kHeaderSize, 2);
    prepareHeader(mLegacyHeader, kLegacyHeaderSize, 1);
}

TempoMapStore::~TempoMapStore()
{
    release();
}

QByteArray TempoMapStore::nameField(const QString& name)
{
    QByteArray field = name.toLatin1().left(kNameSize);
    field.append(kNameSize - field.size(), '\0');
    return field;
}

void TempoMapStore::buildFromSlots(const QVector<TempoSlotRecord>& records)
{
    release();
    mVersion = 2;
    prepareHeader(mImageHeader, kHeaderSize, 2);

    qint64 dataSize = 0;
    for (int slot = 0; slot < kSlotCount && slot < records.size(); ++slot)
        dataSize += qint64(records[slot].items.size()) * TempoMapItems::kItemBytes;
    if (dataSize > kMaxDataSize) {
        QVN_LOG << "TempoMapStore: the tempo maps take" << dataSize << "bytes, more than an image holds ("
                << kMaxDataSize << ")";
        return;
    }

    mDataSize = int(dataSize);
    writeLe16(mImageHeader + 4, std::uint16_t(mDataSize + kHeaderSize));
    mImageHeader[6] = kSlotCount;
    mOwnData.reserve(mDataSize);
    for (int slot = 0; slot < kSlotCount && slot < records.size(); ++slot) {
        const TempoSlotRecord& record = records[slot];
        std::uint8_t* entry = mImageHeader + kEntriesOffset + slot * kEntrySize;
        const QByteArray name = record.name.left(kNameSize).leftJustified(kNameSize, '\0');
        std::memcpy(entry + 4, name.constData(), kNameSize);
        entry[20] = std::uint8_t((record.loop ? 0x80 : 0) | qBound(0, record.countIn, 0x7F));
        if (record.items.isEmpty())
            continue;
        writeLe16(entry, std::uint16_t(mOwnData.size()));
        writeLe16(entry + 2, std::uint16_t(record.items.size() * TempoMapItems::kItemBytes));
        mOwnData.append(TempoMapItems::toByteArray(record.items));
    }
    mHasData = true;
}

bool TempoMapStore::hasImageToWrite() const
{
    return mHasData && mVersion == 2 && !mOwnData.isEmpty();
}

bool TempoMapStore::writeImage(QIODevice& device) const
{
    return device.write(reinterpret_cast<const char*>(mImageHeader), kHeaderSize) == kHeaderSize
        && device.write(mOwnData) == mOwnData.size();
}

bool TempoMapStore::writeTemporaryFile()
{
    if (!hasImageToWrite())
        return false;
    if (!mTemporaryFile.isOpen() && !mTemporaryFile.open())
        return false;
    return mTemporaryFile.seek(0) && mTemporaryFile.resize(0) && writeImage(mTemporaryFile)
        && mTemporaryFile.flush();
}

bool TempoMapStore::saveToFile(const QString& path)
{
    if (!hasImageToWrite())
        return false;
    // A new file replaces the old one only once it is complete; where the
    // folder allows no new file beside it, the file is written in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() does not see a write error of the final flush (a full
    // disk): it would put the partial file in place of the old one.
    if (!writeImage(file) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TempoMapStore::takeImage(const std::uint8_t* image, qint64 length)
{
    if (length < 4)
        return false;
    const Layout layout = layoutOf(image[3]);
    if (layout.headerSize == 0 || length < layout.headerSize || length - layout.headerSize > INT_MAX
        || !entriesFit(image, layout, length - layout.headerSize))
        return false;
    mVersion = image[3];
    std::memcpy(mVersion == 1 ? mLegacyHeader : mImageHeader, image, size_t(layout.headerSize));
    mDataSize = int(length - layout.headerSize);
    return true;
}

bool TempoMapStore::loadFromFile(const QString& path)
{
    release();
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->size() < 4)
        return false;
    const std::uint8_t* image = file->map(0, file->size());
    if (!image || !takeImage(image, file->size()))
        return false;
    mMappedData = image + layoutOf(std::uint8_t(mVersion)).headerSize;
    mBackupFile = std::move(file);
    mHasData = true;
    return true;
}

bool TempoMapStore::loadFromReceived(const std::uint8_t* bytes, int length)
{
    release();
    if (!bytes || !takeImage(bytes, length))
        return false;
    const int headerSize = layoutOf(std::uint8_t(mVersion)).headerSize;
    mOwnData = QByteArray(reinterpret_cast<const char*>(bytes) + headerSize, length - headerSize);
    mHasData = true;
    return true;
}

void TempoMapStore::release()
{
    mMappedData = nullptr;
    mBackupFile.reset();
    mOwnData.clear();
    mHasData = false;
    mDataSize = 0;
}

const std::uint8_t* TempoMapStore::dataArea() const
{
    if (!mHasData)
        return nullptr;
    if (mBackupFile)
        return mMappedData;
    return reinterpret_cast<const std::uint8_t*>(mOwnData.constData());
}

QVector<StoredSlot> TempoMapStore::storedSlots() const
{
    QVector<StoredSlot> stored;
    const std::uint8_t* data = dataArea();
    const Layout layout = layoutOf(std::uint8_t(mVersion));
    if (!data || layout.headerSize == 0)
        return stored;
    const std::uint8_t* header = mVersion == 1 ? mLegacyHeader : mImageHeader;
    stored.resize(kSlotCount);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::uint8_t* entry = header + kEntriesOffset + slot * layout.entrySize;
        StoredSlot& out = stored[slot];
        out.name = QByteArray(reinterpret_cast<const char*>(entry + 4), kNameSize);
        const int length = readLe16(entry + 2);
        if (length > 0)
            out.items = TempoMapItems::fromByteArray(reinterpret_cast<const char*>(data) + readLe16(entry), length);
        if (mVersion == 2) {
            out.hasFlags = true;
            out.loop = (entry[20] & 0x80) != 0;
            out.countIn = entry[20] & 0x7F;
        }
    }
    return stored;
}
