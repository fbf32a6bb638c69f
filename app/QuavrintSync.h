#pragma once

#include "common/Singleton.h"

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
// the progress dialog, the two tab pages and the MIDI port service.
class QuavrintSync : public QMainWindow, public Singleton<QuavrintSync>
{
    Q_OBJECT

public:
    explicit QuavrintSync(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QuavrintSync() override;

    bool isOldFirmware() const { return mOldFirmware; }

private slots:
    void showProgress(QString text);
    void setProgressValue(int value);

private:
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
};
