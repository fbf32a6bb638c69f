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

private:
    Ui::TempoWidgetClass ui;
    TempoSlotWidget* mSlots[9];
};
