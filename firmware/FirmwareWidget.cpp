#include "firmware/FirmwareWidget.h"

#include "app/Resources.h"
#include "common/Dialogs.h"
#include "common/DroppedFile.h"
#include "device/DeviceFacts.h"
#include "firmware/FirmwareImage.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"
#include "transfer/UploadPages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

FirmwareWidget::FirmwareWidget(QWidget* parent)
    : QWidget(parent)
{
    Resources::init();
    ui.setupUi(this);
    // Between the warning and the buttons.
    mDeviceNote = new QLabel(this);
    mDeviceNote->setObjectName(QStringLiteral("mDeviceNote"));
    mImageNote = new QLabel(this);
    mImageNote->setObjectName(QStringLiteral("mImageNote"));
    for (QLabel* note : {mDeviceNote, mImageNote}) {
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        ui.verticalLayout->insertWidget(ui.verticalLayout->indexOf(ui.horizontalLayout), note);
    }
    setAcceptDrops(false);
    connect(ui.mLoadButton, &QPushButton::clicked, this, &FirmwareWidget::loadButtonClicked);
    connect(ui.mUpdateButton, &QPushButton::clicked, this, &FirmwareWidget::updateButtonClicked);
    if (TransferOutManager* out = TransferOutManager::instance()) {
        connect(out, &TransferOutManager::sigQVNConnected, this, &FirmwareWidget::QVNConnected);
        connect(out, &TransferOutManager::sigTransferEnded, this, &FirmwareWidget::onTransferEnded);
        connect(out, &TransferOutManager::setFirmwareVersionStr, this, &FirmwareWidget::onFirmwareVersion);
    }
    ui.mLoadButton->setEnabled(false);
    ui.mUpdateButton->setEnabled(false);
    updateNotes();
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
    // A null path means the dialog was cancelled.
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
    HeldImage chosen;
    chosen.name = QFileInfo(path).fileName();
    chosen.size = image.report.size;
    const qint64 data = chosen.size - FirmwareImage::kHeaderSize;
    chosen.pages = int((data + UploadPages::kPageSize - 1) / UploadPages::kPageSize);
    if (!Dialogs::question(this, confirmation(), confirmationDetails(chosen)))
        return;
    mHeld = chosen;
    source->startFirmwareUpload(image.bytes);
    updateNotes();
}

QString FirmwareWidget::confirmation()
{
    return tr("Are you sure you want to update the QVN firmware ?");
}

QString FirmwareWidget::confirmationDetails(const HeldImage& image) const
{
    const QString current = mFirmwareVersion.isEmpty() ? tr("not told by the device") : mFirmwareVersion;
    const QString now = tr("Firmware on the Quavrint Sync now: %1").arg(current);
    if (image.name.isEmpty())
        return now;
    return tr("Image: %1, %L2 bytes, %L3 pages").arg(image.name).arg(image.size).arg(image.pages) + QLatin1Char('\n')
        + now;
}

void FirmwareWidget::updateButtonClicked(bool)
{
    // Every update is confirmed, also a second one and a retry.
    FileManager* source = FileManager::instance();
    if (source && source->hasSource() && Dialogs::question(this, confirmation(), confirmationDetails(mHeld)))
        source->restartFirmwareUpload();
}

void FirmwareWidget::QVNConnected(bool state)
{
    const FileManager* source = FileManager::instance();
    ui.mLoadButton->setEnabled(state);
    ui.mUpdateButton->setEnabled(source && source->hasSource());
    setAcceptDrops(state);
    // The versions belong to the device that answers next.
    if (!state && !mFirmwareVersion.isEmpty()) {
        mFirmwareVersion.clear();
        updateNotes();
    }
}

void FirmwareWidget::onFirmwareVersion(const QString& version)
{
    mFirmwareVersion = version;
    updateNotes();
}

void FirmwareWidget::updateNotes()
{
    QString device;
    if (mFirmwareVersion.isEmpty())
        device = tr("The Quavrint Sync has not told its firmware version yet.");
    else if (DeviceFacts::isFirmwareTooOld(mFirmwareVersion))
        device = tr("Firmware on the Quavrint Sync: %1. It is too old for the tempo maps: update it with a newer "
                    "image (Load, or drop it here); it is sent once you confirm.")
                     .arg(mFirmwareVersion);
    else
        device = tr("Firmware on the Quavrint Sync: %1").arg(mFirmwareVersion);
    mDeviceNote->setText(device);

    const FileManager* source = FileManager::instance();
    if (source && source->hasSource() && !mHeld.name.isEmpty())
        mImageNote->setText(tr("Update sends: %1 (%L2 bytes, %L3 pages)").arg(mHeld.name).arg(mHeld.size).arg(mHeld.pages));
    else
        mImageNote->setText(tr("No image loaded: choose one with Load, or drop a .bin file here."));
}

void FirmwareWidget::onTransferEnded()
{
    // Whatever the outcome, the image stays held for another try.
    const FileManager* source = FileManager::instance();
    ui.mUpdateButton->setEnabled(source && source->hasSource());
}

void FirmwareWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of URLs is tested during the drag; the file itself is checked by
    // loadFile() after the drop.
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
