/*
 * Feeds an upload to TransferOutManager page by page from one byte array. A start method fills the
 * array, announces the size, resets the position and sends the first page. After that the caller
 * uses advancePage and sendPage for the next page, or resendPage to repeat the current one, until
 * sendPage returns false; releaseSource then ends the upload. Firmware is also kept in a second
 * array so that it can be sent again, while a tempo-map store is owned and deleted here.
 */
#include "transfer/FileManager.h"

#include "common/Log.h"
#include "firmware/FirmwareImage.h"
#include "tempo/TempoMapStore.h"
#include "transfer/PageCrc.h"
#include "transfer/TransferOutManager.h"

#include <QFile>
#include <QTemporaryFile>

FileManager::FileManager()
    : Singleton<FileManager>(this)
    , mTempoMapStore(nullptr)
    , mPaging(false)
    , mOffset(0)
    , mPageIndex(0)
    , mLastPageIndex(0)
{
}

FileManager::~FileManager()
{
    releaseSource(false);
}

int FileManager::lastPageIndex(std::int64_t dataBytes)
{
    if (dataBytes <= 0)
        return 0;
    // The page count rounded up, less one: 1024 bytes give 0, 1025 give 1.
    return int((dataBytes + kPageSize - 1) / kPageSize - 1);
}

void FileManager::startFirmwareUpload(const QByteArray& image)
{
    releaseSource(false);
    mFirmware = image;
    beginFirmwareTransfer();
}

void FileManager::restartFirmwareUpload()
{
    // A running tempo-map upload uses the same array and position, so firmware may not restart
    // over it.
    if (mFirmware.isEmpty() || mTempoMapStore)
        return;
    beginFirmwareTransfer();
}

void FileManager::beginFirmwareTransfer()
{
    // An image shorter than its header counts as 0 bytes, not as a negative size.
    const std::int64_t dataBytes = qMax<std::int64_t>(0, mFirmware.size() - kFirmwareHeaderSize);
    TransferOutManager* out = TransferOutManager::instance();
    if (out)
        out->beginTransfer(int(dataBytes), TransferOutManager::TRANSFER_FIRMWARE);
    mSource = mFirmware;
    mPaging = true;
    // The header is not sent, yet pages count from 0: page 1 starts at byte 1040 of the image.
    mOffset = kFirmwareHeaderSize;
    mPageIndex = 0;
    mLastPageIndex = lastPageIndex(dataBytes);
    // The transfer was announced above, so it has to be ended when there is no page to send.
    if (!sendPage() && out)
        out->endTransferNothingToSend();
}

bool FileManager::startTempoMapUpload(TempoMapStore* store)
{
    if (!store)
        return false;
    if (mTempoMapStore)
        releaseSource(true);
    // The store belongs to this object from here on, and a failed open below deletes it; the
    // caller must not use its pointer after that.
    mTempoMapStore = store;
    // Read once: the store wrote the file and left it open for writing.
    QTemporaryFile& written = store->temporaryFile();
    // Closing writes out what is still buffered, so the second handle sees the whole file; a
    // QTemporaryFile is removed on destruction, not on close.
    written.close();
    QFile file(written.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        QVN_LOG << "FileManager: cannot open" << file.fileName();
        releaseSource(true);
        return false;
    }
    mSource = file.readAll();
    const std::int64_t size = mSource.size();
    TransferOutManager* out = TransferOutManager::instance();
    if (out)
        out->beginTransfer(int(size), TransferOutManager::TRANSFER_TEMPOMAP);
    mPaging = true;
    mOffset = 0;
    mPageIndex = 0;
    mLastPageIndex = lastPageIndex(size);
    if (sendPage())
        return true;
    if (out)
        out->endTransferNothingToSend();
    return false;
}

bool FileManager::sendPage()
{
    if (!mPaging || mOffset >= mSource.size())
        return false;
    sendCurrentPage();
    return true;
}

bool FileManager::resendPage()
{
    if (!sendPage())
        return false;
    QVN_LOG << " resent page: " << mPageIndex;
    return true;
}

void FileManager::sendCurrentPage()
{
    TransferOutManager* out = TransferOutManager::instance();
    if (!out)
        return;
    // The last page may be short: 2500 bytes go out as 1024, 1024 and 452.
    const int length = int(qMin<std::int64_t>(kPageSize, mSource.size() - mOffset));
    const auto* page = reinterpret_cast<const std::uint8_t*>(mSource.constData()) + mOffset;
    out->sendPageHeader(std::uint16_t(mPageIndex), std::uint16_t(mLastPageIndex), pageCrc(page, length));
    out->sendPageData(page, std::uint16_t(length));
}

void FileManager::advancePage()
{
    if (!mPaging)
        return;
    // Moves by a full page even after a short one, which puts the offset at or past the end and
    // makes sendPage return false.
    mOffset += kPageSize;
    ++mPageIndex;
}

void FileManager::releaseSource(bool keepFirmware)
{
    mPaging = false;
    // Held firmware survives this, as the two arrays share data only until one changes.
    mSource.clear();
    if (mTempoMapStore) {
        delete mTempoMapStore; // its temporary file goes with it
        mTempoMapStore = nullptr;
    }
    if (!keepFirmware)
        mFirmware.clear();
}

bool FileManager::checkFirmwareImage(const QString& path)
{
    return FirmwareImage::check(path) == FirmwareImage::Verdict::Accepted;
}
