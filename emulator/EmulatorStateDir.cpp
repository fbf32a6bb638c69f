/*
 * Keeps the tempo map, the firmware and a log of received messages as files in one directory.
 * Images are replaced as a whole through store(), while the log grows by appending and is rotated
 * at a limit. With an empty path reads give nothing and writes do nothing.
 */
#include "emulator/EmulatorStateDir.h"

#include "common/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

EmulatorStateDir::EmulatorStateDir(const QString& path, qint64 receivedLimit)
    : mPath(path)
    , mReceivedLimit(receivedLimit)
{
    if (isEnabled() && !QDir().mkpath(mPath))
        QVN_LOG << "emulator: cannot create the state directory" << mPath;
}

QString EmulatorStateDir::filePath(const char* name) const
{
    return QDir(mPath).filePath(QString::fromLatin1(name));
}

QByteArray EmulatorStateDir::tempoMap() const
{
    if (!isEnabled())
        return QByteArray();
    // A file that is missing or cannot be opened gives the same empty result as no directory.
    QFile file(filePath(kTempoMapFile));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void EmulatorStateDir::store(const char* name, const QByteArray& bytes) const
{
    if (!isEnabled())
        return;
    // Written whole or not at all: a reader never sees half an image.
    QSaveFile file(filePath(name));
    // QSaveFile writes to a temporary file that commit() puts in place. A short write skips
    // commit(), so the previous image stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        QVN_LOG << "emulator: cannot store" << file.fileName() << ":" << file.errorString();
}

void EmulatorStateDir::storeTempoMap(const QByteArray& image) const
{
    store(kTempoMapFile, image);
}

void EmulatorStateDir::storeFirmware(const QByteArray& image) const
{
    store(kFirmwareFile, image);
}

void EmulatorStateDir::appendReceived(const std::uint8_t* bytes, int length) const
{
    if (!isEnabled())
        return;
    const QByteArray line = Log::hexLine(bytes, length).toLatin1() + '\n';
    // size() works on the unopened file and is 0 when there is none. A log of 16777210 bytes and a
    // line of 10 would pass the limit of 16777216, so the log is rotated first.
    QFile file(filePath(kReceivedFile));
    // Bounded: a flood of messages must not fill the disk.
    if (file.size() + line.size() > mReceivedLimit) {
        // QFile::rename() does not overwrite an existing file, so the older log has to go first.
        QFile::remove(filePath(kPreviousReceivedFile));
        if (!file.rename(filePath(kPreviousReceivedFile)))
            QVN_LOG << "emulator: cannot rotate" << file.fileName() << ":" << file.errorString();
        // After a successful rename the object carries the new name; without this the line would
        // go to the old log.
        file.setFileName(filePath(kReceivedFile));
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QVN_LOG << "emulator: cannot append to" << file.fileName() << ":" << file.errorString();
        return;
    }
    file.write(line);
}
