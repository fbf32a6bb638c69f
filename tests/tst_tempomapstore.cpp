// The tempo-map image: building it from the slots, the temporary file and
// backup files, and reading images of versions 1 and 2 back out.
#include "tempo/TempoMapStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const TempoMapItem kFourFour = TempoMapItems::pack(0x42, 8, 12000);
const TempoMapItem kSlower = TempoMapItems::pack(0x42, 8, 10000);
const TempoMapItem kWaltz = TempoMapItems::pack(0x63, 2, 9000);

QVector<TempoSlotRecord> emptySlots()
{
    QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount);
    for (TempoSlotRecord& record : records)
        record.name = TempoMapStore::nameField("empty");
    return records;
}

// Slot 1: two items, count-in 2, loop; slot 3: one item; the rest empty.
QVector<TempoSlotRecord> exampleSlots()
{
    QVector<TempoSlotRecord> records = emptySlots();
    records[0] = {{kFourFour, kSlower}, TempoMapStore::nameField("Song One"), true, 2};
    records[2] = {{kWaltz}, TempoMapStore::nameField("Waltz"), false, 0};
    return records;
}

QByteArray goldenExample()
{
    QFile file(QString::fromLocal8Bit(qgetenv("QVN_TEST_DATA")) + "/store/example-236.qvn");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray readFile(const QString& path)
{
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
    return QByteArray(1, char(value)) + char(value >> 8);
}

// An image of `version` with the given (offset, length) entries and data.
QByteArray image(int version, const QList<QPair<int, int>>& entries, const QByteArray& data)
{
    QByteArray bytes = QByteArray("QVN") + char(version);
    const int entrySize = version == 1 ? TempoMapStore::kLegacyEntrySize : TempoMapStore::kEntrySize;
    bytes += version == 1 ? QByteArray(4, '\0') : le16(TempoMapStore::kHeaderSize + data.size()) + "\x09" + '\0';
    for (int slot = 0; slot < TempoMapStore::kSlotCount; ++slot) {
        const QPair<int, int> entry = slot < entries.size() ? entries[slot] : qMakePair(0, 0);
        QByteArray field = le16(entry.first) + le16(entry.second) + TempoMapStore::nameField(QString("slot %1").arg(slot + 1));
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
        QVERIFY(store.writeTemporaryFile());
        QVERIFY(store.temporaryFile().isOpen());
        QVERIFY(store.temporaryFile().fileName().startsWith(QDir::tempPath() + "/"));
        QCOMPARE(readFile(store.temporaryFile().fileName()), golden);

        QTemporaryDir dir;
        const QString path = dir.filePath("backup.qvn");
        QVERIFY(store.saveToFile(path));
        QCOMPARE(readFile(path), golden);
    }

    // The upload source reopens the temporary file read-only; the file
    // goes with the store.
    void temporaryFile()
    {
        QString name;
        {
            TempoMapStore store;
            store.buildFromSlots(exampleSlots());
            QVERIFY(store.writeTemporaryFile());
            QVERIFY(store.writeTemporaryFile());
            QFile& file = store.temporaryFile();
            name = file.fileName();
            file.close();
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), goldenExample());
        }
        QVERIFY(!QFile::exists(name));
    }

    void allEmpty()
    {
        TempoMapStore store;
        store.buildFromSlots(emptySlots());
        QCOMPARE(store.dataSize(), 0);
        QVERIFY(!store.writeTemporaryFile());
        QVERIFY(!store.temporaryFile().isOpen());
        QTemporaryDir dir;
        QVERIFY(!store.saveToFile(dir.filePath("backup.qvn")));
        QVERIFY(!QFile::exists(dir.filePath("backup.qvn")));
    }

    void nameField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("short") << "empty" << QByteArray("empty\0\0\0\0\0\0\0\0\0\0\0", 16);
        QTest::newRow("16 characters") << "0123456789abcdef" << QByteArray("0123456789abcdef");
        QTest::newRow("20 characters") << "0123456789abcdefghij" << QByteArray("0123456789abcdef");
        QTest::newRow("Latin-1") << QString::fromUtf8("Café") << QByteArray("Caf\xE9\0\0\0\0\0\0\0\0\0\0\0\0", 16);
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
    }
    void roundTrip()
    {
        QFETCH(QString, fileName);
        QVector<TempoSlotRecord> records = exampleSlots();
        records[8] = {{kWaltz, kSlower, kFourFour}, TempoMapStore::nameField("0123456789abcdef"), true, 8};
        records[4] = {{kSlower}, TempoMapStore::nameField("Five"), false, 5};
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        {
            TempoMapStore store;
            store.buildFromSlots(records);
            QVERIFY(store.saveToFile(path));
        }
        TempoMapStore store;
        QVERIFY(store.loadFromFile(path));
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

    // Version 1 carries items and names but no count-in or loop.
    void versionOne()
    {
        const QByteArray data = itemBytes({kWaltz, kFourFour, kSlower});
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
            for (const StoredSlot& slot : stored)
                QVERIFY(!slot.hasFlags && !slot.loop && slot.countIn == 0);
        }
    }

    // What a backup file or a received image must be to be taken. A damaged
    // one is not taken at all: no slot is half read.
    void images_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("filledSlots");
        const QByteArray two = itemBytes({kFourFour, kSlower});
        QTest::newRow("version 2") << image(2, {{0, 8}}, two) << true << 1;
        QTest::newRow("version 1") << image(1, {{0, 4}, {4, 4}}, two) << true << 2;
        QTest::newRow("version 2, header only") << image(2, {}, {}) << true << 0;
        QTest::newRow("empty slot with any offset") << image(2, {{0xFFFF, 0}, {0, 8}}, two) << true << 1;
        QTest::newRow("slot at the very end") << image(2, {{4, 4}}, two) << true << 1;
        QTest::newRow("three bytes") << QByteArray("QVN") << false << 0;
        QTest::newRow("version 3") << image(2, {{0, 8}}, two).replace(3, 1, "\x03") << false << 0;
        QTest::newRow("version 2 cut in its header") << image(2, {}, {}).left(223) << false << 0;
        QTest::newRow("version 1 cut in its header") << image(1, {}, {}).left(187) << false << 0;
        QTest::newRow("slot past the data") << image(2, {{0, 8}, {4, 8}}, two) << false << 0;
        QTest::newRow("offset past the data") << image(2, {{0, 8}, {0xFFF0, 4}}, two) << false << 0;
        QTest::newRow("length not whole items") << image(2, {{0, 6}}, two) << false << 0;
        QTest::newRow("version 1 slot past the data") << image(1, {{8, 4}}, two) << false << 0;
    }
    void images()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        QFETCH(int, filledSlots);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("image.qvn"), bytes));
        TempoMapStore fromFile;
        TempoMapStore received;
        QCOMPARE(fromFile.loadFromFile(dir.filePath("image.qvn")), taken);
        QCOMPARE(loadFromBytes(received, bytes), taken);
        for (TempoMapStore* store : {&fromFile, &received}) {
            QCOMPARE(store->hasDataArea(), taken);
            QCOMPARE(store->dataArea() != nullptr, taken);
            const QVector<StoredSlot> stored = store->storedSlots();
            QCOMPARE(stored.size(), taken ? TempoMapStore::kSlotCount : 0);
            int filled = 0;
            for (const StoredSlot& slot : stored)
                filled += slot.items.isEmpty() ? 0 : 1;
            QCOMPARE(filled, filledSlots);
        }
    }

    void missingFile()
    {
        TempoMapStore store;
        QVERIFY(!store.loadFromFile(QDir::tempPath() + "/no such folder/backup.qvn"));
        QVERIFY(!store.hasDataArea());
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
        QCOMPARE(store.writeTemporaryFile(), built);
        if (!built)
            return;
        const std::uint8_t* header = store.imageHeader();
        QCOMPARE(header[4] | (header[5] << 8), TempoMapStore::kHeaderSize + 4 * items);
        QCOMPARE(store.temporaryFile().size(), qint64(TempoMapStore::kHeaderSize + 4 * items));
        QByteArray bytes = readFile(store.temporaryFile().fileName());
        TempoMapStore back;
        QVERIFY(loadFromBytes(back, bytes));
        QCOMPARE(back.storedSlots()[5].items, records[5].items);
    }

    // A backup is replaced whole or not at all, and a failure says so.
    void saveFailures()
    {
        QTemporaryDir dir;
        TempoMapStore store;
        store.buildFromSlots(exampleSlots());
        QVERIFY(!store.saveToFile(dir.filePath("no such folder/backup.qvn")));
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(!store.saveToFile(dir.filePath("folder")));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());

        const QString path = dir.filePath("backup.qvn");
        QVERIFY(writeFile(path, "previous backup"));
        QVERIFY(store.saveToFile(path));
        QCOMPARE(readFile(path), goldenExample());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"backup.qvn"});
    }

    // A store read from the device can be built anew.
    void reuse()
    {
        TempoMapStore store;
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.qvn"), goldenExample()));
        QVERIFY(store.loadFromFile(dir.filePath("a.qvn")));
        QVERIFY(loadFromBytes(store, image(1, {{0, 4}}, itemBytes({kWaltz}))));
        QCOMPARE(store.storedSlots()[0].items, TempoMap{kWaltz});
        store.buildFromSlots(exampleSlots());
        QCOMPARE(store.storedSlots()[0].items, (TempoMap{kFourFour, kSlower}));
        store.release();
        QVERIFY(!store.hasDataArea());
        QVERIFY(store.storedSlots().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TempoMapStoreTest)
#include "tst_tempomapstore.moc"
