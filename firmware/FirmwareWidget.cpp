#include "firmware/FirmwareWidget.h"

#include "app/Resources.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

FirmwareWidget::FirmwareWidget(QWidget* parent)
    : QWidget(parent)
{
    Resources::init();
    ui.setupUi(this);
    setAcceptDrops(false);
    if (TransferOutManager* out = TransferOutManager::instance()) {
        connect(out, &TransferOutManager::sigQVNConnected, this, &FirmwareWidget::QVNConnected);
        connect(out, &TransferOutManager::sigFirmwareUpdateComplete, this, &FirmwareWidget::FirmwareUpdateComplete);
    }
    ui.mLoadButton->setEnabled(false);
    ui.mUpdateButton->setEnabled(false);
}

void FirmwareWidget::QVNConnected(bool state)
{
    const FileManager* source = FileManager::instance();
    ui.mLoadButton->setEnabled(state);
    ui.mUpdateButton->setEnabled(source && source->hasSource());
    setAcceptDrops(state);
}

void FirmwareWidget::FirmwareUpdateComplete(bool state)
{
    ui.mUpdateButton->setEnabled(state);
}

FirmwareWidget::~FirmwareWidget() = default;
