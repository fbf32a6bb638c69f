#include "firmware/FirmwareWidget.h"

#include "app/Resources.h"
#include "common/Dialogs.h"
#include "common/DroppedFile.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

FirmwareWidget::FirmwareWidget(QWidget* parent)
    : QWidget(parent)
{
    Resources::init();
    ui.setupUi(this);
    setAcceptDrops(false);
    connect(ui.mLoadButton, &QPushButton::clicked, this, &FirmwareWidget::loadButtonClicked);
    connect(ui.mUpdateButton, &QPushButton::clicked, this, &FirmwareWidget::updateButtonClicked);
    if (TransferOutManager* out = TransferOutManager::instance()) {
        connect(out, &TransferOutManager::sigQVNConnected, this, &FirmwareWidget::QVNConnected);
        connect(out, &TransferOutManager::sigFirmwareUpdateComplete, this, &FirmwareWidget::FirmwareUpdateComplete);
    }
    ui.mLoadButton->setEnabled(false);
    ui.mUpdateButton->setEnabled(false);
}

FirmwareWidget::~FirmwareWidget() = default;

void FirmwareWidget::loadButtonClicked(bool)
{
    const QString path = Dialogs::openFileName(this, tr("Open Firmware File"), QString(),
                                               tr("Firmware binary Files (*.bin)"));
    if (!path.isNull())
        loadFile(path);
}

void FirmwareWidget::loadFile(const QString& path)
{
    FileManager* source = FileManager::instance();
    if (!source)
        return;
    if (!source->checkFirmwareImage(path)) {
        Dialogs::information(this, tr("The file is not a QVN firmware update"));
        return;
    }
    if (Dialogs::question(this, tr("Are you sure you want to update the QVN firmware ?")))
        source->startFirmwareUpload(path);
}

void FirmwareWidget::updateButtonClicked(bool)
{
    if (FileManager* source = FileManager::instance())
        source->restartFirmwareUpload();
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

void FirmwareWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FirmwareWidget::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile::path(event->mimeData());
    if (path.isEmpty())
        return;
    loadFile(path);
    event->acceptProposedAction();
}
