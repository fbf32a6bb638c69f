#include "tempo/TempoSlotWidget.h"

TempoSlotWidget::TempoSlotWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    for (QWidget* small : {static_cast<QWidget*>(ui.mLoadButton), static_cast<QWidget*>(ui.mDeleteButton),
                           static_cast<QWidget*>(ui.slotNumberLabel), static_cast<QWidget*>(ui.slotNameLabel),
                           static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.label_2),
                           static_cast<QWidget*>(ui.mLoopBtn)})
        small->setAttribute(Qt::WA_MacSmallSize);
    ui.mCountInSpinner->setAttribute(Qt::WA_MacNormalSize);
}

TempoSlotWidget::~TempoSlotWidget() = default;
