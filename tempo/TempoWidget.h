#pragma once

#include "ui_TempoWidget.h"

#include <QWidget>

class TempoSlotWidget;

// The tab page for the device's tempo maps: nine slot rows, the space they
// take, Sync, Clear All and the backup file.
class TempoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TempoWidget(QWidget* parent = nullptr);
    ~TempoWidget() override;

public slots:
    // Enables Load File and Sync on connection, unless the device's firmware
    // is too old for the current tempo-map format.
    void QVNConnected(bool state);

private:
    static bool oldFirmware();

    Ui::TempoWidgetClass ui;
    TempoSlotWidget* mSlots[9];
};
