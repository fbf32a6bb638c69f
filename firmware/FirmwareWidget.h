#pragma once

#include "ui_FirmwareWidget.h"

#include <QWidget>

class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;

// The tab page from which the device's firmware is updated: "Load" (or a
// dropped file) reads and checks an image, asks, and sends it at once;
// "Update" asks again and sends the image held once more. The page says
// which firmware the device runs (and when it is too old for the tempo
// maps) and which image "Update" sends.
class FirmwareWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FirmwareWidget(QWidget* parent = nullptr);
    ~FirmwareWidget() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void loadButtonClicked(bool checked = false);
    void updateButtonClicked(bool checked = false);
    void QVNConnected(bool state);
    void onTransferEnded();
    void onFirmwareVersion(const QString& version);

private:
    // Keys and the names a screen reader says.
    void setUpAccess();
    // What "Update" sends: the image confirmed last.
    struct HeldImage
    {
        QString name;
        qint64 size = 0;
        int pages = 0;
    };

    void loadFile(const QString& path);
    static QString confirmation();
    // Beneath the question: the image and the firmware it replaces.
    QString confirmationDetails(const HeldImage& image) const;
    void updateNotes();

    Ui::FirmwareWidgetClass ui;
    QLabel* mDeviceNote;
    QLabel* mImageNote;
    QString mFirmwareVersion; // as the device told it; empty while not told
    HeldImage mHeld;
};
