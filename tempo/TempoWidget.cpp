#include "tempo/TempoWidget.h"
#include "device/DeviceFacts.h"

#include "app/QuavrintSync.h"
#include "common/Dialogs.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Palettes.h"
#include "common/ThreadHandOver.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotWidget.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

#include <QEvent>
#include <QFileInfo>

#include <climits>
#include <memory>

namespace {

// The usage bar and the note below it when the rows exceed the capacity:
// reds that keep a contrast of 4.5:1 with the bar's text and with a light or
// a dark page.
const QColor kOverCapacity(176, 0, 0);
const QColor kOverCapacityOnDark(255, 140, 130);

QString backupFilter()
{
    return TempoWidget::tr("Quavrint Sync Tempo Map Files (*.qvn)");
}

QString tooLargeText()
{
    return TempoWidget::tr("The tempo maps do not fit into the QVN: please delete slots until they fit");
}

bool sameRecords(const QVector<TempoSlotRecord>& a, const QVector<TempoSlotRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].items != b[i].items || a[i].name != b[i].name || a[i].loop != b[i].loop
            || a[i].countIn != b[i].countIn)
            return false;
    return true;
}

} // namespace

TempoWidget::TempoWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    ui.mSyncButton->setEnabled(false);
    ui.mClearBtn->setEnabled(true);
    ui.mSaveButton->setEnabled(false);
    ui.mProgressBar->setRange(0, 100);
    ui.mProgressBar->setValue(0);
    // The share itself: above the capacity the range grows with it.
    ui.mProgressBar->setFormat(QStringLiteral("%v%"));
    ui.mSpaceNote->hide();

    TempoSlotWidget* rows[kSlotCount] = {ui.slot1, ui.slot2, ui.slot3, ui.slot4, ui.slot5,
                                         ui.slot6, ui.slot7, ui.slot8, ui.slot9};
    for (int i = 0; i < kSlotCount; ++i) {
        mSlots[i] = rows[i];
        mSlots[i]->setSlotID(i);
        connect(mSlots[i], &TempoSlotWidget::sigTempoMapLoaded, this, &TempoWidget::onTempoMapLoaded);
    }

    connect(ui.mSyncButton, &QPushButton::clicked, this, &TempoWidget::onSyncClicked);
    connect(ui.mClearBtn, &QPushButton::clicked, this, &TempoWidget::onClearClicked);
    connect(ui.mSaveButton, &QPushButton::clicked, this, &TempoWidget::onSaveClicked);
    connect(ui.mLoadButton, &QPushButton::clicked, this, &TempoWidget::onLoadClicked);
    if (TransferOutManager* out = TransferOutManager::instance()) {
        connect(out, &TransferOutManager::sigQVNConnected, this, &TempoWidget::QVNConnected);
        connect(out, &TransferOutManager::setSlotName, this, &TempoWidget::onSlotName);
    }
    // Emitted on the MIDI input thread: the automatic connection queues it.
    if (TransferInManager* in = TransferInManager::instance())
        connect(in, &TransferInManager::sigTempoMapReceived, this, &TempoWidget::onTempoMapReceived);

    for (QWidget* small : {static_cast<QWidget*>(ui.mProgressBar), static_cast<QWidget*>(ui.mClearBtn),
                           static_cast<QWidget*>(ui.mSyncButton), static_cast<QWidget*>(ui.label),
                           static_cast<QWidget*>(ui.label_2), static_cast<QWidget*>(ui.mLoadButton),
                           static_cast<QWidget*>(ui.mSaveButton), static_cast<QWidget*>(ui.mSpaceNote)})
        small->setAttribute(Qt::WA_MacSmallSize);
    mKept = slotRecords();
}

TempoWidget::~TempoWidget() = default;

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

qint64 TempoWidget::totalBytes() const
{
    qint64 bytes = 0;
    for (const TempoSlotWidget* row : mSlots)
        bytes += qint64(row->tempoMap().size()) * TempoMapItems::kItemBytes;
    return bytes;
}

void TempoWidget::updateSpace()
{
    const qint64 bytes = totalBytes();
    const int capacity = TempoSlotWidget::tempoMapCapacity();
    const bool fits = bytes <= capacity;
    const bool usable = bytes > 0 && fits;
    ui.mSyncButton->setEnabled(usable && !oldFirmware());
    ui.mSaveButton->setEnabled(usable);
    // Too much is mended by deleting slots, or all of them.
    ui.mClearBtn->setEnabled(bytes > 0);
    ui.mProgressBar->setToolTip(TempoSlotSummary::spaceToolTip(bytes, capacity));
    for (TempoSlotWidget* row : mSlots)
        row->setSpaceInUse(bytes);

    // Above the capacity the bar is full, shows the true share in the
    // warning colour, and the note says why Sync is off.
    const int percent = int(qMin<qint64>(bytes * 100 / capacity, INT_MAX));
    ui.mProgressBar->setMaximum(qMax(100, percent));
    ui.mProgressBar->setValue(percent);
    ui.mSpaceNote->setText(fits ? QString() : tooLargeText());
    ui.mSpaceNote->setVisible(!fits);
    showWarningColours(!fits);
}

void TempoWidget::showWarningColours(bool over)
{
    // A default palette is the inherited one.
    QPalette bar, note;
    if (over) {
        bar = palette();
        bar.setColor(QPalette::Highlight, kOverCapacity);
        bar.setColor(QPalette::HighlightedText, Qt::white);
        note = palette();
        note.setColor(QPalette::WindowText, Palettes::isDark(note) ? kOverCapacityOnDark : kOverCapacity);
    }
    ui.mProgressBar->setPalette(bar);
    ui.mSpaceNote->setPalette(note);
}

void TempoWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showWarningColours(ui.mSpaceNote->isVisibleTo(this));
}

void TempoWidget::onTempoMapLoaded(BYTEu)
{
    updateSpace();
}

QVector<TempoSlotRecord> TempoWidget::slotRecords() const
{
    QVector<TempoSlotRecord> records;
    records.reserve(kSlotCount);
    for (const TempoSlotWidget* row : mSlots) {
        TempoSlotRecord record;
        record.items = row->tempoMap();
        // An empty row's name is "empty"; an elided name's ellipsis goes as '?'.
        record.name = TempoMapStore::nameField(row->slotName());
        record.loop = row->isLoop();
        record.countIn = row->countIn();
        records.append(record);
    }
    return records;
}

void TempoWidget::onSyncClicked(bool)
{
    // Connecting enables Sync whatever the rows hold: the total is checked
    // here, since a set above the capacity no longer fits the device.
    const qint64 bytes = totalBytes();
    if (bytes > TempoSlotWidget::tempoMapCapacity()) {
        Dialogs::information(this, tooLargeText());
        return;
    }
    if (bytes == 0) {
        Dialogs::information(this, tr("There is no tempo map to sync"));
        return;
    }

    auto store = std::make_unique<TempoMapStore>();
    store->buildFromSlots(slotRecords());
    if (!store->writeTemporaryFile()) {
        QVN_LOG << "TempoWidget: cannot write the tempo maps to" << store->temporaryFile().fileName();
        Dialogs::information(this, tr("The tempo maps could not be prepared for sending"));
        return;
    }
    if (FileManager* source = FileManager::instance())
        source->startTempoMapUpload(store.release()); // owned by the upload from here on
}

void TempoWidget::onClearClicked(bool)
{
    if (!Dialogs::question(this, tr("Are you sure you want to clear all tempo maps?")))
        return;
    for (TempoSlotWidget* row : mSlots) {
        row->clearSlot();
        row->setCountInAndLoop(0);
    }
    mKept = slotRecords();
    if (TransferOutManager* out = TransferOutManager::instance())
        out->sendClearTempoMaps();
}

void TempoWidget::onLoadClicked(bool)
{
    const QString path = Dialogs::openFileName(this, tr("Open TempoMap File"), QString(), backupFilter());
    if (!path.isEmpty())
        openBackupFile(path);
}

bool TempoWidget::openBackupFile(const QString& path)
{
    TempoMapStore store;
    if (!store.loadFromFile(path)) {
        QVN_LOG << "TempoWidget: not a tempo-map backup:" << path << store.errorString();
        Dialogs::information(this, FileAccess::withReason(TempoMapStore::notABackupText(), path, store.errorString()));
        return false;
    }
    fillSlotsFromStore(store);
    mKept = slotRecords();
    return true;
}

void TempoWidget::onSaveClicked(bool)
{
    QString path = Dialogs::saveFileName(nullptr, tr("Save TempoMap File"), QString(), backupFilter());
    if (path.isEmpty())
        return;
    // Rows take backups by their suffix, so a name typed without one gets it,
    // as the save dialogs of some platforms do by themselves. The dialog
    // asked about the name typed, not this one.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".qvn");
        if (FileAccess::exists(path)
            && !Dialogs::question(nullptr, tr("%1 already exists.\nDo you want to replace it?")
                                               .arg(QFileInfo(path).fileName())))
            return;
    }

    const QVector<TempoSlotRecord> records = slotRecords();
    TempoMapStore store;
    store.buildFromSlots(records);
    if (!store.saveToFile(path)) {
        QVN_LOG << "TempoWidget: cannot save" << FileAccess::displayName(path) << store.errorString();
        Dialogs::information(this,
                             FileAccess::withReason(tr("The backup file could not be saved"), path, store.errorString()));
        return;
    }
    mKept = records;
}

void TempoWidget::onSlotName(QString slotName, BYTEu index)
{
    if (index < kSlotCount)
        mSlots[index]->showSlotName(slotName);
}

void TempoWidget::onTempoMapReceived(const TempoMapImage& image)
{
    ThreadHandOver::takeOver(image.data());
    if (!image)
        return;
    if (mAskingToReplace) {
        mLaterDownload = image;
        return;
    }
    TempoMapStore store;
    if (!store.loadFromReceived(image->data(), image->size())) {
        QVN_LOG << "TempoWidget: the device's tempo maps cannot be read:" << image->size() << "bytes"
                << store.errorString();
        return;
    }
    // Rows with work that is neither on the device nor in a file are
    // replaced only when the user agrees, unless the device sends what they
    // hold anyway.
    if (hasUnsavedChanges() && !sameRecords(recordsFromStore(store), slotRecords())) {
        const bool replace = askToReplaceRows();
        const TempoMapImage later = mLaterDownload;
        mLaterDownload.reset();
        if (!replace) {
            QVN_LOG << "TempoWidget: the device's tempo maps are not taken: the rows hold unsaved changes";
            return;
        }
        // What the device holds now, should it have sent again meanwhile.
        if (later && !store.loadFromReceived(later->data(), later->size()))
            store.loadFromReceived(image->data(), image->size());
    }
    fillSlotsFromStore(store);
    mKept = slotRecords();
}

bool TempoWidget::hasUnsavedChanges() const
{
    return !sameRecords(slotRecords(), mKept);
}

bool TempoWidget::askToReplaceRows()
{
    mAskingToReplace = true;
    const bool replace = Dialogs::question(
        this, tr("The tempo maps of the Quavrint Sync differ from the rows on this page, which hold changes that "
                 "are neither synced nor saved.\n\nReplace the rows with the tempo maps of the Quavrint Sync? "
                 "Cancel keeps the rows."));
    mAskingToReplace = false;
    return replace;
}

QVector<TempoSlotRecord> TempoWidget::recordsFromStore(const TempoMapStore& store) const
{
    const QVector<StoredSlot> stored = store.storedSlots();
    if (stored.size() != kSlotCount)
        return {};
    QVector<TempoSlotRecord> records = slotRecords();
    for (int i = 0; i < kSlotCount; ++i) {
        const StoredSlot& slot = stored[i];
        TempoSlotRecord& record = records[i];
        record.items = slot.items;
        record.name = TempoMapStore::nameField(slot.items.isEmpty() ? QStringLiteral("empty") : slot.nameText());
        if (slot.hasFlags) {
            record.loop = slot.loop;
            record.countIn = qMin(slot.countIn, DeviceFacts::kMaxCountIn);
        }
    }
    return records;
}

void TempoWidget::fillSlotsFromStore(const TempoMapStore& store)
{
    const QVector<StoredSlot> stored = store.storedSlots();
    if (stored.size() != kSlotCount)
        return;
    for (int i = 0; i < kSlotCount; ++i) {
        TempoSlotWidget* row = mSlots[i];
        const StoredSlot& slot = stored[i];
        row->tempoMap() = slot.items;
        if (!slot.items.isEmpty())
            row->setMarked(true);
        row->dumpTempoMap();
        row->updateSlotDisplay(slot.nameText());
        if (slot.hasFlags)
            row->setCountInAndLoop(BYTEu((slot.loop ? 0x80 : 0) | (slot.countIn & 0x7F)));
    }
    updateSpace();
}
