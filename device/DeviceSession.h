#pragma once

#include "device/DeviceList.h"
#include "transfer/TransferInManager.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class FileManager;
class MIDIComms;
class TransferBuffer;
class TransferOutManager;

// The utility's one connection to the device, shown by the window and driven
// by qvn: it owns the port service and the transfer managers, opens the
// ports named "QuavrintSYNC", asks the device to confirm, follows the
// handshake (mode and both versions, asked again when an answer was lost),
// asks again for tempo maps of which nothing came, polls every 2 seconds
// while the device is silent and notices when it is unplugged. Every outcome
// is one signal; the window shows it (info line, pages, boxes), qvn prints it.
//
// The managers are process-wide (their instance() accessors reach this
// session's), so there is one session per process.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Unknown, Normal, Boot };
    // The window polls only where the port service can tell whether the
    // device is present; qvn probes until its deadline in any case.
    enum class Poll { WhenSupported, Always };

    explicit DeviceSession(QObject* parent = nullptr);
    ~DeviceSession() override;

    // Makes the port service, unless there is one: its port lists can be
    // read before the device's ports are opened.
    void prepare();
    // Prepares, opens the device's ports (asking the device to confirm when
    // both opened) and starts the poll.
    void start(Poll poll = Poll::WhenSupported);
    // One poll tick: a connected device that went away is forgotten (its
    // ports closed, the port service destroyed, a running transfer ended);
    // one that stays is asked again for what it did not tell; without a
    // device the port service is made anew and the ports opened again.
    void poll();

    // The ports the user picked from the port menus, by their index in the
    // service's lists.
    void openInput(int port);
    void openOutput(int port);
    QVector<QString> inputPortNames() const;
    QVector<QString> outputPortNames() const;

    // The devices attached, as the last look at the ports found them.
    QVector<DeviceList::Device> devices() const { return mDevices; }
    // The device the session is connected to, or opens next: its place in
    // devices(); -1 when none of them.
    int currentDevice() const;
    // With several devices attached, the one to connect to: the device of
    // client `key`, else the `number`-th (from 1), else the first. A
    // connection to another device ends, and the chosen one is probed at
    // once. Refused (false) while a transfer runs.
    bool chooseDevice(const QString& key, int number = 0);

    // Asks for the tempo maps anew: they replace those received, and the
    // re-asks start again.
    void requestTempoMaps();

    // Null between a poll that found the device gone and the next probe.
    MIDIComms* comms() const { return mComms; }
    TransferOutManager& transferOut() const { return *mTransferOut; }
    TransferInManager& transferIn() const { return *mTransferIn; }
    FileManager& fileManager() const { return *mFileManager; }

    bool isConnected() const { return mConnected; }
    // Both ports were open after the last attempt to open them.
    bool portsOpen() const { return mPortsOpen; }
    bool isInputOpen() const;
    bool isOutputOpen() const;
    // The port service found no MIDI system to work on (MIDIComms::isWithoutMidiSystem).
    bool isWithoutMidiSystem() const;
    Mode mode() const { return mMode; }
    QString hardwareVersion() const { return mHardwareVersion; }
    QString firmwareVersion() const { return mFirmwareVersion; }
    // A device in normal mode whose firmware is too old for the current
    // tempo-map format: Sync and Load File stay off.
    bool isOldFirmware() const { return mOldFirmware; }
    // Connected, and mode and both versions told.
    bool handshakeDone() const;

signals:
    // Every answer (or loss) of the connection: false when a probe begins.
    void connectionChanged(bool connected);
    // The device told its mode (again).
    void modeTold(bool bootMode);
    void hardwareVersionTold(const QString& version);
    void firmwareVersionTold(const QString& version);
    // Told after firmwareVersionTold, each time the version read is too old.
    void oldFirmwareFound();
    // A port opened or closed: what the info line says may change.
    void portsChanged();
    // Devices came or went (devices()), or another one was chosen.
    void devicesChanged();
    // The connected device went away: its ports are closed and the port
    // service is gone; a running transfer ends right after this.
    void deviceGone();
    // A paged upload began, went on, ended.
    void transferStarted(const QString& text);
    void transferProgress(int percent);
    void transferEnded(bool completed, const QString& text);
    // The device's tempo maps arrived whole, or were refused as damaged.
    void tempoMapsReceived(const TempoMapImage& image);
    void tempoMapsNotTaken(const QString& reason);

private:
    void onConnected(bool state);
    void onBootMode(bool state);
    void onHardwareVersion(const QString& version);
    void onFirmwareVersion(const QString& version);
    void onTempoMapReceived(const TempoMapImage& image);
    void onTempoMapNotTaken(const QString& reason);
    void makeComms();
    void openDevicePorts();
    void updatePortsOpen();
    // Versions, mode and the old-firmware state belong to one device.
    void forgetDevice();
    void askAgainForWhatIsMissing();
    // Reads the devices attached from the port service's lists; tells when
    // they changed.
    void lookForDevices();
    int chosenDevice() const;
    // Ends the connection to the current device as if it went away.
    void dropDevice(bool midiSystemGone);

    MIDIComms* mComms = nullptr;
    FileManager* mFileManager = nullptr;
    TransferOutManager* mTransferOut;
    TransferInManager* mTransferIn;
    QTimer* mPollTimer;
    bool mConnected = false;
    bool mPortsOpen = false;
    Mode mMode = Mode::Unknown;
    QString mHardwareVersion;
    QString mFirmwareVersion;
    bool mOldFirmware = false;
    QElapsedTimer mConnectedSince;
    int mTempoMapAsks = 0;
    QVector<DeviceList::Device> mDevices;
    QString mWantedKey;
    int mWantedNumber = 0;
    // The client of the device whose ports are open; empty when they were
    // opened by name (one device, or a back end that names no clients).
    QString mOpenKey;
};
