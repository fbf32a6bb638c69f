#include "tempo/TempoMapStore.h"

#include "common/FileAccess.h"
#include "common/Log.h"


#include <climits>
#include <cstring>

namespace {

// Fields are stored low byte first; assembling them by shifts works on any host byte order and at
// odd addresses.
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

// Sizes in bytes. The offset of the first entry and the fields at entry bytes 0 to 19 are read
// alike in both versions.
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

// One hook shared by all stores, created on first use; every saveToFile passes the one set at that
// time.
std::function<void()>& saveInterruption()
{
    static std::function<void()> interruption;
    return interruption;
}

} // namespace

// A name that fills the whole field has no terminating zero, so the field's size is then the end.
QString StoredSlot::nameText() const
{
    const int end = name.indexOf('\0');
    return QString::fromLatin1(name.constData(), end < 0 ? name.size() : end);
}

TempoMapStore::TempoMapStore()
{
    prepareHeader(mImageHeader, kHeaderSize, 2);
    prepareHeader(mLegacyHeader, kLegacyHeaderSize, 1);
}

TempoMapStore::~TempoMapStore()
{
    release();
}

// Yields exactly kNameSize bytes: longer names are cut, shorter ones padded with zeros.
QByteArray TempoMapStore::nameField(const QString& name)
{
    QByteArray field = name.toLatin1().left(kNameSize);
    field.append(kNameSize - field.size(), '\0');
    return field;
}

// Fills a version 2 image. Records past kSlotCount are ignored, and slots without a record keep an
// all-zero entry. When the maps are too large, the store is left empty because the old data is
// already released.
void TempoMapStore::buildFromSlots(const QVector<TempoSlotRecord>& records)
{
    release();
    mVersion = 2;
    prepareHeader(mImageHeader, kHeaderSize, 2);

    qint64 dataSize = 0;
    for (int slot = 0; slot < kSlotCount && slot < records.size(); ++slot)
        dataSize += qint64(records[slot].items.size()) * TempoMapItems::kItemBytes;
    // The sum is tested in 64 bits before it is narrowed to int and to the header's 16-bit fields.
    if (dataSize > kMaxDataSize) {
        QVN_LOG << "TempoMapStore: the tempo maps take" << dataSize << "bytes, more than an image holds ("
                << kMaxDataSize << ")";
        return;
    }

    mDataSize = int(dataSize);
    // The length field counts the header too; takeImage compares it with the size of a backup
    // file.
    writeLe16(mImageHeader + 4, std::uint16_t(mDataSize + kHeaderSize));
    mImageHeader[6] = kSlotCount;
    mOwnData.reserve(mDataSize);
    for (int slot = 0; slot < kSlotCount && slot < records.size(); ++slot) {
        const TempoSlotRecord& record = records[slot];
        std::uint8_t* entry = mImageHeader + kEntriesOffset + slot * kEntrySize;
        const QByteArray name = record.name.left(kNameSize).leftJustified(kNameSize, '\0');
        std::memcpy(entry + 4, name.constData(), kNameSize);
        // The top bit is the loop flag, the low seven bits the count-in: looping with a count-in
        // of 2 gives 0x82, and a count-in of 200 is limited to 127.
        entry[20] = std::uint8_t((record.loop ? 0x80 : 0) | qBound(0, record.countIn, 0x7F));
        // An empty slot keeps its name and flags; its length of 0 marks it as having no items.
        if (record.items.isEmpty())
            continue;
        // The offset is relative to the data area and equals what has been appended so far, so it
        // must be written before this slot's items are added.
        writeLe16(entry, std::uint16_t(mOwnData.size()));
        writeLe16(entry + 2, std::uint16_t(record.items.size() * TempoMapItems::kItemBytes));
        mOwnData.append(TempoMapItems::toByteArray(record.items));
    }
    mHasData = true;
}

// A version 1 image can be loaded and read but is not written out. An image built from slots that
// are all empty has data set, yet nothing to write.
bool TempoMapStore::hasImageToWrite() const
{
    return mHasData && mVersion == 2 && !mOwnData.isEmpty();
}

QByteArray TempoMapStore::image() const
{
    if (!hasImageToWrite())
        return QByteArray();
    QByteArray image(reinterpret_cast<const char*>(mImageHeader), kHeaderSize);
    image.append(mOwnData);
    return image;
}

void TempoMapStore::setSaveInterruption(std::function<void()> interruption)
{
    saveInterruption() = std::move(interruption);
}

QString TempoMapStore::notABackupText()
{
    return tr("The file is not a Quavrint Sync tempo map backup, or it is damaged");
}

bool TempoMapStore::fail(const QString& reason)
{
    mError = reason;
    return false;
}

bool TempoMapStore::saveToFile(const QString& path)
{
    mError.clear();
    if (!hasImageToWrite())
        return fail(tr("There is no tempo map to save"));
    QString reason;
    if (!FileAccess::replaceWhole(path, image(), &reason, saveInterruption()))
        return fail(reason);
    return true;
}

// Checks the image and, only once every check has passed, stores its version, header and data
// size; a refusal changes nothing but mError. The order matters, as each length test covers the
// bytes read after it. The signature is required of backup files only, as is the match of the
// version 2 length field.
bool TempoMapStore::takeImage(const std::uint8_t* image, qint64 length, bool backupFile)
{
    if (backupFile && (length < 3 || std::memcmp(image, "QVN", 3) != 0))
        return fail(tr("It does not begin with the signature \"QVN\""));
    if (length < 4)
        return fail(tr("It is %1 bytes long, too short for an image").arg(length));
    const Layout layout = layoutOf(image[3]);
    if (layout.headerSize == 0)
        return fail(tr("Its version %1 is not known (1 and 2 are)").arg(image[3]));
    if (length < layout.headerSize)
        return fail(tr("It is %1 bytes long, shorter than the %2-byte header of version %3")
                        .arg(length)
                        .arg(layout.headerSize)
                        .arg(image[3]));
    // The data size is held as an int here and in takeData's copy.
    if (length - layout.headerSize > INT_MAX)
        return fail(tr("It is %1 bytes long, far more than an image holds").arg(length));
    if (backupFile && image[3] == 2 && readLe16(image + 4) != length)
        return fail(tr("Its length field says %1 bytes, but the file has %2").arg(readLe16(image + 4)).arg(length));
    const qint64 dataSize = length - layout.headerSize;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::uint8_t* entry = image + kEntriesOffset + slot * layout.entrySize;
        const int offset = readLe16(entry);
        const int bytes = readLe16(entry + 2);
        // The offset of an empty slot is not checked; storedSlots does not use it either.
        if (bytes == 0)
            continue;
        if (bytes % TempoMapItems::kItemBytes != 0)
            return fail(tr("Slot %1 holds %2 bytes, which are no whole tempo-map items").arg(slot + 1).arg(bytes));
        // Two 16-bit values add up to at most 131070, so the int sum cannot overflow. Offset 100
        // with 20 bytes needs a data area of at least 120.
        if (offset + bytes > dataSize)
            return fail(tr("Slot %1 lies outside the data area (bytes %2 to %3 of %4)")
                            .arg(slot + 1)
                            .arg(offset)
                            .arg(offset + bytes)
                            .arg(dataSize));
    }
    mVersion = image[3];
    // Only the header of the image's own version is replaced; storedSlots picks between the two by
    // mVersion.
    std::memcpy(mVersion == 1 ? mLegacyHeader : mImageHeader, image, size_t(layout.headerSize));
    mDataSize = int(dataSize);
    return true;
}

bool TempoMapStore::loadFromFile(const QString& path)
{
    // Released before anything can fail, so a failed load leaves an empty store, not the earlier
    // map.
    release();
    mError.clear();
    // What a killed save left beside it goes first, unread.
    FileAccess::removeLeftovers(path);
    QFile file;
    QString reason;
    if (!FileAccess::openForReading(file, path, &reason))
        return fail(reason);
    if (file.size() == 0)
        return fail(tr("The file is empty"));
    if (file.size() > kMaxBackupBytes)
        return fail(tr("It is %1 bytes long, far more than an image holds").arg(file.size()));
    // Read, not mapped: another program may cut the file while it is held,
    // and touching a mapped page beyond its new end ends the process.
    const QByteArray image = file.read(kMaxBackupBytes + 1);
    // Tells a read error from short content, which takeImage would otherwise report as a missing
    // signature.
    if (image.isEmpty() && file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return takeData(reinterpret_cast<const std::uint8_t*>(image.constData()), image.size(), true);
}

bool TempoMapStore::loadFromReceived(const std::uint8_t* bytes, int length)
{
    release();
    mError.clear();
    if (!bytes)
        return fail(tr("No image was received"));
    return takeData(bytes, length, false);
}

// takeImage must come first, because it sets the mVersion that gives the header size. The data is
// copied without the header, so slot offsets index it directly and the caller's buffer is not
// needed afterwards.
bool TempoMapStore::takeData(const std::uint8_t* image, qint64 length, bool backupFile)
{
    if (!takeImage(image, length, backupFile))
        return false;
    const int headerSize = layoutOf(std::uint8_t(mVersion)).headerSize;
    mOwnData = QByteArray(reinterpret_cast<const char*>(image) + headerSize, int(length - headerSize));
    mHasData = true;
    return true;
}

// Headers and version stay as they were; mHasData being false keeps them from being read as an
// image.
void TempoMapStore::release()
{
    mOwnData.clear();
    mHasData = false;
    mDataSize = 0;
}

// The pointer leads into mOwnData and holds until the next build, load or release.
const std::uint8_t* TempoMapStore::dataArea() const
{
    if (!mHasData)
        return nullptr;
    return reinterpret_cast<const std::uint8_t*>(mOwnData.constData());
}

// Gives an empty list without an image, otherwise kSlotCount entries, empty slots included.
// Offsets are used without a further check, relying on takeImage or buildFromSlots having kept
// them inside the data area.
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
        // Only version 2 entries carry the flag byte: 0x82 reads back as looping with a count-in
        // of 2.
        if (mVersion == 2) {
            out.hasFlags = true;
            out.loop = (entry[20] & 0x80) != 0;
            out.countIn = entry[20] & 0x7F;
        }
    }
    return stored;
}
