#pragma once

#include "ProgressBar.h"

#include "device/DeviceSession.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>

// qvn's drive of the device session: it starts the session (the ports named
// "QuavrintSYNC" opened, the probe repeated every 2 seconds until the device
// answers) and waits on what the session tells, until the device has told
// its mode and versions (and, in normal mode, sent its tempo maps), printing
// why not. Everything waits at most until the command's deadline.
class SessionDriver : public QObject
{
    Q_OBJECT

public:
    typedef DeviceSession::Mode Mode;

    // `deviceKey` and `deviceNumber` choose one of several devices attached
    // (DeviceSession::chooseDevice); none chosen, the first is taken.
    explicit SessionDriver(int timeoutMs, const QString& deviceKey = QString(), int deviceNumber = 0);
    ~SessionDriver() override;

    // Finds the device and waits for mode and both versions; prints why not
    // and returns false when they did not come before the deadline.
    bool connectDevice();
    // Normal mode: waits for the tempo maps the device sends after the
    // handshake; false when they did not come or came damaged, with a
    // message unless `quiet`.
    bool waitForTempoMaps(bool quiet = false);
    // Asks for the tempo maps again (they replace those received) and waits,
    // until the command's deadline.
    bool requestTempoMaps();
    // Runs a paged upload that `start` begins, until it has ended; true when
    // the device completed it. The outcome's text goes to stderr.
    bool runTransfer(const std::function<void()>& start);
    // The outcome's text of the last transfer.
    QString transferText() const { return mTransferText; }

    Mode mode() const { return mSession.mode(); }
    QString hardwareVersion() const { return mSession.hardwareVersion(); }
    QString firmwareVersion() const { return mSession.firmwareVersion(); }
    bool isOldFirmware() const { return mSession.isOldFirmware(); }
    TempoMapImage tempoMaps() const { return mTempoMaps; }

    DeviceSession& session() { return mSession; }

    // What to do when there is no MIDI system to reach the device through.
    static QString noMidiSystemText();

private:
    // Runs the event loop until `done` or the deadline; true when done.
    bool waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline);
    // "10 seconds", "1 second", "2.5 seconds"
    QString waitedText() const;

    int mTimeoutMs;
    QDeadlineTimer mDeadline;
    DeviceSession mSession;
    ProgressBar mProgress;
    bool mPortsFound = false;
    bool mGone = false;
    TempoMapImage mTempoMaps;
    QString mTempoMapsDamage; // why the tempo maps were not taken; null while none was refused
    bool mTransferCompleted = false;
    QString mTransferText;
};
