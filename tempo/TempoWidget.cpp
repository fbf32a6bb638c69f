#include "tempo/TempoWidget.h"

#include "app/QuavrintSync.h"
#include "common/Dialogs.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Palettes.h"
#include "common/ThreadHandOver.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoUndoRecorder.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

#include <climits>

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

// What the page's bar shows, in the user's digits: "1,232 of 4,096 bytes used".
QString usedText(qint64 bytes, int capacity)
{
    return TempoWidget::tr("%L1 of %L2 bytes used").arg(bytes).arg(capacity);
}

// As many as a menu shows at a glance.
constexpr int kRecentFiles = 8;

} // namespace

TempoWidget::TempoWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    enableSync(false);
    enableClear(true);
    ui.mSaveButton->setEnabled(false);
    ui.mProgressBar->setRange(0, 100);
    ui.mProgressBar->setValue(0);
    const int capacity = TempoSlotWidget::tempoMapCapacity();
    ui.mProgressBar->setFormat(usedText(0, capacity));
    // Wide enough for a full device's text, in whatever font and language.
    const QFontMetrics barMetrics(ui.mProgressBar->font());
    ui.mProgressBar->setMinimumWidth(barMetrics.horizontalAdvance(usedText(capacity, capacity))
                                     + 4 * barMetrics.averageCharWidth());
    // The note keeps its place while hidden: the rows do not move when it
    // comes, so that a click aimed at a row's button lands there.
    ui.mSpaceNote->setText(tooLargeText());
    QSizePolicy notePolicy = ui.mSpaceNote->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    ui.mSpaceNote->setSizePolicy(notePolicy);
    ui.mSpaceNote->hide();
    // So does the note of a Clear All.
    QSizePolicy donePolicy = ui.mDoneNote->sizePolicy();
    donePolicy.setRetainSizeWhenHidden(true);
    ui.mDoneNote->setSizePolicy(donePolicy);
    ui.mDoneNote->hide();
    // The rows scroll where the screen is too short for all nine, over the
    // page's own background.
    ui.rowsArea->viewport()->setAutoFillBackground(false);
    ui.rowsWidget->setAutoFillBackground(false);
    ui.rowsWidget->installEventFilter(this);

    // Made after the rows, so that it outlives them.
    mSet = new TempoSlotSet(this);
    mUndo = new TempoUndoRecorder(mSet);
    TempoSlotWidget* rows[kSlotCount] = {ui.slot1, ui.slot2, ui.slot3, ui.slot4, ui.slot5,
                                         ui.slot6, ui.slot7, ui.slot8, ui.slot9};
    for (int i = 0; i < kSlotCount; ++i) {
        mSlots[i] = rows[i];
        mSlots[i]->setSlotID(i);
        mSlots[i]->setSlotSet(mSet);
        // A row's load or Delete redraws the page even when it changed nothing.
        connect(mSlots[i], &TempoSlotWidget::sigTempoMapLoaded, this, &TempoWidget::updateSpace);
        connect(mSlots[i], &TempoSlotWidget::sigSlotMoved, this, &TempoWidget::onSlotMoved);
        connect(mSlots[i], &TempoSlotWidget::sigFilesDropped, this,
                [this, i](const QStringList& paths) { onFilesDropped(i, paths); });
    }
    fitRowsArea();
    connect(mSet, &TempoSlotSet::slotChanged, this, &TempoWidget::updateSpace);
    connect(mSet, &TempoSlotSet::slotChanged, this, [this] {
        // What was done is old news once the set changes again.
        ui.mDoneNote->hide();
        updateDeviceStates();
        emit documentChanged();
    });

    connect(ui.mSyncButton, &QPushButton::clicked, this, &TempoWidget::onSyncClicked);
    connect(ui.mClearBtn, &QPushButton::clicked, this, &TempoWidget::onClearClicked);
    connect(ui.mSaveButton, &QPushButton::clicked, this, &TempoWidget::onSaveClicked);
    connect(ui.mLoadButton, &QPushButton::clicked, this, &TempoWidget::onLoadClicked);
    if (TransferOutManager* out = TransferOutManager::instance()) {
        connect(out, &TransferOutManager::sigQVNConnected, this, &TempoWidget::QVNConnected);
        connect(out, &TransferOutManager::setSlotName, this, &TempoWidget::onSlotName);
        connect(out, &TransferOutManager::sigTransferEnded, this, &TempoWidget::onTransferEnded);
    }
    // Emitted on the MIDI input thread: the automatic connection queues it.
    if (TransferInManager* in = TransferInManager::instance())
        connect(in, &TransferInManager::sigTempoMapReceived, this, &TempoWidget::onTempoMapReceived);

    for (QWidget* small : {static_cast<QWidget*>(ui.mProgressBar), static_cast<QWidget*>(ui.mClearBtn),
                           static_cast<QWidget*>(ui.mSyncButton), static_cast<QWidget*>(ui.label),
                           static_cast<QWidget*>(ui.label_2), static_cast<QWidget*>(ui.mLoadButton),
                           static_cast<QWidget*>(ui.mSaveButton), static_cast<QWidget*>(ui.mSpaceNote),
                           static_cast<QWidget*>(ui.mDoneNote)})
        small->setAttribute(Qt::WA_MacSmallSize);
    makeFileActions();
    makeEditActions();
    setUpKeyboard();
    nameControls();
}

void TempoWidget::setUpKeyboard()
{
    // Return on a focused button presses it, as in a dialog.
    for (QPushButton* button : {ui.mSyncButton, ui.mClearBtn, ui.mLoadButton, ui.mSaveButton})
        button->setAutoDefault(true);
    // The page's actions first, Sync foremost; then the rows, each from its
    // name bar to Delete.
    QList<QWidget*> order{ui.mSyncButton, ui.mClearBtn, ui.mLoadButton, ui.mSaveButton, mSetButton,
                          findChild<QWidget*>(QStringLiteral("mEditButton"))};
    for (TempoSlotWidget* row : mSlots)
        for (const char* name : {"slotNameLabel", "mCountInSpinner", "mLoopBtn", "mLoadButton", "mDeleteButton"})
            if (QWidget* control = row->findChild<QWidget*>(QLatin1String(name)))
                order << control;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TempoWidget::nameControls()
{
    ui.mProgressBar->setAccessibleName(tr("Tempo map space used"));
    ui.rowsArea->setAccessibleName(tr("Tempo map slots"));
    ui.mSyncButton->setAccessibleDescription(tr("Sends the nine slots to the Quavrint Sync"));
    ui.mClearBtn->setAccessibleDescription(tr("Empties all slots, here and on the Quavrint Sync"));
    ui.mLoadButton->setAccessibleDescription(tr("Fills the nine slots from a backup file"));
    ui.mSaveButton->setAccessibleDescription(tr("Writes the nine slots to a backup file"));
    mSetButton->setAccessibleName(tr("Set"));
    mSetButton->setAccessibleDescription(mSetButton->toolTip());
}

TempoWidget::~TempoWidget() = default;

QSize TempoWidget::sizeHint() const
{
    // All nine rows, not the few that a scroll area asks room for.
    QSize hint = QWidget::sizeHint();
    hint.rheight() += qMax(0, ui.rowsWidget->sizeHint().height() - ui.rowsArea->sizeHint().height());
    return hint;
}

void TempoWidget::fitRowsArea()
{
    // As wide as the rows need, since they do not scroll sideways; at least
    // two rows high, which a laptop's screen at twice the scale still holds.
    const QSize rows = ui.rowsWidget->minimumSizeHint();
    ui.rowsArea->setMinimumWidth(rows.width() + ui.rowsArea->verticalScrollBar()->sizeHint().width());
    ui.rowsArea->setMinimumHeight(2 * mSlots[0]->sizeHint().expandedTo(mSlots[0]->minimumSize()).height() + ui.rowsLayout->spacing());
}

bool TempoWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.rowsWidget && event->type() == QEvent::LayoutRequest) {
        fitRowsArea();
        // The page's size hint holds the rows' own: the layouts above must ask again.
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

QUndoStack* TempoWidget::undoStack() const
{
    return mUndo->stack();
}

void TempoWidget::makeEditActions()
{
    mUndoAction = mUndo->makeUndoAction(this);
    mRedoAction = mUndo->makeRedoAction(this);
    // Ctrl+Z and Ctrl+Shift+Z, and the desktop's own keys beside them (Ctrl+Y).
    const auto withDesktopKeys = [](QAction* action, QKeySequence::StandardKey standard) {
        QList<QKeySequence> keys{action->shortcut()};
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            if (!keys.contains(key))
                keys << key;
        action->setShortcuts(keys);
    };
    withDesktopKeys(mUndoAction, QKeySequence::Undo);
    withDesktopKeys(mRedoAction, QKeySequence::Redo);
    addActions({mUndoAction, mRedoAction});
    auto* menu = new QMenu(this);
    menu->addActions({mUndoAction, mRedoAction});
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("mEditButton"));
    button->setText(tr("E&dit"));
    button->setToolTip(tr("Undo and redo the changes to the set"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    button->setAttribute(Qt::WA_MacSmallSize);
    const int at = ui.horizontalLayout_3->indexOf(mSetButton) + 1;
    ui.horizontalLayout_3->insertSpacing(at, 4);
    ui.horizontalLayout_3->insertWidget(at + 1, button);
}

void TempoWidget::onSlotMoved(int from, int to)
{
    if (from < 0 || from >= kSlotCount || to < 0 || to >= kSlotCount)
        return;
    // The marks shift as the slots did.
    QVector<bool> marks;
    for (TempoSlotWidget* row : mSlots)
        marks << row->isMarked();
    marks.move(from, to);
    for (int i = 0; i < kSlotCount; ++i)
        mSlots[i]->setMarked(marks[i] && !mSlots[i]->tempoMap().isEmpty());
    // The same control of the row the slot is in now.
    QWidget* focused = QApplication::focusWidget();
    if (focused && mSlots[from]->isAncestorOf(focused)) {
        QWidget* same = focused->objectName().isEmpty()
            ? nullptr
            : mSlots[to]->findChild<QWidget*>(focused->objectName());
        (same ? same : mSlots[to])->setFocus(Qt::OtherFocusReason);
        ui.rowsArea->ensureWidgetVisible(mSlots[to]);
    }
}

void TempoWidget::onFilesDropped(int first, const QStringList& paths)
{
    QStringList left;
    {
        const TempoSlotSet::Action step(mSet, tr("Drop Files"));
        for (int i = 0; i < paths.size(); ++i) {
            if (first + i < kSlotCount)
                mSlots[first + i]->loadFile(paths[i]);
            else
                left << QFileInfo(paths[i]).fileName();
        }
    }
    if (left.isEmpty())
        return;
    QVN_LOG << "TempoWidget: dropped files beyond the last slot are not loaded:" << left.join(QStringLiteral(", "));
    Dialogs::information(this, tr("The rows from Slot %1 down hold %2 of the %3 files dropped; these were not "
                                  "loaded:\n%4")
                                   .arg(first + 1)
                                   .arg(kSlotCount - first)
                                   .arg(paths.size())
                                   .arg(left.join(QLatin1Char('\n'))));
}

void TempoWidget::makeFileActions()
{
    mOpenAction = new QAction(tr("&Open..."), this);
    mOpenAction->setShortcut(QKeySequence::Open);
    connect(mOpenAction, &QAction::triggered, this, &TempoWidget::onOpenTriggered);
    mSaveAction = new QAction(tr("&Save"), this);
    mSaveAction->setShortcut(QKeySequence::Save);
    connect(mSaveAction, &QAction::triggered, this, [this] { save(); });
    mSaveAsAction = new QAction(tr("Save &As..."), this);
    // Not every desktop binds Save As; Ctrl+Shift+S where it has none.
    const QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    mSaveAsAction->setShortcuts(saveAsKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}
                                                 : saveAsKeys);
    connect(mSaveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    mSaveAction->setEnabled(false);
    mSaveAsAction->setEnabled(false);
    // On the page, so that the shortcuts work while it shows.
    addActions({mOpenAction, mSaveAction, mSaveAsAction});

    mRecentMenu = new QMenu(tr("Open &Recent"), this);
    updateRecentMenu();
    auto* menu = new QMenu(this);
    menu->addAction(mOpenAction);
    menu->addMenu(mRecentMenu);
    menu->addSeparator();
    menu->addAction(mSaveAction);
    menu->addAction(mSaveAsAction);
    // The window's menu bar goes once a device answers: the set's menu is
    // on the page, beside the backup's buttons.
    mSetButton = new QToolButton(this);
    mSetButton->setObjectName(QStringLiteral("mSetButton"));
    mSetButton->setText(tr("Se&t"));
    mSetButton->setToolTip(tr("Open and save the set, and the sets opened lately"));
    mSetButton->setPopupMode(QToolButton::InstantPopup);
    mSetButton->setMenu(menu);
    mSetButton->setAttribute(Qt::WA_MacSmallSize);
    const int at = ui.horizontalLayout_3->indexOf(ui.mSaveButton) + 1;
    ui.horizontalLayout_3->insertSpacing(at, 10);
    ui.horizontalLayout_3->insertWidget(at + 1, mSetButton);
}

QList<QAction*> TempoWidget::fileActions() const
{
    return {mOpenAction, mRecentMenu->menuAction(), mSaveAction, mSaveAsAction};
}

bool TempoWidget::hasUnsavedChanges() const
{
    return mSet->hasUnsavedChanges();
}

void TempoWidget::onOpenTriggered()
{
    const QString path = Dialogs::openFileName(this, tr("Open TempoMap File"), QString(), backupFilter());
    if (!path.isEmpty())
        openDocument(path);
}

bool TempoWidget::openDocument(const QString& path)
{
    return openFile(path, true);
}

bool TempoWidget::maybeSave()
{
    if (!hasUnsavedChanges())
        return true;
    const QString text = mDocumentPath.isEmpty()
        ? tr("Do you want to save the tempo maps of this page?")
        : tr("Do you want to save the changes to %1?").arg(QFileInfo(mDocumentPath).fileName());
    switch (Dialogs::askToSave(this, text, tr("They are neither saved nor synced, and are lost otherwise."))) {
    case Dialogs::SaveChoice::Save:
        return save();
    case Dialogs::SaveChoice::Discard:
        return true;
    case Dialogs::SaveChoice::Cancel:
        break;
    }
    return false;
}

bool TempoWidget::save()
{
    if (mDocumentPath.isEmpty())
        return saveAs();
    return saveTo(mDocumentPath);
}

void TempoWidget::setDocumentPath(const QString& path)
{
    mDocumentPath = path;
    rememberRecent(path);
    emit documentChanged();
}

void TempoWidget::rememberRecent(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    mRecentFiles.removeAll(absolute);
    mRecentFiles.prepend(absolute);
    while (mRecentFiles.size() > kRecentFiles)
        mRecentFiles.removeLast();
    updateRecentMenu();
}

void TempoWidget::updateRecentMenu()
{
    mRecentMenu->clear();
    for (int i = 0; i < mRecentFiles.size(); ++i) {
        const QString path = mRecentFiles.at(i);
        QAction* action = mRecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(FileAccess::displayName(path));
        connect(action, &QAction::triggered, this, [this, path] { openDocument(path); });
    }
    mRecentMenu->setEnabled(!mRecentFiles.isEmpty());
}

void TempoWidget::updateDeviceStates()
{
    for (int i = 0; i < kSlotCount; ++i) {
        using State = TempoSlotWidget::DeviceState;
        State state = State::Unknown;
        if (mDeviceSlots.size() == kSlotCount) {
            const TempoSlot& mine = mSet->slot(i);
            const TempoSlot& held = mDeviceSlots[i];
            if (mine.holdsSameAs(held))
                state = mine.isEmpty() ? State::Unknown : State::OnDevice;
            else
                state = held.isEmpty() ? State::NotOnDevice : State::Changed;
        }
        mSlots[i]->setDeviceState(state);
    }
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
    enableSync(true);
    if (state) {
        const bool usable = !oldFirmware();
        ui.mLoadButton->setEnabled(usable);
        enableSync(usable);
    }
}

void TempoWidget::enableSync(bool enabled)
{
    mSyncWanted = enabled;
    ui.mSyncButton->setEnabled(enabled && mReachable);
}

void TempoWidget::enableClear(bool enabled)
{
    mClearWanted = enabled;
    ui.mClearBtn->setEnabled(enabled && mReachable);
}

void TempoWidget::setDeviceReachable(bool reachable)
{
    if (reachable == mReachable)
        return;
    mReachable = reachable;
    // What a device held is known only while it is there.
    if (!reachable) {
        mDeviceSlots.clear();
        updateDeviceStates();
    }
    ui.mSyncButton->setToolTip(reachable ? QString() : tr("Connect the Quavrint Sync to send the tempo maps to it"));
    ui.mClearBtn->setToolTip(reachable ? QString() : tr("Connect the Quavrint Sync to clear its tempo maps"));
    enableSync(mSyncWanted);
    enableClear(mClearWanted);
}

void TempoWidget::updateSpace()
{
    const qint64 bytes = mSet->totalBytes();
    const int capacity = TempoSlotWidget::tempoMapCapacity();
    const bool fits = bytes <= capacity;
    const bool usable = bytes > 0 && fits;
    enableSync(usable && !oldFirmware());
    ui.mSaveButton->setEnabled(usable);
    mSaveAction->setEnabled(usable);
    mSaveAsAction->setEnabled(usable);
    // Too much is mended by deleting slots, or all of them.
    enableClear(bytes > 0);
    ui.mProgressBar->setToolTip(TempoSlotSummary::spaceToolTip(bytes, capacity));
    for (TempoSlotWidget* row : mSlots)
        row->setSpaceInUse(bytes);

    // The bar says what it shows, the bytes used; above the capacity it is
    // full, in the warning colour, and the note says why Sync is off.
    const int percent = int(qMin<qint64>(bytes * 100 / capacity, INT_MAX));
    ui.mProgressBar->setMaximum(qMax(100, percent));
    ui.mProgressBar->setValue(percent);
    ui.mProgressBar->setFormat(usedText(bytes, capacity));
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
        // The bar sets its text on the red itself, so white suits it on any page. The note stands
        // on the page's own background, so its red depends on whether the palette is dark.
        note = palette();
        note.setColor(QPalette::WindowText, Palettes::isDark(note) ? kOverCapacityOnDark : kOverCapacity);
    }
    ui.mProgressBar->setPalette(bar);
    ui.mSpaceNote->setPalette(note);
}

void TempoWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The warning palettes are copies with changed colours and do not follow a new theme by
    // themselves, so they are built again. isVisibleTo(this) tells whether the note would show
    // together with the page; isVisible() would be false while the page is on a hidden tab and
    // would drop the warning.
    if (event->type() == QEvent::PaletteChange)
        showWarningColours(ui.mSpaceNote->isVisibleTo(this));
}

void TempoWidget::onSyncClicked(bool)
{
    // Connecting enables Sync whatever the rows hold: the total is checked
    // here, since a set above the capacity no longer fits the device.
    const qint64 bytes = mSet->totalBytes();
    if (bytes > TempoSlotWidget::tempoMapCapacity()) {
        Dialogs::information(this, tooLargeText());
        return;
    }
    if (bytes == 0) {
        Dialogs::information(this, tr("There is no tempo map to sync"));
        return;
    }

    TempoMapStore store;
    mSet->writeTo(store);
    const QByteArray image = store.image();
    if (image.isEmpty()) {
        QVN_LOG << "TempoWidget: the tempo maps give no image to send";
        Dialogs::information(this, tr("The tempo maps could not be prepared for sending"));
        return;
    }
    if (FileManager* source = FileManager::instance()) {
        mSyncing = mSet->all();
        if (!source->startTempoMapUpload(image))
            mSyncing.clear();
    }
}

void TempoWidget::onTransferEnded(bool completed)
{
    // Once the device holds what Sync sent, that is what the rows are
    // compared with; a failed upload leaves them unsynced.
    if (completed && !mSyncing.isEmpty()) {
        mSet->markKept(mSyncing);
        mDeviceSlots = mSyncing;
        mNotSynced = false;
        updateDeviceStates();
        emit documentChanged();
    }
    mSyncing.clear();
}

void TempoWidget::onClearClicked(bool)
{
    if (!Dialogs::question(this, tr("Are you sure you want to clear all tempo maps?"),
                           tr("The tempo maps on the Quavrint Sync are cleared as well.")))
        return;
    {
        const TempoSlotSet::Action step(mSet, tr("Clear All"));
        mSet->clearAll();
    }
    mSet->markKept();
    mDeviceSlots = mSet->all();
    mNotSynced = false;
    updateSpace();
    updateDeviceStates();
    emit documentChanged();
    if (TransferOutManager* out = TransferOutManager::instance())
        out->sendClearTempoMaps();
    // The device does not answer a clear: once it is sent, it is done.
    ui.mDoneNote->setText(tr("All tempo maps are cleared, on the Quavrint Sync as well."));
    ui.mDoneNote->show();
}

void TempoWidget::onLoadClicked(bool)
{
    const QString path = Dialogs::openFileName(this, tr("Open TempoMap File"), QString(), backupFilter());
    if (!path.isEmpty())
        openBackupFile(path);
}

bool TempoWidget::openBackupFile(const QString& path)
{
    return openFile(path, false);
}

bool TempoWidget::openFile(const QString& path, bool askFirst)
{
    TempoMapStore store;
    if (!store.loadFromFile(path)) {
        QVN_LOG << "TempoWidget: not a tempo-map backup:" << path << store.errorString();
        Dialogs::information(this, FileAccess::withReason(TempoMapStore::notABackupText(), path, store.errorString()));
        return false;
    }
    if (askFirst && !maybeSave())
        return false;
    {
        // One step: what the rows held before comes back with Undo.
        const TempoSlotSet::Action step(mSet, tr("Open Set"));
        fillSlotsFromStore(store);
    }
    mSet->markKept();
    mNotSynced = true;
    setDocumentPath(path);
    return true;
}

void TempoWidget::onSaveClicked(bool)
{
    saveAs();
}

bool TempoWidget::saveAs()
{
    QString path = Dialogs::saveFileName(nullptr, tr("Save TempoMap File"), QString(), backupFilter());
    if (path.isEmpty())
        return false;
    // Rows take backups by their suffix, so a name typed without one gets it,
    // as the save dialogs of some platforms do by themselves. The dialog
    // asked about the name typed, not this one.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".qvn");
        if (FileAccess::exists(path)
            && !Dialogs::question(nullptr, tr("%1 already exists.\nDo you want to replace it?")
                                               .arg(QFileInfo(path).fileName())))
            return false;
    }
    return saveTo(path);
}

bool TempoWidget::saveTo(const QString& path)
{
    const QVector<TempoSlot> saved = mSet->all();
    TempoMapStore store;
    mSet->writeTo(store);
    if (!store.saveToFile(path)) {
        QVN_LOG << "TempoWidget: cannot save" << FileAccess::displayName(path) << store.errorString();
        Dialogs::information(this,
                             FileAccess::withReason(tr("The backup file could not be saved"), path, store.errorString()));
        return false;
    }
    mSet->markKept(saved);
    setDocumentPath(path);
    return true;
}

void TempoWidget::onSlotName(QString slotName, BYTEu index)
{
    // An index of 9 or more has no row and is ignored.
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
    // Rows with work that is neither on the device nor in a file, and a set
    // opened from a file and not synced since, are replaced only when the
    // user agrees, unless the device sends what they hold anyway.
    QVector<TempoSlot> held = TempoSlotSet::slotsOf(store, mSet->all());
    if ((mSet->hasUnsavedChanges() || mNotSynced) && !mSet->holdsSameAs(held)) {
        const bool replace = askToReplaceRows();
        const TempoMapImage later = mLaterDownload;
        mLaterDownload.reset();
        // What the device holds now, should it have sent again meanwhile.
        if (later && !store.loadFromReceived(later->data(), later->size()))
            store.loadFromReceived(image->data(), image->size());
        held = TempoSlotSet::slotsOf(store, mSet->all());
        if (!replace) {
            QVN_LOG << "TempoWidget: the device's tempo maps are not taken: the rows are kept";
            mDeviceSlots = held;
            updateDeviceStates();
            return;
        }
    }
    // Maps read into a fresh page are where the work starts, not a step:
    // undoing them would only empty the rows again.
    const bool intoEmptyRows = mSet->filledCount() == 0 && mUndo->stack()->count() == 0;
    {
        const TempoSlotSet::Action step(mSet, tr("Take the Device's Maps"));
        fillSlotsFromStore(store);
    }
    if (intoEmptyRows)
        mUndo->stack()->clear();
    mSet->markKept();
    mNotSynced = false;
    mDeviceSlots = held;
    updateDeviceStates();
    emit documentChanged();
}

bool TempoWidget::askToReplaceRows()
{
    mAskingToReplace = true;
    const QString text = mSet->hasUnsavedChanges() || mDocumentPath.isEmpty()
        ? tr("The tempo maps of the Quavrint Sync differ from the rows on this page, which hold changes that "
             "are neither synced nor saved.\n\nReplace the rows with the tempo maps of the Quavrint Sync?")
        : tr("The tempo maps of the Quavrint Sync differ from the rows on this page, which were opened from %1 "
             "and not synced since.\n\nReplace the rows with the tempo maps of the Quavrint Sync?")
              .arg(QFileInfo(mDocumentPath).fileName());
    const bool replace = Dialogs::choose(this, text, tr("Replace rows"), tr("Keep rows"));
    mAskingToReplace = false;
    return replace;
}

void TempoWidget::fillSlotsFromStore(const TempoMapStore& store)
{
    if (!mSet->readFrom(store))
        return;
    for (TempoSlotWidget* row : mSlots) {
        if (!row->tempoMap().isEmpty())
            row->setMarked(true);
        row->dumpTempoMap();
    }
    updateSpace();
}
