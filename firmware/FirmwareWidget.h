#pragma once

#include "ui_FirmwareWidget.h"

#include <QWidget>

class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;

// The tab page from which the device's firmware is updated: "Load" (or a
// dropped file) reads and checks an image, asks, and sends it at once;
// "Update" asks again and sends the image held once more.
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

private:
    // Keys and the names a screen reader says.
    void setUpAccess();
    void loadFile(const QString& path);
    static QString confirmation();

    Ui::FirmwareWidgetClass ui;
};
