#pragma once

#include "common/Singleton.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

class DeviceSession;
class QAction;
class QComboBox;
class QProgressDialog;
class QTabWidget;

namespace Ui {
class QuavrintSyncClass;
}

// The one top-level window. It owns the device session (the port service,
// the managers and the poll), the progress dialog and the two tab pages, and
// shows what the session tells: the info line, the page that fits the
// device's mode, the boxes of a transfer's end. The session starts on the
// first show.
class QuavrintSync : public QMainWindow, public Singleton<QuavrintSync>
{
    Q_OBJECT

public:
    explicit QuavrintSync(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QuavrintSync() override;

    bool isOldFirmware() const;
    // A set handed over by a second start (or the command line): opened as
    // the document, after its unsaved changes were offered to be saved, and
    // the window brought to the front.
    void openDocument(const QString& path);
    DeviceSession& session() const { return *mSession; }
    // What F1 shows: the window's keys.
    static QString keysText();

public slots:
    void ConnectMIDIIn(QAction* action);
    void ConnectMIDIOut(QAction* action);
    void QVNConnected(bool state);
    void QVNBootMode(bool state);

private slots:
    void showProgress(QString text);
    void setProgressValue(int value);
    void onTransferEnded(bool completed, QString text);
    void onTempoMapNotTaken(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    // During a transfer the user is asked whether to stop it, and told what
    // that means for the device; then unsaved changes are offered to be
    // saved. Cancel keeps the window.
    void closeEvent(QCloseEvent* event) override;

private:
    // Quit and the keys' help, wherever the focus is on the window.
    void makeWindowActions();
    void updateInfoText();
    void onOldFirmware();
    void onDeviceGone();
    // With several devices attached, which one the window is connected to,
    // and the choice of another.
    void updateDeviceChoice();
    void onDeviceChosen(int index);
    // Without a device's page in the tabs the tempo page stands in their
    // place, so that a set can be prepared, saved and loaded offline.
    void showPageWithoutDevice();
    // Grows the window to what its page needs, within the screen.
    void growToPage();
    // The page's title, then the set's file and its unsaved mark.
    void setPageTitle(const QString& title);
    void updateTitle();
    // While the progress shows, the pages and menus are off: the dialog is
    // not modal, so that the window still hears a close request.
    void setPagesEnabled(bool enabled);
    // The progress dialog's second line: the page sent of how many, and
    // about how long the rest takes.
    QString progressLine() const;
    // Asks whether to stop the running transfer, saying what that means for
    // the device, and stops it; true when none runs any longer. `closing`:
    // the window closes after it.
    bool askToStopTransfer(bool closing);

    DeviceSession* mSession;
    Ui::QuavrintSyncClass* ui;
    QProgressDialog* mProgress;
    QWidget* mDeviceRow;
    QComboBox* mDeviceChoice;
    QTabWidget* mOfflineTabs = nullptr;
    QString mPageTitle;
    QString mProgressText;
    QElapsedTimer mTransferClock;
    // A firmware update runs (from its start to its end), and the user chose
    // to stop the transfer running as the window closes.
    bool mFirmwareUpdating = false;
    bool mStopping = false;
    bool mShown;
};
