#include "firmware/FirmwareWidget.h"

#include "app/Resources.h"

FirmwareWidget::FirmwareWidget(QWidget* parent)
    : QWidget(parent)
{
    Resources::init();
    ui.setupUi(this);
    setAcceptDrops(false);
    ui.mLoadButton->setEnabled(false);
    ui.mUpdateButton->setEnabled(false);
}

FirmwareWidget::~FirmwareWidget() = default;
