#pragma once

#include "common/Singleton.h"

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
    // Unsaved changes are offered to be saved; Cancel keeps the window.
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
    // The page's title, then the set's file and its unsaved mark.
    void setPageTitle(const QString& title);
    void updateTitle();

    DeviceSession* mSession;
    Ui::QuavrintSyncClass* ui;
    QProgressDialog* mProgress;
    QWidget* mDeviceRow;
    QComboBox* mDeviceChoice;
    QTabWidget* mOfflineTabs = nullptr;
    QString mPageTitle;
    bool mShown;
};
