#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The emulated device's state directory, so that what it was sent survives
// a restart. Layout:
//   tempomap.qvn  the tempo-map image the device holds and sends, byte for
//                 byte as uploaded (a blank nine-slot image after clearing)
//   firmware.bin  the firmware data of the last completed firmware upload:
//                 the pages as received, that is the image file without its
//                 16-byte header, which is never sent
//   received.txt  every message the utility sent, one line each, "%.2x "
//                 per byte, appended; at kReceivedLimit bytes it becomes
//                 received.txt.1 (the one before goes) and a new one starts
// Without a directory nothing is stored. Failures are logged.
class EmulatorStateDir
{
public:
    static constexpr const char* kTempoMapFile = "tempomap.qvn";
    static constexpr const char* kFirmwareFile = "firmware.bin";
    static constexpr const char* kReceivedFile = "received.txt";
    static constexpr const char* kPreviousReceivedFile = "received.txt.1";
    static constexpr qint64 kReceivedLimit = 16 * 1024 * 1024;

    explicit EmulatorStateDir(const QString& path, qint64 receivedLimit = kReceivedLimit);

    bool isEnabled() const { return !mPath.isEmpty(); }
    QString path() const { return mPath; }

    // Empty when there is none.
    QByteArray tempoMap() const;
    void storeTempoMap(const QByteArray& image) const;
    void storeFirmware(const QByteArray& image) const;
    void appendReceived(const std::uint8_t* bytes, int length) const;

private:
    QString filePath(const char* name) const;
    void store(const char* name, const QByteArray& bytes) const;

    QString mPath;
    qint64 mReceivedLimit;
};
