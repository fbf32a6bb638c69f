#pragma once

#include "common/Singleton.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

class FileManager;
class MIDIComms;
class QAction;
class QProgressDialog;
class QTimer;
class TransferInManager;
class TransferOutManager;

namespace Ui {
class QuavrintSyncClass;
}

// The one top-level window. It owns every long-lived object: the managers,
// the progress dialog, the two tab pages and the MIDI port service, which it
// creates on the first show and re-creates while it polls for the device.
class QuavrintSync : public QMainWindow, public Singleton<QuavrintSync>
{
    Q_OBJECT

public:
    explicit QuavrintSync(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QuavrintSync() override;

    bool isOldFirmware() const { return mOldFirmware; }

public slots:
    void ConnectMIDIIn(QAction* action);
    void ConnectMIDIOut(QAction* action);
    void QVNConnected(bool state);
    void QVNBootMode(bool state);
    void OnHardwareVersion(QString hwVersionStr);
    void OnFirmwareVersion(QString fwVersionStr);

private slots:
    void OnTimer();
    void showProgress(QString text);
    void setProgressValue(int value);
    void onTransferEnded(bool completed, QString text);
    void onTempoMapNotTaken(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateInfoText();
    // Versions and the old-firmware state belong to one device.
    void forgetDevice();
    void openDevicePorts();
    bool bothPortsOpen() const;
    void askAgainForWhatIsMissing();

    MIDIComms* mMidiComms;
    FileManager* mFileManager;
    TransferOutManager* mTransferOut;
    TransferInManager* mTransferIn;
    bool mOldFirmware;
    Ui::QuavrintSyncClass* ui;
    QTimer* mPollTimer;
    bool mConnected;
    bool mBootMode;
    bool mPortsOpen;
    QProgressDialog* mProgress;
    QString mHardwareVersion;
    QString mFirmwareVersion;
    bool mShown;
    QElapsedTimer mConnectedSince;
    int mTempoMapAsks = 0;
};
