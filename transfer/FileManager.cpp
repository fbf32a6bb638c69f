#include "transfer/FileManager.h"

#include "firmware/FirmwareImage.h"
#include "transfer/TransferOutManager.h"
#include "transfer/UploadPages.h"

FileManager::FileManager()
    : Singleton<FileManager>(this)
{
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
    if (TransferOutManager* out = TransferOutManager::instance())
        out->startUpload(UploadPages::firmware(mFirmware));
}

bool FileManager::startTempoMapUpload(const QByteArray& image)
{
    TransferOutManager* out = TransferOutManager::instance();
    return out && out->startUpload(UploadPages::tempoMaps(image));
}

bool FileManager::checkFirmwareImage(const QString& path)
{
    return FirmwareImage::check(path) == FirmwareImage::Verdict::Accepted;
}
