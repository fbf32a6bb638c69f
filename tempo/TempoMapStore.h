#pragma once

#include "common/TempoMapItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

// One slot as the slot set hands it over for an image (TempoSlotSet::records).
struct TempoSlotRecord
{
    TempoMap items;
    QByteArray name; // exactly 16 bytes (TempoMapStore::nameField)
    bool loop = false;
    int countIn = 0;
};

// One slot read back out of an image.
struct StoredSlot
{
    TempoMap items;
    QByteArray name;       // the 16-byte field as stored
    bool hasFlags = false; // version 2 carries loop and count-in, version 1 does not
    bool loop = false;
    int countIn = 0;

    // The name up to its first NUL (a 16-character name has none).
    QString nameText() const;
};

// The tempo-map image: the nine slots in the one layout that is sent to the
// device, received from it and kept in backup files (".qvn"). Version 2 is
// written; versions 1 and 2 are read. A store lives for one operation.
//
// Version 2: "QVN", 2, total length (16 bits), 9, 0, then nine 24-byte slot
// entries (offset and length of the items in the data area, 16-byte name,
// flags: bit 7 loop, bits 0-6 count-in, 3 reserved bytes), then the data
// area: the items of the non-empty slots in slot order. Version 1: "QVN", 1,
// 4 bytes, nine 20-byte entries without flags, then the data area.
class TempoMapStore
{
    Q_DECLARE_TR_FUNCTIONS(TempoMapStore)

public:
    static constexpr int kHeaderSize = 224, kLegacyHeaderSize = 188, kSlotCount = 9;
    static constexpr int kNameSize = 16;
    static constexpr int kEntrySize = 24, kLegacyEntrySize = 20, kEntriesOffset = 8;
    // The image's total length is a 16-bit field.
    static constexpr int kMaxDataSize = 0xFFFF - kHeaderSize;
    // No backup file is longer: its slot entries reach 128 KiB at most.
    static constexpr qint64 kMaxBackupBytes = 1 << 20;

    TempoMapStore();
    ~TempoMapStore();

    TempoMapStore(const TempoMapStore&) = delete;
    TempoMapStore& operator=(const TempoMapStore&) = delete;

    // Nine records, slot 1 first. A set larger than an image can hold gives
    // no data area.
    void buildFromSlots(const QVector<TempoSlotRecord>& records);
    // The built image, as uploaded and saved; empty when there is none (no
    // data).
    QByteArray image() const;
    // The built image into a backup file, replacing it whole or not at all
    // (FileAccess::replaceWhole); true only when the file was written.
    bool saveToFile(const QString& path);

    // An image of version 1 or 2; true when a data area was taken. A damaged
    // image (a slot outside the data area, a length that is not whole items)
    // is not taken at all. A backup file must also begin with "QVN", and a
    // version-2 file be as long as its length field says.
    bool loadFromFile(const QString& path);
    bool loadFromReceived(const std::uint8_t* bytes, int length);
    void release();
    // Why the last save or load failed.
    QString errorString() const { return mError; }
    // What a file that loadFromFile refuses is called in messages.
    static QString notABackupText();

    // For tests of an interrupted save: runs once a save's temporary file is
    // complete, before it replaces the backup. Null for none.
    static void setSaveInterruption(std::function<void()> interruption);

    int version() const { return mVersion; } // 0, 1 or 2
    const std::uint8_t* imageHeader() const { return mImageHeader; }
    const std::uint8_t* legacyHeader() const { return mLegacyHeader; }
    const std::uint8_t* dataArea() const;    // null when there is none
    int dataSize() const { return mDataSize; }
    bool hasDataArea() const { return mHasData; }
    // The nine slots; empty when there is no data area.
    QVector<StoredSlot> storedSlots() const;

    // Latin-1 ('?' for other characters), cut or NUL-padded to 16 bytes.
    static QByteArray nameField(const QString& name);

private:
    // Checks `image` and takes its header; the data area is what follows it.
    // A backup file is checked for its signature and length field as well.
    bool takeImage(const std::uint8_t* image, qint64 length, bool backupFile);
    // takeImage, then a copy of the data area.
    bool takeData(const std::uint8_t* image, qint64 length, bool backupFile);
    bool fail(const QString& reason);
    bool hasImageToWrite() const;

    int mDataSize = 0;
    QByteArray mOwnData;
    bool mHasData = false;
    std::uint8_t mImageHeader[kHeaderSize];
    std::uint8_t mLegacyHeader[kLegacyHeaderSize];
    int mVersion = 0;
    QString mError;
};
