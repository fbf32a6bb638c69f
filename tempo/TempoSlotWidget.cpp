#include "tempo/TempoSlotWidget.h"

#include "common/Dialogs.h"
#include "common/DroppedFile.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "common/Palettes.h"
#include "device/DeviceFacts.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoMapExport.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotSource.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotView.h"
#include "transfer/TransferOutManager.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QStyle>

namespace {

// The name starts this far into the bar, and keeps as much to its right.
constexpr int kNameInset = 3;
// The bar as designed for the desktop's usual font; larger fonts widen it to
// this many average characters and heighten it to the text's height.
const QSize kBarSize(190, 22);
constexpr int kBarCharacters = 30;
constexpr int kBarTextMargin = 6;

// A row dragged onto another: the process, the set and the slot, so that a
// drag from another window or program is no move.
const QString kSlotDragFormat = QStringLiteral("application/x-quavrint-sync-slot");

// What converting a MIDI file told beyond its map, for as long as a slot
// holds that map from that file: kept apart from the rows, so that it goes
// with the slot when the slot moves, and comes back with an undone change.
struct Reported
{
    QString file;
    TempoMap map;
    TempoConversion::Report report;
};

QList<Reported>& reportedConversions()
{
    static QList<Reported> reported;
    return reported;
}

void rememberReport(const QString& file, const TempoMap& map, const TempoConversion::Report& report)
{
    QList<Reported>& reported = reportedConversions();
    reported.prepend({file, map, report});
    // The files of one evening's set, and then some.
    constexpr int kKept = 64;
    while (reported.size() > kKept)
        reported.removeLast();
}

} // namespace

TempoSlotWidget::TempoSlotWidget(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    ui.setupUi(this);
    sizeBar();
    // Beside the name, shown only while the conversion has something to say.
    mWarningMark = new QLabel(this);
    mWarningMark->setObjectName(QStringLiteral("warningMark"));
    const int markSize = ui.slotNameLabel->minimumHeight() - 6;
    mWarningMark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(markSize, markSize));
    mWarningMark->setContentsMargins(3, 0, 0, 0);
    mWarningMark->hide();
    ui.horizontalLayout->insertWidget(ui.horizontalLayout->indexOf(ui.slotNameLabel) + 1, mWarningMark);
    connect(ui.mLoadButton, &QPushButton::clicked, this, &TempoSlotWidget::loadButtonClicked);
    connect(ui.mDeleteButton, &QPushButton::clicked, this, &TempoSlotWidget::deleteButtonClicked);
    // The controls change the slot; the slot's signal redraws the row.
    connect(ui.mCountInSpinner, &QSpinBox::valueChanged, this, [this](int bars) {
        if (!mSet)
            return;
        const TempoSlotSet::Action step(mSet, tr("Change Count-in"), TempoSlotSet::Action::Merge);
        mSet->setCountIn(mSlotID, bars);
    });
    connect(ui.mLoopBtn, &QCheckBox::toggled, this, [this](bool loop) {
        if (!mSet)
            return;
        const TempoSlotSet::Action step(mSet, tr("Change Loop"));
        mSet->setLoop(mSlotID, loop);
    });
    ui.slotNameLabel->installEventFilter(this);
    // The name bar stands for the slot: Tab reaches it, Return shows its map,
    // the Menu key its menu, "Slot 1:" its mnemonic.
    ui.slotNameLabel->setFocusPolicy(Qt::StrongFocus);
    ui.slotNumberLabel->setBuddy(ui.slotNameLabel);
    // The Menu key on the count-in gives the row's menu, not the field's.
    ui.mCountInSpinner->installEventFilter(this);
    // Return on a focused button presses it, as in a dialog.
    ui.mLoadButton->setAutoDefault(true);
    ui.mDeleteButton->setAutoDefault(true);
    for (QWidget* small : {static_cast<QWidget*>(ui.mLoadButton), static_cast<QWidget*>(ui.mDeleteButton),
                           static_cast<QWidget*>(ui.slotNumberLabel), static_cast<QWidget*>(ui.slotNameLabel),
                           static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.label_2),
                           static_cast<QWidget*>(ui.mLoopBtn)})
        small->setAttribute(Qt::WA_MacSmallSize);
    ui.mCountInSpinner->setAttribute(Qt::WA_MacNormalSize);
    mRenameAction = new QAction(tr("&Rename…"), this);
    mRenameAction->setObjectName(QStringLiteral("renameAction"));
    mRenameAction->setShortcut(Qt::Key_F2);
    mRenameAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(mRenameAction, &QAction::triggered, this, &TempoSlotWidget::startRename);
    addAction(mRenameAction);
    mMoveUpAction = new QAction(tr("Move Up"), this);
    mMoveUpAction->setObjectName(QStringLiteral("moveUpAction"));
    mMoveUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    mMoveDownAction = new QAction(tr("Move Down"), this);
    mMoveDownAction->setObjectName(QStringLiteral("moveDownAction"));
    mMoveDownAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    // On at the first and the last row too, where they do nothing: the
    // keys must not reach the count-in, which would step.
    for (QAction* move : {mMoveUpAction, mMoveDownAction}) {
        move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(move);
    }
    connect(mMoveUpAction, &QAction::triggered, this, [this] { moveSlotTo(mSlotID - 1); });
    connect(mMoveDownAction, &QAction::triggered, this, [this] { moveSlotTo(mSlotID + 1); });
    setSlotSet(new TempoSlotSet(this));
}

TempoSlotWidget::~TempoSlotWidget()
{
    // The field's focus goes with it, which must not finish a rename here.
    if (mRenameBox) {
        mNameEdit->removeEventFilter(this);
        disconnect(mNameEdit, nullptr, this, nullptr);
        delete mRenameBox;
    }
}

int TempoSlotWidget::tempoMapCapacity()
{
    const TransferOutManager* out = TransferOutManager::instance();
    return out ? out->tempoMapCapacity() : DeviceFacts::kTempoMapCapacity;
}

void TempoSlotWidget::setSlotSet(TempoSlotSet* set)
{
    if (!set || set == mSet)
        return;
    TempoSlotSet* previous = mSet;
    if (previous)
        disconnect(previous, nullptr, this, nullptr);
    mSet = set;
    connect(mSet, &TempoSlotSet::slotChanged, this, [this](int index) {
        if (index == mSlotID)
            showSlot();
    });
    // The row's own set goes once the row shows another.
    if (previous && previous->parent() == this)
        delete previous;
    showSlot();
}

void TempoSlotWidget::setSlotID(int id)
{
    mSlotID = id;
    ui.slotNumberLabel->setText(tr("Slot &%1:").arg(id + 1));
    showSlot();
}

void TempoSlotWidget::setCountInAndLoop(BYTEu packed)
{
    mSet->setLoop(mSlotID, (packed & 0x80) != 0);
    mSet->setCountIn(mSlotID, packed & 0x7F);
}

int TempoSlotWidget::countIn() const
{
    return mSet->slot(mSlotID).countIn;
}

bool TempoSlotWidget::isLoop() const
{
    return mSet->slot(mSlotID).loop;
}

QString TempoSlotWidget::slotName() const
{
    return mSet->slot(mSlotID).nameText();
}

QString TempoSlotWidget::storedNameText(const QString& name)
{
    const StoredName stored = StoredName::of(name);
    QStringList lines{tr("Stored as: %1").arg(stored.text)};
    if (stored.cut)
        lines << tr("Cut to the first %1 characters.").arg(TempoMapStore::kNameSize);
    if (stored.replaced)
        lines << tr("Characters outside Latin-1 are stored as ?.");
    return lines.join(QLatin1Char('\n'));
}

bool TempoSlotWidget::isRenaming() const
{
    return mRenameBox && mRenameBox->isVisible();
}

void TempoSlotWidget::startRename()
{
    // An empty slot is named "empty" whatever it is given.
    if (tempoMap().isEmpty() || isRenaming())
        return;
    // Under the bar, over whatever lies below it: a row has no room of its own.
    QWidget* host = window();
    if (!mRenameBox || mRenameBox->parentWidget() != host) {
        if (mRenameBox) {
            disconnect(mNameEdit, nullptr, this, nullptr);
            delete mRenameBox;
        }
        auto* box = new QFrame(host);
        box->setObjectName(QStringLiteral("renameBox"));
        box->setFrameShape(QFrame::StyledPanel);
        box->setAutoFillBackground(true);
        mRenameBox = box;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 4, 4, 4);
        mNameEdit = new QLineEdit(box);
        mNameEdit->setObjectName(QStringLiteral("nameEdit"));
        mNameEdit->setAccessibleName(tr("Slot name"));
        mNameEdit->installEventFilter(this);
        mStoredName = new QLabel(box);
        mStoredName->setObjectName(QStringLiteral("storedName"));
        layout->addWidget(mNameEdit);
        layout->addWidget(mStoredName);
        connect(mNameEdit, &QLineEdit::textChanged, this, &TempoSlotWidget::showStoredName);
        connect(mNameEdit, &QLineEdit::editingFinished, this, [this] { finishRename(true); });
    }
    mNameEdit->setText(slotName());
    mNameEdit->selectAll();
    showStoredName();
    const QPoint at = ui.slotNameLabel->mapTo(host, QPoint(0, 0));
    mRenameBox->move(at);
    mRenameBox->resize(qMax(ui.slotNameLabel->width(), mRenameBox->sizeHint().width()),
                       mRenameBox->sizeHint().height());
    mRenameBox->raise();
    mRenameBox->show();
    mNameEdit->setFocus(Qt::OtherFocusReason);
}

void TempoSlotWidget::showStoredName()
{
    mStoredName->setText(storedNameText(mNameEdit->text()));
    mRenameBox->adjustSize();
}

void TempoSlotWidget::finishRename(bool accepted)
{
    // Hiding the field takes its focus, which finishes it once more.
    if (!isRenaming())
        return;
    const QString name = mNameEdit->text();
    mRenameBox->hide();
    ui.mLoadButton->setFocus(Qt::OtherFocusReason);
    // A blank name keeps the one the slot has.
    if (accepted && !name.trimmed().isEmpty()) {
        const TempoSlotSet::Action step(mSet, tr("Rename"));
        mSet->setName(mSlotID, name);
    }
}

const TempoMap& TempoSlotWidget::tempoMap() const
{
    return mSet->slot(mSlotID).map;
}

void TempoSlotWidget::setMarked(bool marked)
{
    if (marked == mMarked)
        return;
    mMarked = marked;
    drawBar();
}

void TempoSlotWidget::setDeviceState(DeviceState state)
{
    if (state == mDeviceState)
        return;
    mDeviceState = state;
    drawBar();
}

QString TempoSlotWidget::deviceStateText(DeviceState state)
{
    switch (state) {
    case DeviceState::OnDevice:
        return tr("on device");
    case DeviceState::Changed:
        return tr("changed");
    case DeviceState::NotOnDevice:
        return tr("not on device");
    case DeviceState::Unknown:
        break;
    }
    return QString();
}

namespace {

QString deviceStateToolTip(TempoSlotWidget::DeviceState state)
{
    using State = TempoSlotWidget::DeviceState;
    switch (state) {
    case State::OnDevice:
        return TempoSlotWidget::tr("The Quavrint Sync holds this slot as shown here.");
    case State::Changed:
        return TempoSlotWidget::tr("The Quavrint Sync holds another tempo map, name, count-in or loop in this "
                                   "slot: Sync sends what is shown here.");
    case State::NotOnDevice:
        return TempoSlotWidget::tr("This slot is empty on the Quavrint Sync: Sync sends what is shown here.");
    case State::Unknown:
        break;
    }
    return QString();
}

} // namespace

void TempoSlotWidget::showSlotName(const QString& name)
{
    mMarked = false;
    updateSlotDisplay(name.isEmpty() ? QStringLiteral("empty") : name);
}

void TempoSlotWidget::clearSlot()
{
    mMarked = false;
    mSet->clearSlot(mSlotID);
    emit sigTempoMapLoaded(BYTEu(mSlotID));
    drawBar();
}

void TempoSlotWidget::updateSlotDisplay(const QString& name)
{
    mSet->setName(mSlotID, name);
    // Drawn even when the name was the slot's already.
    drawBar();
}

void TempoSlotWidget::showSlot()
{
    if (!mSet)
        return;
    const TempoSlot& slot = mSet->slot(mSlotID);
    if (slot.isEmpty())
        mMarked = false;
    mRenameAction->setEnabled(!slot.isEmpty());
    // Setting what they show already changes nothing in the set.
    ui.mCountInSpinner->setValue(slot.countIn);
    ui.mLoopBtn->setChecked(slot.loop);
    drawBar();
    emit sigSlotChanged();
}

void TempoSlotWidget::drawBar()
{
    const TempoSlot& slot = mSet->slot(mSlotID);
    const QString name = slot.nameText();

    const QSize size = ui.slotNameLabel->size();
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);

    // Exact integers: 512 of 1024 items are exactly half the bar.
    const int used = int(qMin<qint64>(size.width(), size.width() * slot.bytes() / tempoMapCapacity()));

    // Light or dark as the palette is.
    const Palettes::SlotBar colours = Palettes::slotBar(palette());
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, used, size.height()), colours.used);
    painter.fillRect(QRect(used, 0, size.width() - used, size.height()), colours.free);
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // The name must fit between the bar's insets, in whatever font this
    // machine uses; only what is shown is shortened.
    // The device's state at the right end, the name in the room left.
    const QString state = deviceStateText(mDeviceState);
    const int stateWidth = state.isEmpty() ? 0 : metrics.horizontalAdvance(state) + 2 * kNameInset;
    mShownName = metrics.elidedText(name, Qt::ElideMiddle, size.width() - 2 * kNameInset - stateWidth);
    painter.setFont(font);
    if (!state.isEmpty()) {
        painter.setPen(colours.text);
        painter.drawText(QRect(size.width() - stateWidth, 0, stateWidth - kNameInset, size.height()),
                         Qt::AlignRight | Qt::AlignVCenter, state);
    }
    painter.setPen(mMarked && state.isEmpty() ? colours.marked : colours.text);
    const QRect textRect(kNameInset, (size.height() - metrics.height()) / 2, metrics.horizontalAdvance(mShownName),
                         metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, mShownName);
    if (ui.slotNameLabel->hasFocus()) {
        // The focus, in the palette's colour for it, inside the bar's frame.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    }
    painter.end();

    const QString warnings = conversionReport().warnings.join(QLatin1Char('\n'));
    mWarningMark->setToolTip(warnings);
    mWarningMark->setAccessibleDescription(warnings);
    mWarningMark->setVisible(!warnings.isEmpty());

    ui.slotNameLabel->setPixmap(image);
    setToolTip(TempoSlotSummary::rowToolTip(name, slot.map));
    showUsageToolTip();
    nameControls();
}

void TempoSlotWidget::nameControls()
{
    // What a screen reader says of each control: the slot's number with it,
    // since nine rows have the same buttons.
    const int number = mSlotID + 1;
    const TempoSlot& slot = mSet->slot(mSlotID);
    const QString state = deviceStateText(mDeviceState);
    QStringList about;
    about << (slot.isEmpty() ? tr("empty") : TempoSlotSummary::runsBarsTime(slot.map));
    if (!state.isEmpty())
        about << state;
    const QString warnings = conversionReport().warnings.join(QLatin1Char(' '));
    if (!warnings.isEmpty())
        about << warnings;
    setAccessibleName(tr("Slot %1").arg(number));
    ui.slotNameLabel->setAccessibleName(tr("Slot %1: %2").arg(number).arg(slot.nameText()));
    ui.slotNameLabel->setAccessibleDescription(about.join(QStringLiteral(", ")) + QStringLiteral(". ")
                                               + tr("Return shows the tempo map, F2 renames the slot."));
    ui.mCountInSpinner->setAccessibleName(tr("Slot %1 count-in").arg(number));
    ui.mCountInSpinner->setAccessibleDescription(tr("Bars counted in before the tempo map plays"));
    ui.mLoopBtn->setAccessibleName(tr("Slot %1 loop").arg(number));
    ui.mLoadButton->setAccessibleName(tr("Load slot %1").arg(number));
    ui.mLoadButton->setAccessibleDescription(tr("Fills the slot from a MIDI file or a backup file"));
    ui.mDeleteButton->setAccessibleName(tr("Delete slot %1").arg(number));
    ui.mDeleteButton->setAccessibleDescription(tr("Empties the slot and resets its count-in and loop"));
    mWarningMark->setAccessibleName(tr("Slot %1 warnings").arg(number));
}

void TempoSlotWidget::sizeBar()
{
    // The name is drawn in the application's font.
    const QFontMetrics metrics(QApplication::font());
    ui.slotNameLabel->setFixedSize(qMax(kBarSize.width(), kBarCharacters * metrics.averageCharWidth()),
                                   qMax(kBarSize.height(), metrics.height() + kBarTextMargin));
}

void TempoSlotWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && mSet) {
        sizeBar();
        drawBar();
    } else if (event->type() == QEvent::PaletteChange && mSet) {
        drawBar();
    }
}

void TempoSlotWidget::showUsageToolTip()
{
    const QString usage = TempoSlotSummary::usageToolTip(tempoMap(), tempoMapCapacity(), mSpaceInUse);
    const QString state = deviceStateToolTip(mDeviceState);
    ui.slotNameLabel->setToolTip(state.isEmpty() ? usage : state + QStringLiteral("\n") + usage);
}

void TempoSlotWidget::setSpaceInUse(qint64 allBytes)
{
    mSpaceInUse = allBytes;
    showUsageToolTip();
}

void TempoSlotWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard, under the name bar rather than wherever the pointer is.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? ui.slotNameLabel->mapToGlobal(ui.slotNameLabel->rect().center())
        : event->globalPos();
    TempoSlotView::popupMenu(this, at);
}

bool TempoSlotWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (mNameEdit && watched == static_cast<QObject*>(mNameEdit) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        finishRename(false);
        return true;
    }
    // The count-in takes effect as it is typed: Undo and Redo are the set's
    // there, not those of the spin box's text.
    if (watched == ui.mCountInSpinner && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z))
            return true;
    }
    // A drag of the bar moves the row's slot.
    if (watched == ui.slotNameLabel
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            mPressedAt = mouse->position().toPoint();
        else if (event->type() == QEvent::MouseButtonRelease)
            mPressedAt.reset();
        else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton) && mPressedAt
                 && (mouse->position().toPoint() - *mPressedAt).manhattanLength() >= QApplication::startDragDistance())
            startDrag();
    }
    if (watched == ui.slotNameLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            TempoSlotView::showFor(this);
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TempoSlotView::showFor(this);
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            drawBar();
            break;
        default:
            break;
        }
    }
    if (watched == ui.mCountInSpinner && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        TempoSlotView::popupMenu(this, ui.slotNameLabel->mapToGlobal(ui.slotNameLabel->rect().center()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TempoSlotWidget::loadButtonClicked(bool)
{
    const QString path =
        Dialogs::openFileName(this, tr("Open MIDI File"), QString(), tr("MIDI Files (*.mid);;All files (*.*)"));
    if (!path.isNull()) {
        const TempoSlotSet::Action step(mSet, tr("Load File"));
        loadFile(path);
    }
}

void TempoSlotWidget::deleteButtonClicked(bool)
{
    const TempoSlotSet::Action step(mSet, tr("Delete Slot"));
    clearSlot();
    setCountInAndLoop(0);
}

void TempoSlotWidget::loadFile(const QString& path)
{
    if (path.isEmpty())
        return;
    TempoSlot slot = mSet->slot(mSlotID);
    QString reason;
    TempoConversion::Report report;
    switch (TempoSlotSource::read(path, slot, reason, &report)) {
    case TempoSlotSource::Result::Loaded:
        mMarked = true;
        for (const QString& warning : report.warnings)
            QVN_LOG << "TempoSlotWidget: warning:" << warning;
        // Known before the slot announces its new map.
        rememberReport(slot.sourceFile, slot.map, report);
        mSet->setSlot(mSlotID, slot);
        drawBar();
        emit sigTempoMapLoaded(BYTEu(mSlotID));
        break;
    case TempoSlotSource::Result::NoTempoMap:
        QVN_LOG << "TempoSlotWidget: no tempo map in" << path;
        Dialogs::information(this, FileAccess::withReason(tr("The file does not contain a tempo map"), path, reason));
        break;
    case TempoSlotSource::Result::UnreadableBackup:
        QVN_LOG << "TempoSlotWidget: not a tempo-map backup:" << path << reason;
        Dialogs::information(this, FileAccess::withReason(TempoMapStore::notABackupText(), path, reason));
        break;
    case TempoSlotSource::Result::EmptyBackup:
        // Nothing to take, nothing to say: the load is announced all the same.
        emit sigTempoMapLoaded(BYTEu(mSlotID));
        break;
    }
}

const TempoConversion::Report& TempoSlotWidget::conversionReport() const
{
    static const TempoConversion::Report none;
    const TempoSlot& slot = mSet->slot(mSlotID);
    if (slot.isEmpty() || slot.sourceFile.isEmpty())
        return none;
    for (const Reported& reported : reportedConversions())
        if (reported.file == slot.sourceFile && reported.map == slot.map)
            return reported.report;
    return none;
}

void TempoSlotWidget::countUnfinishedBar()
{
    TempoConversion::Report report = conversionReport();
    if (report.leftOverTicks == 0)
        return;
    TempoMap map = tempoMap();
    TempoConversion::countUnfinishedBar(map, report);
    // Counted once; the warnings stay with the map.
    report.leftOverTicks = 0;
    rememberReport(mSet->slot(mSlotID).sourceFile, map, report);
    {
        const TempoSlotSet::Action step(mSet, tr("Count the Part Bar"));
        mSet->setMap(mSlotID, map);
    }
    dumpTempoMap();
    emit sigTempoMapLoaded(BYTEu(mSlotID));
}

void TempoSlotWidget::exportMidiFile(bool click)
{
    const QString refused = TempoMapExport::problem(tempoMap());
    if (!refused.isEmpty()) {
        Dialogs::information(this, tr("The tempo map cannot be exported as a MIDI file: %1").arg(refused));
        return;
    }
    QString path = Dialogs::saveFileName(this, tr("Export as MIDI File"), QString(),
                                         tr("MIDI Files (*.mid);;All files (*.*)"));
    if (path.isEmpty())
        return;
    // The dialog asked about the name typed, not the one with the suffix.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".mid");
        if (FileAccess::exists(path)
            && !Dialogs::question(this, tr("%1 already exists.\nDo you want to replace it?")
                                            .arg(QFileInfo(path).fileName())))
            return;
    }
    const TempoSlot& slot = mSet->slot(mSlotID);
    QString reason;
    if (!TempoMapExport::save(slot.map, slot.name, click, path, &reason)) {
        QVN_LOG << "TempoSlotWidget: cannot export" << FileAccess::displayName(path) << reason;
        Dialogs::information(this, FileAccess::withReason(tr("The MIDI file could not be written"), path, reason));
    }
}

QMimeData* TempoSlotWidget::slotMimeData() const
{
    auto* data = new QMimeData;
    data->setData(kSlotDragFormat, QStringLiteral("%1 %2 %3")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(quintptr(mSet.data()))
                                       .arg(mSlotID)
                                       .toLatin1());
    return data;
}

int TempoSlotWidget::draggedSlot(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kSlotDragFormat))
        return -1;
    const QList<QByteArray> parts = data->data(kSlotDragFormat).split(' ');
    bool pid = false, set = false, slot = false;
    if (parts.size() != 3 || parts[0].toLongLong(&pid) != QCoreApplication::applicationPid()
        || parts[1].toULongLong(&set) != quintptr(mSet.data()))
        return -1;
    const int index = parts[2].toInt(&slot);
    return pid && set && slot && index >= 0 && index < TempoSlotSet::kSlotCount ? index : -1;
}

void TempoSlotWidget::moveSlotTo(int to)
{
    const int from = mSlotID;
    if (!mSet || to < 0 || to >= TempoSlotSet::kSlotCount || to == from)
        return;
    {
        const TempoSlotSet::Action step(mSet, tr("Move Slot"));
        mSet->move(from, to);
    }
    emit sigSlotMoved(from, to);
}

void TempoSlotWidget::startDrag()
{
    mPressedAt.reset();
    auto* drag = new QDrag(this);
    drag->setMimeData(slotMimeData());
    if (const QPixmap bar = ui.slotNameLabel->pixmap(); !bar.isNull())
        drag->setPixmap(bar);
    drag->exec(Qt::MoveAction);
}

void TempoSlotWidget::dragEnterEvent(QDragEnterEvent* event)
{
    const int dragged = draggedSlot(event->mimeData());
    if (dragged >= 0) {
        if (dragged == mSlotID)
            return;
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (DroppedFile::isFileDrag(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TempoSlotWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (draggedSlot(event->mimeData()) >= 0)
        event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TempoSlotWidget::dropEvent(QDropEvent* event)
{
    const int dragged = draggedSlot(event->mimeData());
    if (dragged >= 0) {
        if (dragged == mSlotID)
            return;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The dragged row makes the move, so that it says where its slot went.
        TempoSlotWidget* source = nullptr;
        if (QWidget* rows = parentWidget())
            for (auto* sibling : rows->findChildren<TempoSlotWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (sibling->slotSet() == mSet && sibling->slotID() == dragged)
                    source = sibling;
        if (source) {
            source->moveSlotTo(mSlotID);
        } else {
            const TempoSlotSet::Action step(mSet, tr("Move Slot"));
            mSet->move(dragged, mSlotID);
        }
        return;
    }
    const QStringList paths = DroppedFile::paths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    if (paths.size() > 1 && isSignalConnected(QMetaMethod::fromSignal(&TempoSlotWidget::sigFilesDropped))) {
        emit sigFilesDropped(paths);
        return;
    }
    const TempoSlotSet::Action step(mSet, tr("Drop File"));
    loadFile(paths.last());
}

const TempoEvents* TempoSlotWidget::collectTempoEvents(const QString& fileName)
{
    MidiFileIn reader(fileName);
    return collectTempoEvents(reader);
}

void TempoSlotWidget::convertToTempoMap(const QString& fileName, const TempoEvents& events)
{
    // Opens the file again just for its time base, so the events passed in must come from the same
    // file.
    convertToTempoMap(MidiFileIn(fileName), events);
}

const TempoEvents* TempoSlotWidget::collectTempoEvents(MidiFileIn& reader)
{
    return TempoConversion::collectTempoEvents(reader, mMetaEvents) ? &mMetaEvents : nullptr;
}

void TempoSlotWidget::convertToTempoMap(const MidiFileIn& reader, const TempoEvents& events)
{
    TempoMap map;
    TempoConversion::convertToTempoMap(TempoConversion::timeBaseOf(reader), events, map);
    mSet->setMap(mSlotID, map);
    emit sigTempoMapLoaded(BYTEu(mSlotID));
}

void TempoSlotWidget::writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent,
                                    std::uint64_t repeats)
{
    TempoMap map = tempoMap();
    TempoConversion::writeMapItems(map, tempo, numerator, exponent, repeats);
    mSet->setMap(mSlotID, map);
}

void TempoSlotWidget::dumpTempoMap()
{
    TempoConversion::dumpTempoMap(tempoMap());
}
