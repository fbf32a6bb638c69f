#include "tempo/TempoWidget.h"

#include "app/QuavrintSync.h"
#include "tempo/TempoSlotWidget.h"
#include "transfer/TransferOutManager.h"

TempoWidget::TempoWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    ui.mSyncButton->setEnabled(false);
    ui.mClearBtn->setEnabled(true);
    ui.mSaveButton->setEnabled(false);
    ui.mProgressBar->setRange(0, 100);
    ui.mProgressBar->setValue(0);

    TempoSlotWidget* rows[9] = {ui.slot1, ui.slot2, ui.slot3, ui.slot4, ui.slot5,
                                ui.slot6, ui.slot7, ui.slot8, ui.slot9};
    for (int i = 0; i < 9; ++i)
        mSlots[i] = rows[i];

    for (QWidget* small : {static_cast<QWidget*>(ui.mProgressBar), static_cast<QWidget*>(ui.mClearBtn),
                           static_cast<QWidget*>(ui.mSyncButton), static_cast<QWidget*>(ui.label),
                           static_cast<QWidget*>(ui.label_2), static_cast<QWidget*>(ui.mLoadButton),
                           static_cast<QWidget*>(ui.mSaveButton)})
        small->setAttribute(Qt::WA_MacSmallSize);

    if (TransferOutManager* out = TransferOutManager::instance())
        connect(out, &TransferOutManager::sigQVNConnected, this, &TempoWidget::QVNConnected);
}

bool TempoWidget::oldFirmware()
{
    // A page on its own, without the window, has no device to be too old.
    const QuavrintSync* window = QuavrintSync::instance();
    return window && window->isOldFirmware();
}

void TempoWidget::QVNConnected(bool state)
{
    ui.mLoadButton->setEnabled(true);
    ui.mSyncButton->setEnabled(true);
    if (state) {
        const bool usable = !oldFirmware();
        ui.mLoadButton->setEnabled(usable);
        ui.mSyncButton->setEnabled(usable);
    }
}

TempoWidget::~TempoWidget() = default;
