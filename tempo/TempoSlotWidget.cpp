/*
 * Loads, holds and draws the tempo map of one slot. A path from the file dialog or a drop goes to
 * loadFile, which reads the MIDI file once, collects its tempo events into mMetaEvents and
 * converts them into mTempoMap; a backup file goes to importFromBackup instead. updateSlotDisplay
 * then redraws the bar from mTempoMap and mMarked, so both must be set before it is called. Two
 * signals report the result: sigTempoMapLoaded lets the page recount the memory in use, and
 * sigSlotChanged lets an open view read the row again.
 */
#include "tempo/TempoSlotWidget.h"

#include "common/Dialogs.h"
#include "common/DroppedFile.h"
#include "common/FileAccess.h"
#include "common/Log.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotView.h"
#include "transfer/TransferOutManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

const QColor kUsedColour(160, 255, 160);
const QColor kFreeColour(245, 245, 245);
// A red that keeps a contrast of 4.5:1 on both colours of the bar (pure red
// has 3.7:1 on the free part and 3.3:1 on the used part).
const QColor kMarkedColour(176, 0, 0);
// The name starts this far into the bar, and keeps as much to its right.
constexpr int kNameInset = 3;
// What the device holds, for a row without the transfer-out manager.
constexpr int kDefaultCapacity = 4096;

QString emptyName()
{
    return QStringLiteral("empty");
}

} // namespace

TempoSlotWidget::TempoSlotWidget(QWidget* parent)
    : QWidget(parent)
    , mSlotName(emptyName())
{
    setAcceptDrops(true);
    ui.setupUi(this);
    updateSlotDisplay(emptyName());
    connect(ui.mLoadButton, &QPushButton::clicked, this, &TempoSlotWidget::loadButtonClicked);
    connect(ui.mDeleteButton, &QPushButton::clicked, this, &TempoSlotWidget::deleteButtonClicked);
    // Count-in and loop take no map memory, so a change here is reported by sigSlotChanged alone,
    // without the recount that sigTempoMapLoaded starts.
    connect(ui.mCountInSpinner, &QSpinBox::valueChanged, this, &TempoSlotWidget::sigSlotChanged);
    connect(ui.mLoopBtn, &QCheckBox::toggled, this, &TempoSlotWidget::sigSlotChanged);
    // A label has no double-click signal; eventFilter picks the event out before the label handles
    // it.
    ui.slotNameLabel->installEventFilter(this);
    for (QWidget* small : {static_cast<QWidget*>(ui.mLoadButton), static_cast<QWidget*>(ui.mDeleteButton),
                           static_cast<QWidget*>(ui.slotNumberLabel), static_cast<QWidget*>(ui.slotNameLabel),
                           static_cast<QWidget*>(ui.label), static_cast<QWidget*>(ui.label_2),
                           static_cast<QWidget*>(ui.mLoopBtn)})
        small->setAttribute(Qt::WA_MacSmallSize);
    ui.mCountInSpinner->setAttribute(Qt::WA_MacNormalSize);
}

TempoSlotWidget::~TempoSlotWidget() = default;

int TempoSlotWidget::tempoMapCapacity()
{
    const TransferOutManager* out = TransferOutManager::instance();
    return out ? out->tempoMapCapacity() : kDefaultCapacity;
}

void TempoSlotWidget::setSlotID(int id)
{
    mSlotID = id;
    ui.slotNumberLabel->setText(tr("Slot %1:").arg(id + 1));
}

void TempoSlotWidget::setCountInAndLoop(BYTEu packed)
{
    // 0x84, for example, switches the loop on and sets a count-in of 4. The spin box clamps what
    // lies outside its range, so countIn() can return less than the packed value held.
    ui.mLoopBtn->setChecked((packed & 0x80) != 0);
    ui.mCountInSpinner->setValue(packed & 0x7F);
}

int TempoSlotWidget::countIn() const
{
    return ui.mCountInSpinner->value();
}

bool TempoSlotWidget::isLoop() const
{
    return ui.mLoopBtn->checkState() == Qt::Checked;
}

void TempoSlotWidget::showSlotName(const QString& name)
{
    mMarked = false;
    updateSlotDisplay(name.isEmpty() ? emptyName() : name);
}

void TempoSlotWidget::clearSlot()
{
    mMarked = false;
    // The map is emptied before the signal, because the page's handler sums the rows' maps during
    // the emit. It also passes the new total back through setSpaceInUse, so the tool tip built by
    // updateSlotDisplay is already current. Count-in and loop are left as they are; callers that
    // want them reset do so themselves.
    mTempoMap.clear();
    emit sigTempoMapLoaded(BYTEu(mSlotID));
    updateSlotDisplay(emptyName());
}

void TempoSlotWidget::updateSlotDisplay(const QString& name)
{
    // The map decides, not the caller: without items any name passed in is replaced by "empty".
    mSlotName = mTempoMap.isEmpty() ? emptyName() : name;

    const QSize size = ui.slotNameLabel->size();
    // The pixmap is sized in device pixels while the painter works in the label's logical units,
    // which keeps the text sharp on a scaled display.
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);

    // Exact integers: 512 of 1024 items are exactly half the bar.
    const qint64 usedBytes = qint64(mTempoMap.size()) * TempoMapItems::kItemBytes;
    // With a bar 200 wide and a capacity of 4096, 1024 bytes fill 50 pixels; 6000 bytes would give
    // 292 and are held at 200, so the free part never gets a negative width. Multiplying before
    // dividing keeps the fraction from being lost.
    const int used = int(qMin<qint64>(size.width(), size.width() * usedBytes / tempoMapCapacity()));

    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, used, size.height()), kUsedColour);
    painter.fillRect(QRect(used, 0, size.width() - used, size.height()), kFreeColour);
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    // The name must fit between the bar's insets, in whatever font this
    // machine uses; only what is shown is shortened.
    mShownName = metrics.elidedText(mSlotName, Qt::ElideMiddle, size.width() - 2 * kNameInset);
    painter.setFont(font);
    painter.setPen(mMarked ? kMarkedColour : QColor(Qt::black));
    const QRect textRect(kNameInset, (size.height() - metrics.height()) / 2, metrics.horizontalAdvance(mShownName),
                         metrics.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, mShownName);
    painter.end();

    ui.slotNameLabel->setPixmap(image);
    setToolTip(TempoSlotSummary::rowToolTip(mSlotName, mTempoMap));
    ui.slotNameLabel->setToolTip(TempoSlotSummary::usageToolTip(mTempoMap, tempoMapCapacity(), mSpaceInUse));
    // Sent last, when the name, the map and the bar agree. Code that changes the map through
    // tempoMap() has to call updateSlotDisplay for an open view to notice.
    emit sigSlotChanged();
}

void TempoSlotWidget::setSpaceInUse(qint64 allBytes)
{
    mSpaceInUse = allBytes;
    // Only the tool tip depends on the total of all rows, so the bar is not redrawn and
    // sigSlotChanged is not sent.
    ui.slotNameLabel->setToolTip(TempoSlotSummary::usageToolTip(mTempoMap, tempoMapCapacity(), mSpaceInUse));
}

void TempoSlotWidget::contextMenuEvent(QContextMenuEvent* event)
{
    TempoSlotView::popupMenu(this, event->globalPos());
}

bool TempoSlotWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.slotNameLabel && event->type() == QEvent::MouseButtonDblClick) {
        TempoSlotView::showFor(this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TempoSlotWidget::loadButtonClicked(bool)
{
    const QString path =
        Dialogs::openFileName(this, tr("Open MIDI File"), QString(), tr("MIDI Files (*.mid);;All files (*.*)"));
    if (!path.isNull())
        loadFile(path);
}

void TempoSlotWidget::deleteButtonClicked(bool)
{
    clearSlot();
    // clearSlot keeps count-in and loop, so deleting a slot resets them here.
    setCountInAndLoop(0);
}

void TempoSlotWidget::loadFile(const QString& path)
{
    if (path.isEmpty())
        return;
    MidiFileIn reader(path);
    if (!checkFile(path, reader))
        return;
    // The pointer refers to mMetaEvents, so it is not to be deleted and its content changes with
    // the next collection. A refusal up to this point leaves the row's map and name as they were.
    const TempoEvents* events = collectTempoEvents(reader);
    if (!events) {
        QVN_LOG << "TempoSlotWidget: no tempo map in" << path;
        refuse(path, TempoConversion::noTempoMapReason());
        return;
    }
    convertToTempoMap(reader, *events);

    // The base name whole: the bar shows it shortened, the image takes its
    // first 16 bytes.
    mMarked = true;
    updateSlotDisplay(QFileInfo(path).baseName());
}

bool TempoSlotWidget::checkFile(const QString& path, const MidiFileIn& reader)
{
    if (reader.isValid())
        return true;
    // The suffix counts only after the content has failed as MIDI, so a valid MIDI file named .qvn
    // is still converted. A file that could not be read at all is refused with the reader's own
    // reason. False is returned after a successful import too, since loadFile then has nothing
    // left to convert.
    if (reader.failure() != MidiFileIn::Failure::Unreadable && QFileInfo(path).suffix() == QLatin1String("qvn"))
        importFromBackup(path);
    else
        refuse(path, reader.errorString());
    return false;
}

void TempoSlotWidget::refuse(const QString& path, const QString& reason)
{
    Dialogs::information(this, FileAccess::withReason(tr("The file does not contain a tempo map"), path, reason));
}

void TempoSlotWidget::importFromBackup(const QString& path)
{
    TempoMapStore store;
    if (!store.loadFromFile(path)) {
        QVN_LOG << "TempoSlotWidget: not a tempo-map backup:" << path << store.errorString();
        Dialogs::information(this, FileAccess::withReason(TempoMapStore::notABackupText(), path, store.errorString()));
        return;
    }
    const QVector<StoredSlot> stored = store.storedSlots();
    // Only the first slot with items is taken: with slots 1 and 2 empty and 3 and 4 filled, this
    // row gets slot 3. Its count-in and loop flag are not carried over, and a backup of empty
    // slots leaves the row's map alone.
    for (const StoredSlot& slot : stored) {
        if (slot.items.isEmpty())
            continue;
        mTempoMap = slot.items;
        mMarked = true;
        updateSlotDisplay(slot.nameText());
        dumpTempoMap();
        break;
    }
    // Follows the redraw here, unlike in clearSlot; the page's call to setSpaceInUse then renews
    // the tool tip with the new total.
    emit sigTempoMapLoaded(BYTEu(mSlotID));
}

void TempoSlotWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only to a widget that accepted the drag on entry.
    if (DroppedFile::isFileDrag(event->mimeData()))
        event->acceptProposedAction();
}

void TempoSlotWidget::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile::path(event->mimeData());
    if (path.isEmpty())
        return;
    loadFile(path);
    event->acceptProposedAction();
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
    TempoConversion::convertToTempoMap(TempoConversion::timeBaseOf(reader), events, mTempoMap);
    // The bar still shows the former map at this point; the caller redraws it with
    // updateSlotDisplay, as loadFile does.
    emit sigTempoMapLoaded(BYTEu(mSlotID));
}

void TempoSlotWidget::writeMapItems(std::uint16_t tempo, std::uint8_t numerator, std::uint8_t exponent,
                                    std::uint64_t repeats)
{
    TempoConversion::writeMapItems(mTempoMap, tempo, numerator, exponent, repeats);
}

void TempoSlotWidget::dumpTempoMap()
{
    TempoConversion::dumpTempoMap(mTempoMap);
}
