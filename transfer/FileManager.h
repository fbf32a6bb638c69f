#pragma once

#include "common/Singleton.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TempoMapStore;

// The source side of every upload: a firmware image or the image of a
// tempo-map store, cut into pages of at most 1024 bytes, each sent with its
// checksum and held until the device has answered. Pages come from bytes
// held in memory, read once before the upload starts: what was checked is
// what is sent, whatever happens to the file meanwhile.
class FileManager : public Singleton<FileManager>
{
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kFirmwareHeaderSize = 16;

    FileManager();
    ~FileManager() override;

    // `image` is a firmware image file as read and checked (FirmwareImage::
    // read), header included; it is held for "Update" from now on.
    void startFirmwareUpload(const QByteArray& image);
    // Sends the held firmware image again from its first page.
    void restartFirmwareUpload();
    // Takes the store over; its temporary file must have been written.
    bool startTempoMapUpload(TempoMapStore* store);

    bool sendPage();
    void advancePage();
    bool resendPage();
    // The upload has ended: a tempo-map store goes (its temporary file with
    // it); a firmware image stays held, unless `keepFirmware` is false.
    void releaseSource(bool keepFirmware);
    // A firmware image is held, or a tempo-map upload runs.
    bool hasSource() const { return !mFirmware.isEmpty() || mTempoMapStore; }

    // Whether the file is a firmware image of the device: suffix "bin", the
    // signature, some data, and the stored checksum of it.
    bool checkFirmwareImage(const QString& path);

    // The number announced as the final page: that of the last page sent.
    static int lastPageIndex(std::int64_t dataBytes);

private:
    void beginFirmwareTransfer();
    void sendCurrentPage();

    QByteArray mFirmware;         // the held firmware image file, header included
    TempoMapStore* mTempoMapStore;
    QByteArray mSource;           // the bytes being paged
    bool mPaging;
    std::int64_t mOffset;
    std::int32_t mPageIndex;
    std::int32_t mLastPageIndex;
};
