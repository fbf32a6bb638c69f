#include "transfer/FileManager.h"

#include "firmware/FirmwareImage.h"
#include "transfer/TransferOutManager.h"
#include "transfer/UploadPages.h"

FileManager::FileManager(TransferOutManager* out)
    : Singleton<FileManager>(this)
    , mOut(out)
{
}

TransferOutManager* FileManager::manager() const
{
    return mOut ? mOut : TransferOutManager::instance();
}

FileManager::~FileManager() = default;

void FileManager::startFirmwareUpload(const QByteArray& image)
{
    mFirmware = image;
    beginFirmwareTransfer();
}

void FileManager::restartFirmwareUpload()
{
    if (!mFirmware.isEmpty())
        beginFirmwareTransfer();
}

void FileManager::beginFirmwareTransfer()
{
    if (TransferOutManager* out = manager())
        out->startUpload(UploadPages::firmware(mFirmware));
}

bool FileManager::startTempoMapUpload(const QByteArray& image)
{
    TransferOutManager* out = manager();
    return out && out->startUpload(UploadPages::tempoMaps(image));
}

bool FileManager::checkFirmwareImage(const QString& path)
{
    return FirmwareImage::check(path) == FirmwareImage::Verdict::Accepted;
}
