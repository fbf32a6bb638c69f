#include "firmware/FirmwareWidget.h"

#include "app/Resources.h"
#include "common/Dialogs.h"
#include "common/DroppedFile.h"
#include "firmware/FirmwareImage.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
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
        connect(out, &TransferOutManager::sigTransferEnded, this, &FirmwareWidget::onTransferEnded);
    }
    ui.mLoadButton->setEnabled(false);
    ui.mUpdateButton->setEnabled(false);
    setUpAccess();
}

void FirmwareWidget::setUpAccess()
{
    // Return on a focused button presses it; elsewhere on the page it
    // presses Update, the default button (keyPressEvent).
    ui.mLoadButton->setAutoDefault(true);
    ui.mUpdateButton->setAutoDefault(true);
    ui.mTextBox->setAccessibleName(tr("Warning"));
    ui.mTextBox->setAccessibleDescription(ui.mTextBox->toPlainText().trimmed());
    ui.mLoadButton->setAccessibleDescription(tr("Chooses a firmware image file and sends it to the Quavrint Sync"));
    ui.mUpdateButton->setAccessibleDescription(tr("Sends the firmware image once more"));
}

void FirmwareWidget::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && ui.mUpdateButton->isEnabled() && ui.mUpdateButton->isVisible()) {
        ui.mUpdateButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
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
    // Read once: the bytes checked here are the bytes sent, now and by "Update".
    const FirmwareImage::Image image = FirmwareImage::read(path);
    if (!image.accepted()) {
        Dialogs::information(this, FirmwareImage::refusal(image.report));
        return;
    }
    if (Dialogs::question(this, confirmation()))
        source->startFirmwareUpload(image.bytes);
}

QString FirmwareWidget::confirmation()
{
    return tr("Are you sure you want to update the QVN firmware ?");
}

void FirmwareWidget::updateButtonClicked(bool)
{
    // Every update is confirmed, also a second one and a retry.
    FileManager* source = FileManager::instance();
    if (source && source->hasSource() && Dialogs::question(this, confirmation()))
        source->restartFirmwareUpload();
}

void FirmwareWidget::QVNConnected(bool state)
{
    const FileManager* source = FileManager::instance();
    ui.mLoadButton->setEnabled(state);
    ui.mUpdateButton->setEnabled(source && source->hasSource());
    setAcceptDrops(state);
}

void FirmwareWidget::onTransferEnded()
{
    // Whatever the outcome, the image stays held for another try.
    const FileManager* source = FileManager::instance();
    ui.mUpdateButton->setEnabled(source && source->hasSource());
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
