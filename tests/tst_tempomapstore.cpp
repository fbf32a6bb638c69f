// The tempo-map image: building it from the slots, the image bytes and
// backup files, and reading images of versions 1 and 2 back out. A backup
// is never lost: saves that cannot complete leave the old file as it was.
#include "common/FileAccess.h"
#include "support/FileFaults.h"
#include "tempo/TempoMapStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The arguments are the time signature byte, the repeats and the tempo in hundredths of a beat per
// minute. The first two items differ in tempo alone, so swapped items within a slot are noticed as
// well as swapped slots.
const TempoMapItem kFourFour = TempoMapItems::pack(0x42, 8, 12000);
const TempoMapItem kSlower = TempoMapItems::pack(0x42, 8, 10000);
const TempoMapItem kWaltz = TempoMapItems::pack(0x63, 2, 9000);

QVector<TempoSlotRecord> emptySlots()
{
    // Items are left empty, but the name field is filled in: an empty slot still occupies an entry
    // in the image's header, and that entry carries a name.
    QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount);
    for (TempoSlotRecord& record : records)
        record.name = TempoMapStore::nameField("empty");
    return records;
}

// Slot 1: two items, count-in 2, loop; slot 3: one item; the rest empty.
QVector<TempoSlotRecord> exampleSlots()
{
    // Three items of 4 bytes make 12 bytes of data. With the 224-byte header, this set gives the
    // 236 bytes of the golden file.
    QVector<TempoSlotRecord> records = emptySlots();
    records[0] = {{kFourFour, kSlower}, TempoMapStore::nameField("Song One"), true, 2};
    records[2] = {{kWaltz}, TempoMapStore::nameField("Waltz"), false, 0};
    return records;
}

QByteArray goldenExample()
{
    // The environment variable QVN_TEST_DATA must name the test data folder. Without it, or
    // without the file, the result is an empty array, which example() catches by checking the size
    // before anything else.
    QFile file(QString::fromLocal8Bit(qgetenv("QVN_TEST_DATA")) + "/store/example-236.qvn");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, so a comparison with non-empty bytes also
    // proves that the file exists.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray le16(int value)
{
    // Low byte first: 236 becomes EC 00 and 0xFFF0 becomes F0 FF. Bits above the sixteenth are
    // dropped.
    return QByteArray(1, char(value)) + char(value >> 8);
}

// An image of `version` with the given (offset, length) entries and data.
QByteArray image(int version, const QList<QPair<int, int>>& entries, const QByteArray& data)
{
    // Built by hand rather than by the store, so the reading tests do not depend on the store's
    // own writing and can describe images it would not produce. The two versions differ in bytes 4
    // to 7 and in the size of a slot's entry.
    QByteArray bytes = QByteArray("QVN") + char(version);
    const int entrySize = version == 1 ? TempoMapStore::kLegacyEntrySize : TempoMapStore::kEntrySize;
    bytes += version == 1 ? QByteArray(4, '\0') : le16(TempoMapStore::kHeaderSize + data.size()) + "\x09" + '\0';
    for (int slot = 0; slot < TempoMapStore::kSlotCount; ++slot) {
        // Slots beyond the given list get offset 0 and length 0, which makes them empty. Offsets
        // count from the start of the data area, not of the image, and nothing is checked here, so
        // a test can pass a range outside the data.
        const QPair<int, int> entry = slot < entries.size() ? entries[slot] : qMakePair(0, 0);
        QByteArray field = le16(entry.first) + le16(entry.second) + TempoMapStore::nameField(QString("slot %1").arg(slot + 1));
        // Offset, length and name take 2 + 2 + 16 = 20 bytes, the whole entry in version 1.
        // Version 2 adds a flag byte and three zeros for 24. Nine entries after 8 leading bytes
        // give headers of 188 and 224 bytes.
        if (version == 2)
            field += QByteArray(1, char(0x80 | slot)) + QByteArray(3, '\0');
        Q_ASSERT(field.size() == entrySize);
        bytes += field;
    }
    return bytes + data;
}

QByteArray itemBytes(const TempoMap& map)
{
    return TempoMapItems::toByteArray(map);
}

bool loadFromBytes(TempoMapStore& store, const QByteArray& bytes)
{
    return store.loadFromReceived(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
}

// Every name in a folder, hidden ones included.
QStringList entries(const QString& dir)
{
    // Hidden entries matter because the temporary file of a save starts with a dot. QDir::System
    // adds FIFOs, device nodes and dangling links, which the refusal tests create and expect to
    // find again.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString systemReason(int error)
{
    // Taking the text from strerror keeps the expected reasons in step with the system the test
    // runs on, instead of fixing one wording here.
    return QString::fromLocal8Bit(std::strerror(error));
}

// A set large enough not to fit where the old backup did.
QVector<TempoSlotRecord> largeSlots()
{
    // 1000 items make 4000 bytes of data and an image of 4224, against 236 for the golden backup
    // it is meant to replace.
    QVector<TempoSlotRecord> records = emptySlots();
    records[1] = {TempoMap(1000, kWaltz), TempoMapStore::nameField("Large"), false, 0};
    return records;
}

} // namespace

class TempoMapStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void example()
    {
        const QByteArray golden = goldenExample();
        QCOMPARE(golden.size(), 236);
        QCOMPARE(golden.left(8), QByteArray("QVN\x02\xEC\x00\x09\x00", 8));

        TempoMapStore store;
        store.buildFromSlots(exampleSlots());
        QCOMPARE(store.version(), 2);
        QCOMPARE(store.dataSize(), 12);
        QCOMPARE(store.image(), golden);

        QTemporaryDir dir;
        const QString path = dir.filePath("backup.qvn");
        QVERIFY(store.saveToFile(path));
        QCOMPARE(readFile(path), golden);
    }

    // The image is that of the last build, however often it is asked for:
    // nothing of an earlier build stays in it.
    void imageOfTheLastBuild()
    {
        TempoMapStore store;
        store.buildFromSlots(largeSlots());
        QVERIFY(!store.image().isEmpty());
        store.buildFromSlots(emptySlots());
        QVERIFY(store.image().isEmpty());
        store.buildFromSlots(exampleSlots());
        QCOMPARE(store.image(), goldenExample());
        QCOMPARE(store.image(), goldenExample());
    }

    void allEmpty()
    {
        TempoMapStore store;
        store.buildFromSlots(emptySlots());
        QCOMPARE(store.dataSize(), 0);
        QVERIFY(store.image().isEmpty());
        QTemporaryDir dir;
        QVERIFY(!store.saveToFile(dir.filePath("backup.qvn")));
        QVERIFY(!QFile::exists(dir.filePath("backup.qvn")));
    }

    void nameField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        // The length is passed because the literal contains zero bytes; without it the array would
        // end at the first one. A shorter name is padded with zeros, while one of 16 characters
        // fills the field and leaves no terminator.
        QTest::newRow("short") << "empty" << QByteArray("empty\0\0\0\0\0\0\0\0\0\0\0", 16);
        QTest::newRow("16 characters") << "0123456789abcdef" << QByteArray("0123456789abcdef");
        QTest::newRow("20 characters") << "0123456789abcdefghij" << QByteArray("0123456789abcdef");
        QTest::newRow("Latin-1") << QString::fromUtf8("Café") << QByteArray("Caf\xE9\0\0\0\0\0\0\0\0\0\0\0\0", 16);
        // A character that Latin-1 lacks becomes one question mark, so the field keeps one byte
        // per character.
        QTest::newRow("outside Latin-1") << QString::fromUtf8("Song…東") << QByteArray("Song??\0\0\0\0\0\0\0\0\0\0", 16);
    }
    void nameField()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, field);
        QCOMPARE(TempoMapStore::nameField(name), field);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "backup.qvn";
        QTest::newRow("outside Latin-1") << QString::fromUtf8("Sicherung – 東京.qvn");
        // The bytes FF FE are not valid UTF-8, so an ordinary conversion to QString and back would
        // change the name. decodeName and encodeName have to return the same bytes for the
        // access() check to find the file.
        QTest::newRow("not UTF-8") << FileAccess::decodeName("Sicherung \xff\xfe.qvn");
    }
    void roundTrip()
    {
        QFETCH(QString, fileName);
        QVector<TempoSlotRecord> records = exampleSlots();
        // The last slot takes a name without room for a terminator, three items in an order of
        // their own and count-in 8. Together with slot 5 it leaves empty slots between filled
        // ones, so offsets and slot numbers do not run in parallel.
        records[8] = {{kWaltz, kSlower, kFourFour}, TempoMapStore::nameField("0123456789abcdef"), true, 8};
        records[4] = {{kSlower}, TempoMapStore::nameField("Five"), false, 5};
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        {
            // The saving store ends with this block, so what the next one reports can only come
            // from the file.
            TempoMapStore store;
            store.buildFromSlots(records);
            QVERIFY2(store.saveToFile(path), qPrintable(store.errorString()));
        }
        // Named on disk as given, byte for byte (and removed here: the
        // temporary folder cannot name it).
        QVERIFY(::access(FileAccess::encodeName(path).constData(), F_OK) == 0);
        TempoMapStore store;
        QVERIFY(store.loadFromFile(path));
        ::unlink(FileAccess::encodeName(path).constData());
        QCOMPARE(store.version(), 2);
        const QVector<StoredSlot> stored = store.storedSlots();
        QCOMPARE(stored.size(), TempoMapStore::kSlotCount);
        for (int slot = 0; slot < TempoMapStore::kSlotCount; ++slot) {
            QCOMPARE(stored[slot].items, records[slot].items);
            QCOMPARE(stored[slot].name, records[slot].name);
            QVERIFY(stored[slot].hasFlags);
            QCOMPARE(stored[slot].loop, records[slot].loop);
            QCOMPARE(stored[slot].countIn, records[slot].countIn);
        }
        QCOMPARE(stored[8].nameText(), QString("0123456789abcdef"));
        QCOMPARE(stored[4].nameText(), QString("Five"));
    }

    // Another program cuts the backup while the store holds it: the store
    // keeps what it read.
    void fileCutWhileHeld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("set.qvn");
        {
            TempoMapStore store;
            store.buildFromSlots(largeSlots());
            QVERIFY2(store.saveToFile(path), qPrintable(store.errorString()));
        }
        TempoMapStore store;
        QVERIFY2(store.loadFromFile(path), qPrintable(store.errorString()));
        // The file is emptied after loading but before the slots are read. A store that mapped the
        // file, or read its items on demand, would find nothing behind its data area here.
        QVERIFY(QFile::resize(path, 0));
        const QVector<StoredSlot> stored = store.storedSlots();
        QCOMPARE(stored.size(), TempoMapStore::kSlotCount);
        for (int slot = 0; slot < TempoMapStore::kSlotCount; ++slot)
            QCOMPARE(stored[slot].items, largeSlots()[slot].items);
    }

    // Version 1 carries items and names but no count-in or loop.
    void versionOne()
    {
        const QByteArray data = itemBytes({kWaltz, kFourFour, kSlower});
        // The data holds the items of slot 4 before those of slot 2: offset 0 with 4 bytes, then
        // offset 4 with 8. A reader that assumed the slots' data to be in slot order would mix
        // them up.
        const QByteArray bytes = image(1, {{0, 0}, {4, 8}, {0, 0}, {0, 4}}, data);
        QCOMPARE(bytes.size(), TempoMapStore::kLegacyHeaderSize + 12);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("old.qvn"), bytes));

        TempoMapStore fromFile;
        TempoMapStore received;
        QVERIFY(fromFile.loadFromFile(dir.filePath("old.qvn")));
        QVERIFY(loadFromBytes(received, bytes));
        for (TempoMapStore* store : {&fromFile, &received}) {
            QCOMPARE(store->version(), 1);
            QCOMPARE(store->dataSize(), 12);
            const QVector<StoredSlot> stored = store->storedSlots();
            QCOMPARE(stored[1].items, (TempoMap{kFourFour, kSlower}));
            QCOMPARE(stored[3].items, TempoMap{kWaltz});
            QVERIFY(stored[0].items.isEmpty());
            QCOMPARE(stored[1].nameText(), QString("slot 2"));
            // hasFlags tells that the image carried no settings; loop and count-in then hold their
            // defaults and are not values read from it.
            for (const StoredSlot& slot : stored)
                QVERIFY(!slot.hasFlags && !slot.loop && slot.countIn == 0);
        }
    }

    // What a backup file or a received image must be to be taken. A damaged
    // one is not taken at all: no slot is half read. A backup file must be
    // one: its signature and length field are checked too, and the reason
    // for a refusal is given.
    void images_data()
    {
        // The two loaders have separate expectations because they check different things: a
        // received image can be taken although the same bytes are refused as a file. filledSlots
        // counts only where an image is taken.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("received");
        QTest::addColumn<QString>("fileRefusal"); // empty: taken
        QTest::addColumn<int>("filledSlots");
        const QByteArray two = itemBytes({kFourFour, kSlower});
        QTest::newRow("version 2") << image(2, {{0, 8}}, two) << true << "" << 1;
        QTest::newRow("version 1") << image(1, {{0, 4}, {4, 4}}, two) << true << "" << 2;
        QTest::newRow("version 2, header only") << image(2, {}, {}) << true << "" << 0;
        // An offset matters only when the length is not 0. Checking 0xFFFF against 8 bytes of data
        // would refuse an image whose slot is merely empty.
        QTest::newRow("empty slot with any offset") << image(2, {{0xFFFF, 0}, {0, 8}}, two) << true << "" << 1;
        // Offset 4 plus length 4 equals the data size of 8, the last range that still fits.
        QTest::newRow("slot at the very end") << image(2, {{4, 4}}, two) << true << "" << 1;
        QTest::newRow("three bytes") << QByteArray("QVN") << false << "It is 3 bytes long, too short for an image" << 0;
        QTest::newRow("version 3") << image(2, {{0, 8}}, two).replace(3, 1, "\x03") << false
                                   << "Its version 3 is not known (1 and 2 are)" << 0;
        QTest::newRow("version 2 cut in its header")
            << image(2, {}, {}).left(223) << false
            << "It is 223 bytes long, shorter than the 224-byte header of version 2" << 0;
        QTest::newRow("version 1 cut in its header")
            << image(1, {}, {}).left(187) << false
            << "It is 187 bytes long, shorter than the 188-byte header of version 1" << 0;
        // One bad slot refuses the whole image, although slot 1 with bytes 0 to 8 is in order:
        // slot 2 would end at 4 + 8 = 12.
        QTest::newRow("slot past the data") << image(2, {{0, 8}, {4, 8}}, two) << false
                                            << "Slot 2 lies outside the data area (bytes 4 to 12 of 8)" << 0;
        QTest::newRow("offset past the data") << image(2, {{0, 8}, {0xFFF0, 4}}, two) << false
                                              << "Slot 2 lies outside the data area (bytes 65520 to 65524 of 8)" << 0;
        // Six bytes lie within the data area but are one and a half items of 4 bytes, so being in
        // range is not enough.
        QTest::newRow("length not whole items") << image(2, {{0, 6}}, two) << false
                                                << "Slot 1 holds 6 bytes, which are no whole tempo-map items" << 0;
        QTest::newRow("version 1 slot past the data") << image(1, {{8, 4}}, two) << false
                                                      << "Slot 1 lies outside the data area (bytes 8 to 12 of 8)" << 0;
        // What the device sends is checked where it arrives; a file is not
        // a backup for its version byte alone.
        QByteArray zeros(TempoMapStore::kHeaderSize, '\0');
        // Byte 3 is the version. With all else zero, every slot is empty and the header is
        // complete, which satisfies the loader for received images; the file loader stops at the
        // signature.
        zeros[3] = 2;
        QTest::newRow("224 zeros with version 2") << zeros << true
                                                  << "It does not begin with the signature \"QVN\"" << 0;
        QTest::newRow("another signature") << image(2, {{0, 8}}, two).replace(0, 3, "QVX") << true
                                           << "It does not begin with the signature \"QVN\"" << 1;
        QTest::newRow("length field too small") << image(2, {{0, 8}}, two).replace(4, 2, le16(224)) << true
                                                << "Its length field says 224 bytes, but the file has 232" << 1;
        QTest::newRow("bytes after the image") << image(2, {{0, 8}}, two) + QByteArray(4, '\0') << true
                                               << "Its length field says 232 bytes, but the file has 236" << 1;
        QTest::newRow("an empty file") << QByteArray() << false << "The file is empty" << 0;
    }
    void images()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, received);
        QFETCH(QString, fileRefusal);
        QFETCH(int, filledSlots);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("image.qvn"), bytes));
        TempoMapStore fromFile;
        TempoMapStore fromDevice;
        const bool file = fileRefusal.isEmpty();
        QCOMPARE(fromFile.loadFromFile(dir.filePath("image.qvn")), file);
        // A successful load leaves the reason empty, so this one comparison covers taken and
        // refused files alike.
        QCOMPARE(fromFile.errorString(), fileRefusal);
        QCOMPARE(loadFromBytes(fromDevice, bytes), received);
        for (TempoMapStore* store : {&fromFile, &fromDevice}) {
            const bool taken = store == &fromFile ? file : received;
            QCOMPARE(store->hasDataArea(), taken);
            // The pointer follows acceptance, not size: an image that is only a header has no data
            // bytes, yet its data area must not be null. A refused one gives null and no slots at
            // all.
            QCOMPARE(store->dataArea() != nullptr, taken);
            const QVector<StoredSlot> stored = store->storedSlots();
            QCOMPARE(stored.size(), taken ? TempoMapStore::kSlotCount : 0);
            int filled = 0;
            for (const StoredSlot& slot : stored)
                filled += slot.items.isEmpty() ? 0 : 1;
            QCOMPARE(filled, taken ? filledSlots : 0);
        }
    }

    // Only regular files are read: a FIFO is not opened (it would block),
    // nor is a device.
    void inputsThatAreNoFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << systemReason(ENOENT);
        QTest::newRow("a folder") << "folder" << systemReason(EISDIR);
        QTest::newRow("a FIFO") << "fifo" << "Not a regular file but a named pipe (FIFO)";
        QTest::newRow("a device") << "device" << "Not a regular file but a device";
    }
    void inputsThatAreNoFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("set.qvn");
        // The kind "missing" has no branch: its path is simply never created.
        if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("set.qvn"));
        else if (kind == "fifo")
            QVERIFY(FileFaults::makeFifo(path));
        else if (kind == "device")
            path = QStringLiteral("/dev/null");
        TempoMapStore store;
        QVERIFY(!store.loadFromFile(path));
        QCOMPARE(store.errorString(), reason);
        QVERIFY(!store.hasDataArea());
    }

    void missingFile()
    {
        TempoMapStore store;
        QVERIFY(!store.loadFromFile(QDir::tempPath() + "/no such folder/backup.qvn"));
        QVERIFY(!store.hasDataArea());
        // Version 0 stands for a store that holds no image.
        QCOMPARE(store.version(), 0);
    }

    // 1024 items fill the device; the image holds what its 16-bit total
    // length can count.
    void capacity_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("built");
        QTest::newRow("1024 items") << 1024 << true;
        QTest::newRow("1025 items") << 1025 << true;
        QTest::newRow("largest image") << TempoMapStore::kMaxDataSize / 4 << true;
        QTest::newRow("one item more") << TempoMapStore::kMaxDataSize / 4 + 1 << false;
    }
    void capacity()
    {
        QFETCH(int, items);
        QFETCH(bool, built);
        QVector<TempoSlotRecord> records = emptySlots();
        records[0].items = TempoMap(items / 2, kFourFour);
        records[5].items = TempoMap(items - items / 2, kWaltz);
        TempoMapStore store;
        store.buildFromSlots(records);
        QCOMPARE(store.hasDataArea(), built);
        QCOMPARE(store.dataSize(), built ? 4 * items : 0);
        const QByteArray bytes = store.image();
        QCOMPARE(!bytes.isEmpty(), built);
        if (!built)
            return;
        const std::uint8_t* header = store.imageHeader();
        QCOMPARE(header[4] | (header[5] << 8), TempoMapStore::kHeaderSize + 4 * items);
        QCOMPARE(bytes.size(), qint64(TempoMapStore::kHeaderSize + 4 * items));
        TempoMapStore back;
        QVERIFY(loadFromBytes(back, bytes));
        QCOMPARE(back.storedSlots()[5].items, records[5].items);
    }

    // A backup is replaced whole, keeping its permissions; through a link,
    // the file it points to is.
    void saveReplacesTheFile_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void saveReplacesTheFile()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString file = dir.filePath("backup.qvn");
        QVERIFY(writeFile(file, "previous backup"));
        // The mode 0640 is set explicitly so that it does not depend on the umask. A save that put
        // a new file in place without carrying the permissions over would be likely to end with
        // another mode.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QString path = throughLink ? dir.filePath("link.qvn") : file;
        if (throughLink)
            QVERIFY(QFile::link(file, path));
        TempoMapStore store;
        store.buildFromSlots(exampleSlots());
        QVERIFY2(store.saveToFile(path), qPrintable(store.errorString()));
        // The target is read, not the link. Had the save replaced the link itself, this file would
        // still hold the previous backup and the link would have turned into a file.
        QCOMPARE(readFile(file), goldenExample());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        QCOMPARE(entries(dir.path()), throughLink ? (QStringList{"backup.qvn", "link.qvn"}) : QStringList{"backup.qvn"});
    }

    // What cannot be replaced by a file is refused as it is, with the
    // system's reason; nothing is left beside it.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder that does not exist") << "missing folder" << systemReason(ENOENT);
        QTest::newRow("a folder") << "folder" << systemReason(EISDIR);
        QTest::newRow("a FIFO") << "fifo" << "Not a regular file but a named pipe (FIFO)";
        QTest::newRow("a null device") << "null" << "Not a regular file but a device";
        QTest::newRow("a full device") << "full" << "Not a regular file but a device";
        QTest::newRow("a link to nothing") << "dangling" << "A symbolic link to a file that does not exist";
        // The name built for this row has 304 characters, above the 255 bytes that common file
        // systems allow.
        QTest::newRow("a name too long") << "long" << systemReason(ENAMETOOLONG);
    }
    void saveRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath("backup.qvn");
        if (kind == "missing folder") {
            path = dir.filePath("no such folder/backup.qvn");
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("backup.qvn"));
        } else if (kind == "fifo") {
            QVERIFY(FileFaults::makeFifo(path));
        } else if (kind == "null" || kind == "full") {
            // A node of our own, as /dev/null and /dev/full are: replacing
            // one of those as root would break the machine.
            if (!FileFaults::makeDevice(path, 1, kind == "null" ? 3 : 7))
                QSKIP("making a device node needs root");
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(dir.filePath("gone.qvn"), path));
        } else if (kind == "long") {
            path = dir.filePath(QString(300, QLatin1Char('n')) + ".qvn");
        }
        // Taken after the obstacle is in place, so an equal listing afterwards means that the
        // failed save left no temporary file and removed nothing.
        const QStringList before = entries(dir.path());
        TempoMapStore store;
        store.buildFromSlots(exampleSlots());
        QVERIFY(!store.saveToFile(path));
        QCOMPARE(store.errorString(), reason);
        QCOMPARE(entries(dir.path()), before);
        // The listing compares names only. These checks add that the entry is still of its own
        // kind and was not replaced by a regular file of the same name.
        if (kind == "fifo")
            QVERIFY(FileFaults::isFifo(path));
        if (kind == "null" || kind == "full")
            QVERIFY(FileFaults::isCharacterDevice(path));
        if (kind == "folder")
            QVERIFY(QFileInfo(path).isDir());
    }

    // A disk that is full, or a file-size limit, with a folder that takes
    // a new file and one that does not: the save fails with the system's
    // reason, never by a signal, and the old backup stays whole. Each runs
    // in a child, which may mount, limit and give up root's rights.
    void saveOnAFullDisk_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        // The folder decides which error comes first. Where a new file can be made, writing it
        // runs into the limit or the full disk; where it cannot, creating it is refused before any
        // data is written.
        QTest::newRow("file-size limit, writable folder") << "limit" << false << systemReason(EFBIG);
        QTest::newRow("file-size limit, read-only folder") << "limit" << true << systemReason(EACCES);
        QTest::newRow("small disk, writable folder") << "tmpfs" << false << systemReason(ENOSPC);
        QTest::newRow("small disk, read-only folder") << "tmpfs" << true << systemReason(EACCES);
    }
    void saveOnAFullDisk()
    {
        QFETCH(QString, disk);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Reachable by the user nobody, who runs a child of root.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther | QFile::ReadOther));
        const QString folder = dir.path();
        const QString path = dir.filePath("backup.qvn");
        const QByteArray previous = goldenExample();

        // The steps run in a child process and report as text, which the parent then compares. The
        // limit, the mount and the lost rights therefore do not carry over to later tests.
        const FileFaults::Outcome outcome = FileFaults::inChild([&]() -> QByteArray {
            // Mounting comes before the old backup is written, because the mount covers the
            // folder: a file written earlier would be hidden beneath it.
            if (disk == "tmpfs" && !FileFaults::mountSmallDisk(folder, 64))
                return "skip: mounting a small disk is not allowed here";
            if (!writeFile(path, previous))
                return "cannot write the old backup";
            // Writable itself, so that only the folder stops a new file.
            if (::chmod(FileAccess::encodeName(path).constData(), 0666) != 0)
                return "cannot open the old backup to all";
            // The disk is filled after the old backup is stored, so the backup has its space and
            // the new image finds none.
            if (disk == "tmpfs" && !FileFaults::fillDisk(folder + "/filler"))
                return "cannot fill the disk";
            if (readOnly && ::chmod(FileAccess::encodeName(folder).constData(), 0555) != 0)
                return "cannot make the folder read-only";
            // Root may write to a folder whatever its mode, so the read-only case means something
            // only after giving up root's rights. The chmod above must come first, as it needs the
            // folder's owner or root.
            if (readOnly && !FileFaults::becomeUnprivileged())
                return "skip: no unprivileged user to become";
            // Set last, so that it affects the save alone. The limit is 236 + 64 = 300 bytes: the
            // old backup fits, the new image of 4224 does not. Exceeding it raises SIGXFSZ, which
            // by default ends the process; the signal check below rules that out.
            if (disk == "limit")
                FileFaults::limitFileSize(previous.size() + 64);
            TempoMapStore store;
            store.buildFromSlots(largeSlots());
            const bool saved = store.saveToFile(path);
            // The four facts travel as lines of one text, so a failure shows them side by side.
            // The old backup is compared by content, since a shortened file would still be listed.
            QStringList report{QStringLiteral("saved: %1").arg(saved ? "yes" : "no"),
                               QStringLiteral("reason: ") + store.errorString(),
                               QStringLiteral("old backup: %1").arg(readFile(path) == previous ? "whole" : "changed"),
                               QStringLiteral("files: ") + entries(folder).join(' ')};
            return report.join('\n').toUtf8();
        });
        // The prefix "skip: " is 6 characters long; what follows is the reason given to QSKIP. It
        // is tested before the outcome, because a child that skipped has no report to compare.
        if (outcome.output.startsWith("skip: "))
            QSKIP(outcome.output.mid(6).constData());
        QCOMPARE(outcome.signal, 0);
        QCOMPARE(outcome.exitCode, 0);
        const QString files = disk == "tmpfs" ? "backup.qvn filler" : "backup.qvn";
        QCOMPARE(QString::fromUtf8(outcome.output),
                 QStringList({"saved: no", "reason: " + reason, "old backup: whole", "files: " + files}).join('\n'));
    }

    // A save killed after writing its temporary file leaves the old backup
    // whole and the temporary hidden, with a suffix that no reader takes;
    // the next save or load of that backup removes it. One of a save still
    // under way (its process alive) is left alone.
    void interruptedSave_data()
    {
        QTest::addColumn<bool>("nextIsSave");
        QTest::newRow("then a save") << true;
        QTest::newRow("then a load") << false;
    }
    void interruptedSave()
    {
        QFETCH(bool, nextIsSave);
        QTemporaryDir dir;
        const QString path = dir.filePath("backup.qvn");
        QVERIFY(writeFile(path, goldenExample()));
        // The number after the backup's name is the process that is saving. Process 1 is alive as
        // long as the system runs, so this file must survive the clean-up by the next save or
        // load.
        const QString underWay = ".backup.qvn.1-AbCdEf.saving"; // process 1 lives
        QVERIFY(writeFile(dir.filePath(underWay), "another save"));

        const FileFaults::Outcome outcome = FileFaults::inChild([&]() -> QByteArray {
            // The hook is set in the child, so saves made later by this process are not
            // interrupted. SIGKILL cannot be caught: no destructor or handler gets to remove the
            // temporary file.
            TempoMapStore::setSaveInterruption([] { ::raise(SIGKILL); });
            TempoMapStore store;
            store.buildFromSlots(largeSlots());
            store.saveToFile(path);
            return "not interrupted";
        });
        QCOMPARE(outcome.signal, SIGKILL);
        QCOMPARE(readFile(path), goldenExample());
        QStringList left = entries(dir.path());
        // Taking out the two expected names leaves the killed save's file, whose full name the
        // test cannot know in advance.
        left.removeAll("backup.qvn");
        left.removeAll(underWay);
        QCOMPARE(left.size(), 1);
        QVERIFY2(left[0].startsWith('.') && left[0].startsWith(".backup.qvn."), qPrintable(left[0]));
        QVERIFY(QFileInfo(left[0]).suffix() != "qvn");
        // The pattern includes hidden files, so neither temporary file would be offered by a
        // reader that looks for *.qvn.
        QCOMPARE(QDir(dir.path()).entryList({"*.qvn"}, QDir::Files | QDir::Hidden), QStringList{"backup.qvn"});
        // The full 224 + 4000 bytes are there, so the save was stopped after writing its image and
        // before replacing the backup.
        QCOMPARE(QFileInfo(dir.filePath(left[0])).size(), qint64(TempoMapStore::kHeaderSize + 4000));

        TempoMapStore store;
        if (nextIsSave) {
            store.buildFromSlots(exampleSlots());
            QVERIFY(store.saveToFile(path));
        } else {
            QVERIFY(store.loadFromFile(path));
        }
        // The killed child's file is gone, while the one marked with a living process remains. The
        // backup has the golden content either way: the save writes the example set, the load
        // leaves the file as it was.
        QCOMPARE(entries(dir.path()), (QStringList{underWay, "backup.qvn"}));
        QCOMPARE(readFile(path), goldenExample());
    }

    // A store read from the device can be built anew.
    void reuse()
    {
        TempoMapStore store;
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.qvn"), goldenExample()));
        QVERIFY(store.loadFromFile(dir.filePath("a.qvn")));
        // The image is a temporary that is gone by the next line, so the store has to keep bytes
        // of its own. Version 1 after version 2 also makes it drop the longer header.
        QVERIFY(loadFromBytes(store, image(1, {{0, 4}}, itemBytes({kWaltz}))));
        QCOMPARE(store.storedSlots()[0].items, TempoMap{kWaltz});
        // Each source replaces the one before: slot 1 goes from one item to two. release() then
        // returns the store to holding nothing, which reads as an empty list and not as nine empty
        // slots.
        store.buildFromSlots(exampleSlots());
        QCOMPARE(store.storedSlots()[0].items, (TempoMap{kFourFour, kSlower}));
        store.release();
        QVERIFY(!store.hasDataArea());
        QVERIFY(store.storedSlots().isEmpty());
    }
};

// A QCoreApplication is enough here: the store is tested without widgets, so the test needs no
// display.
QTEST_GUILESS_MAIN(TempoMapStoreTest)
#include "tst_tempomapstore.moc"
