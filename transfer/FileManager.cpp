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
    , mSourceFile(nullptr)
    , mMappedPage(nullptr)
    , mMappedLength(0)
    , mOffset(0)
    , mPageIndex(0)
    , mLastPageIndex(0)
    , mTempoMapStore(nullptr)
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
    return int((dataBytes + kPageSize - 1) / kPageSize - 1);
}

void FileManager::startFirmwareUpload(const QString& path)
{
    releaseSource(false);
    mSourceFile = new QFile(path);
    if (!mSourceFile->open(QIODevice::ReadOnly)) {
        QVN_LOG << "FileManager: cannot open" << path;
        return;
    }
    beginFirmwareTransfer();
}

void FileManager::restartFirmwareUpload()
{
    if (!mSourceFile || mTempoMapStore)
        return;
    if (!mSourceFile->isOpen() && !mSourceFile->open(QIODevice::ReadOnly)) {
        QVN_LOG << "FileManager: cannot open" << mSourceFile->fileName();
        return;
    }
    beginFirmwareTransfer();
}

void FileManager::beginFirmwareTransfer()
{
    const std::int64_t dataBytes = mSourceFile->size() - kFirmwareHeaderSize;
    TransferOutManager* out = TransferOutManager::instance();
    if (out)
        out->beginTransfer(int(dataBytes > 0 ? dataBytes : 0), TransferOutManager::TRANSFER_FIRMWARE);
    unmapPage();
    mOffset = kFirmwareHeaderSize;
    mPageIndex = 0;
    mLastPageIndex = lastPageIndex(dataBytes);
    if (!sendPage() && out)
        out->endTransferNothingToSend();
}

bool FileManager::startTempoMapUpload(TempoMapStore* store)
{
    releaseSource(false);
    if (!store)
        return false;
    mTempoMapStore = store;
    QTemporaryFile& file = store->temporaryFile();
    mSourceFile = &file;
    // Reopened read-only: the store wrote it and left it open for writing.
    file.close();
    if (!static_cast<QFile&>(file).open(QIODevice::ReadOnly)) {
        QVN_LOG << "FileManager: cannot open" << file.fileName();
        releaseSource(false);
        return false;
    }
    const std::int64_t size = file.size();
    TransferOutManager* out = TransferOutManager::instance();
    if (out)
        out->beginTransfer(int(size), TransferOutManager::TRANSFER_TEMPOMAP);
    unmapPage();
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
    if (!mSourceFile || !mSourceFile->isOpen())
        return false;
    const std::int64_t size = mSourceFile->size();
    if (mOffset >= size)
        return false;
    const int length = int(qMin<std::int64_t>(kPageSize, size - mOffset));
    unmapPage();
    mMappedPage = mSourceFile->map(mOffset, length);
    if (!mMappedPage) {
        QVN_LOG << "FileManager: cannot map page" << mPageIndex << "of" << mSourceFile->fileName();
        return false;
    }
    mMappedLength = length;
    sendCurrentPage();
    return true;
}

bool FileManager::resendPage()
{
    if (!mMappedPage)
        return false;
    sendCurrentPage();
    QVN_LOG << " resent page: " << mPageIndex;
    return true;
}

void FileManager::sendCurrentPage()
{
    TransferOutManager* out = TransferOutManager::instance();
    if (!out)
        return;
    const std::uint32_t crc = pageCrc(mMappedPage, mMappedLength);
    out->sendPageHeader(std::uint16_t(mPageIndex), std::uint16_t(mLastPageIndex), crc);
    out->sendPageData(mMappedPage, std::uint16_t(mMappedLength));
}

void FileManager::advancePage()
{
    if (!mSourceFile)
        return;
    mOffset += kPageSize;
    unmapPage();
    ++mPageIndex;
}

void FileManager::unmapPage()
{
    if (mMappedPage && mSourceFile)
        mSourceFile->unmap(mMappedPage);
    mMappedPage = nullptr;
    mMappedLength = 0;
}

void FileManager::releaseSource(bool keepFile)
{
    unmapPage();
    if (mTempoMapStore) {
        delete mTempoMapStore; // its temporary file goes with it
        mTempoMapStore = nullptr;
        mSourceFile = nullptr;
    } else if (mSourceFile) {
        mSourceFile->close();
        if (!keepFile) {
            delete mSourceFile;
            mSourceFile = nullptr;
        }
    }
}

bool FileManager::checkFirmwareImage(const QString& path)
{
    return FirmwareImage::check(path) == FirmwareImage::Verdict::Accepted;
}
