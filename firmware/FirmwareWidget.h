#pragma once

#include "ui_FirmwareWidget.h"

#include <QWidget>

// The tab page from which the device's firmware is updated.
class FirmwareWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FirmwareWidget(QWidget* parent = nullptr);
    ~FirmwareWidget() override;

private slots:
    void QVNConnected(bool state);
    void FirmwareUpdateComplete(bool state);

private:
    Ui::FirmwareWidgetClass ui;
};
