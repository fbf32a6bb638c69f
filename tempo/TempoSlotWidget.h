#pragma once

#include "ui_TempoSlotWidget.h"

#include <QWidget>

// One row of the tempo-map page: the map of one of the device's nine slots.
class TempoSlotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TempoSlotWidget(QWidget* parent = nullptr);
    ~TempoSlotWidget() override;

private:
    Ui::TempoSlotWidgetClass ui;
};
