#pragma once

#include "ProgressBar.h"

#include "transfer/TransferInManager.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

class FileManager;
class MIDIComms;
class TransferOutManager;

// The utility's connection without its window: the managers made and wired
// as the window makes them, the ports named "QuavrintSYNC" opened, the probe
// repeated every 2 seconds until the device answers (re-creating the port
// service, as the window's poll does), and the handshake followed until the
// device has told its mode and versions (and, in normal mode, sent its tempo
// maps). Everything waits at most until the session's deadline.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Unknown, Normal, Boot };

    explicit DeviceSession(int timeoutMs);
    ~DeviceSession() override;

    // Finds the device and waits for mode and both versions; prints why not
    // and returns false when they did not come before the deadline.
    bool connectDevice();
    // Normal mode: waits for the tempo maps the device sends after the
    // handshake; false when they did not come or came damaged, with a
    // message unless `quiet`.
    bool waitForTempoMaps(bool quiet = false);
    // Asks for the tempo maps again (they replace those received) and waits.
    bool requestTempoMaps();
    // Runs a paged upload that `start` begins, until it has ended; true when
    // the device completed it. The outcome's text goes to stderr.
    bool runTransfer(const std::function<void()>& start);

    Mode mode() const { return mMode; }
    QString hardwareVersion() const { return mHardware; }
    QString firmwareVersion() const { return mFirmware; }
    TempoMapImage tempoMaps() const { return mTempoMaps; }

    TransferOutManager* transferOut() const { return mTransferOut; }
    FileManager* fileManager() const { return mFileManager; }

private slots:
    void onConnected(bool state);
    void onBootMode(bool state);
    void onHardwareVersion(QString version);
    void onFirmwareVersion(QString version);
    void onTempoMapReceived(const TempoMapImage& image);
    void onTempoMapNotTaken(const QString& reason);
    void onTransferEnded(bool completed, QString text);

private:
    // Runs the event loop until `done` or the deadline; true when done.
    bool waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline);
    // Waits for `done` until the session's deadline, running `tick` after
    // each poll interval that passed without it.
    bool waitTicking(const std::function<bool()>& done, const std::function<void()>& tick);
    void probe();
    bool handshakeDone() const;
    // "10 seconds", "1 second", "2.5 seconds"
    QString waitedText() const;

    int mTimeoutMs;
    QDeadlineTimer mDeadline;
    MIDIComms* mComms = nullptr;
    FileManager* mFileManager;
    TransferOutManager* mTransferOut;
    TransferInManager* mTransferIn;
    ProgressBar mProgress;
    bool mPortsFound = false;
    bool mConnected = false;
    Mode mMode = Mode::Unknown;
    QString mHardware;
    QString mFirmware;
    TempoMapImage mTempoMaps;
    QString mTempoMapsDamage; // why the tempo maps were not taken; null while none was refused
    bool mTransferCompleted = false;
};
