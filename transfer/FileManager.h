#pragma once

#include "common/Singleton.h"

#include <QString>

#include <cstdint>

class QFile;
class TempoMapStore;

// The source side of every upload: a firmware image file or the temporary
// file of a tempo-map store, cut into pages of at most 1024 bytes, each sent
// with its checksum and held until the device has answered.
class FileManager : public Singleton<FileManager>
{
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kFirmwareHeaderSize = 16;

    FileManager();
    ~FileManager() override;

    void startFirmwareUpload(const QString& path);
    void restartFirmwareUpload();
    // Takes the store over; its temporary file must have been written.
    bool startTempoMapUpload(TempoMapStore* store);

    bool sendPage();
    void advancePage();
    bool resendPage();
    void releaseSource(bool keepFile);
    bool hasSource() const { return mSourceFile != nullptr; }

    // Whether the file is a firmware image of the device: suffix "bin", the
    // signature, and the stored checksum of its data.
    bool checkFirmwareImage(const QString& path);

    // The number announced as the final page: that of the last page sent.
    static int lastPageIndex(std::int64_t dataBytes);

private:
    void beginFirmwareTransfer();
    void unmapPage();
    void sendCurrentPage();

    QFile* mSourceFile;
    std::uint8_t* mMappedPage;
    int mMappedLength;
    std::int64_t mOffset;
    std::int32_t mPageIndex;
    std::int32_t mLastPageIndex;
    TempoMapStore* mTempoMapStore;
};
