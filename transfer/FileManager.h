#pragma once

#include "common/Singleton.h"

#include <QByteArray>
#include <QString>

class TransferOutManager;

// The source of every upload: a firmware image, held for "Update" once
// loaded, or the image of the tempo maps, handed over for one upload. Both
// come as bytes in memory, read once before the upload starts: what was
// checked is what is sent, whatever happens to the file meanwhile. The
// transfer-out manager takes them as one value (UploadPages) and pages them
// on its own.
class FileManager : public Singleton<FileManager>
{
public:
    // Uploads go to `out` (the device session's manager); without one, to
    // the process's transfer-out manager if there is one.
    explicit FileManager(TransferOutManager* out = nullptr);
    ~FileManager() override;

    // `image` is a firmware image file as read and checked (FirmwareImage::
    // read), header included; it is held for "Update" from now on.
    void startFirmwareUpload(const QByteArray& image);
    // Sends the held firmware image again from its first page.
    void restartFirmwareUpload();
    // `image` is a tempo-map image (TempoMapStore::image); false when there
    // is no page to send, or no transfer manager to send it.
    bool startTempoMapUpload(const QByteArray& image);

    // A firmware image is held for "Update".
    bool hasSource() const { return !mFirmware.isEmpty(); }

    // Whether the file is a firmware image of the device: suffix "bin", the
    // signature, some data, and the stored checksum of it.
    bool checkFirmwareImage(const QString& path);

private:
    void beginFirmwareTransfer();
    TransferOutManager* manager() const;

    TransferOutManager* const mOut;
    QByteArray mFirmware; // the held firmware image file, header included
};
