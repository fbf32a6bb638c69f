#include "tempo/TempoSlotView.h"

#include "app/ScreenFit.h"
#include "common/Log.h"
#include "tempo/TempoMapDuration.h"
#include "tempo/TempoMapEdit.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLocale>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QValidator>

namespace {

// A time signature as it is typed: keys that cannot lead to one the device
// stores are refused.
class TimeSignatureValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        switch (TempoMapEdit::checkTimeSignature(input)) {
        case TempoMapEdit::Validity::Valid:
            return Acceptable;
        case TempoMapEdit::Validity::Partial:
            return Intermediate;
        case TempoMapEdit::Validity::Invalid:
            break;
        }
        return Invalid;
    }
};

// The editors of a run's cells, each bounded by what the device stores.
class RunDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        switch (index.column()) {
        case TempoRunModel::BarsColumn: {
            auto* bars = new QSpinBox(parent);
            bars->setObjectName(QStringLiteral("barsEditor"));
            bars->setRange(TempoMapEdit::kMinBars, TempoMapEdit::kMaxBars);
            bars->setToolTip(TempoMapEdit::barsRange());
            bars->setFrame(false);
            return bars;
        }
        case TempoRunModel::TimeSignatureColumn: {
            auto* signature = new QLineEdit(parent);
            signature->setObjectName(QStringLiteral("timeSignatureEditor"));
            signature->setValidator(new TimeSignatureValidator(signature));
            signature->setToolTip(TempoMapEdit::timeSignatureRange());
            signature->setFrame(false);
            return signature;
        }
        case TempoRunModel::TempoColumn: {
            auto* tempo = new QDoubleSpinBox(parent);
            tempo->setObjectName(QStringLiteral("tempoEditor"));
            tempo->setDecimals(2);
            tempo->setRange(TempoMapEdit::kMinTempo / 100.0, TempoMapEdit::kMaxTempo / 100.0);
            tempo->setToolTip(TempoMapEdit::tempoRange());
            tempo->setFrame(false);
            return tempo;
        }
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // A time signature not yet whole keeps the run's.
        if (auto* signature = qobject_cast<QLineEdit*>(editor); signature && !signature->hasAcceptableInput())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

namespace {

TempoSlotView* openFor(TempoSlotWidget* row)
{
    TempoSlotView* view = row->findChild<TempoSlotView*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view) {
        view = new TempoSlotView(row);
        // Over the row's window, within its screen however small or scaled.
        ScreenFit::placeOver(view, view->sizeHint(), row->window());
    }
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace

TempoSlotView* TempoSlotView::showFor(TempoSlotWidget* row)
{
    if (!row || row->tempoMap().isEmpty())
        return nullptr;
    return openFor(row);
}

TempoSlotView* TempoSlotView::newMapFor(TempoSlotWidget* row)
{
    if (!row)
        return nullptr;
    TempoSlotView* view = openFor(row);
    view->ui.newMapEdit->setFocus(Qt::OtherFocusReason);
    return view;
}

void TempoSlotView::popupMenu(TempoSlotWidget* row, const QPoint& globalPos)
{
    auto* menu = new QMenu(row);
    menu->setObjectName(QStringLiteral("slotMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* show = menu->addAction(tr("&Show tempo map…"));
    show->setObjectName(QStringLiteral("showTempoMapAction"));
    show->setEnabled(!row->tempoMap().isEmpty());
    const QPointer<TempoSlotWidget> target(row);
    connect(show, &QAction::triggered, row, [target] { showFor(target); });
    QAction* exportPlain = menu->addAction(tr("&Export as MIDI file…"));
    exportPlain->setObjectName(QStringLiteral("exportMidiAction"));
    QAction* exportClick = menu->addAction(tr("Export as MIDI file with a &click track…"));
    exportClick->setObjectName(QStringLiteral("exportMidiClickAction"));
    for (QAction* action : {exportPlain, exportClick}) {
        action->setEnabled(!row->tempoMap().isEmpty());
        const bool click = action == exportClick;
        connect(action, &QAction::triggered, row, [target, click] {
            if (target)
                target->exportMidiFile(click);
        });
    }
    QAction* newMap = menu->addAction(tr("New Map…"));
    newMap->setObjectName(QStringLiteral("newMapAction"));
    connect(newMap, &QAction::triggered, row, [target] { newMapFor(target); });
    // The row's own action, so that the menu says its key.
    menu->addAction(row->renameAction());
    // The row's moves stay enabled at the ends so that their keys never reach
    // the count-in box; the menu offers only those that move.
    menu->addSeparator();
    const int last = TempoSlotSet::kSlotCount - 1;
    for (QAction* move : {row->moveUpAction(), row->moveDownAction()}) {
        QAction* entry = menu->addAction(move->text());
        entry->setObjectName(move->objectName());
        entry->setShortcut(move->shortcut());
        entry->setEnabled(move == row->moveUpAction() ? row->slotID() > 0 : row->slotID() < last);
        connect(entry, &QAction::triggered, move, &QAction::trigger);
    }
    menu->popup(globalPos);
}

TempoSlotView::TempoSlotView(TempoSlotWidget* row)
    : QWidget(row, Qt::Window)
    , mRow(row)
    , mSet(row->slotSet())
    , mIndex(row->slotID())
    , mModel(new TempoRunModel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui.setupUi(this);
    ui.runTable->setModel(mModel);
    // Fixed rows and stretched columns: no pass over every run to size them,
    // which a map of 65,536 runs would make slow.
    ui.runTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui.runTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui.runTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui.runTable->setItemDelegate(new RunDelegate(ui.runTable));
    ui.newMapEdit->setPlaceholderText(TempoMapEdit::example());
    ui.editMessage->hide();
    connect(mModel, &TempoRunModel::sigMapEdited, this, &TempoSlotView::onMapEdited);
    connect(ui.insertRunButton, &QPushButton::clicked, this, &TempoSlotView::insertRunClicked);
    connect(ui.splitRunButton, &QPushButton::clicked, this, &TempoSlotView::splitRunClicked);
    connect(ui.deleteRunButton, &QPushButton::clicked, this, &TempoSlotView::deleteRunClicked);
    connect(ui.makeMapButton, &QPushButton::clicked, this, &TempoSlotView::makeMapClicked);
    connect(ui.newMapEdit, &QLineEdit::returnPressed, this, &TempoSlotView::makeMapClicked);
    // On the table itself, not its editors, which keep their own keys.
    const auto key = [this](const QKeySequence& sequence, void (TempoSlotView::*clicked)()) {
        auto* action = new QAction(ui.runTable);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, clicked);
        ui.runTable->addAction(action);
    };
    key(Qt::Key_Insert, &TempoSlotView::insertRunClicked);
    key(QKeySequence::Delete, &TempoSlotView::deleteRunClicked);
    // The page's Undo and Redo, so that their keys work in this window too.
    for (QWidget* above = row->parentWidget(); above; above = above->parentWidget())
        if (auto* page = qobject_cast<TempoWidget*>(above)) {
            addActions(page->editActions());
            break;
        }
    connect(mSet, &TempoSlotSet::slotChanged, this, &TempoSlotView::onSlotChanged);
    connect(ui.plot, &TempoPlot::sigRunClicked, this, &TempoSlotView::onRunClicked);
    connect(ui.countBarButton, &QPushButton::clicked, this, [this] {
        if (mRow)
            mRow->countUnfinishedBar();
    });
    refresh();
}

TempoSlotView::~TempoSlotView()
{
    // An editor still open commits as the table goes: too late for this view.
    disconnect(mModel, nullptr, this, nullptr);
}

TempoSlotWidget* TempoSlotView::row() const
{
    return mRow;
}

void TempoSlotView::keyPressEvent(QKeyEvent* event)
{
    // Closed as an inspector is: Escape, or the platform's close keys.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close))
        close();
    else
        QWidget::keyPressEvent(event);
}

void TempoSlotView::onSlotChanged(int index)
{
    if (index != mIndex)
        return;
    if (!mSet || (mHadMap && mSet->slot(mIndex).isEmpty())) {
        close();
        return;
    }
    refresh();
}

void TempoSlotView::onRunClicked(int run)
{
    // The plot's run index serves as the table row unchanged; refresh gives both the same map, so
    // their order must stay the same.
    ui.runTable->selectRow(run);
}

void TempoSlotView::refresh()
{
    if (!mSet)
        return;
    const TempoSlot& slot = mSet->slot(mIndex);
    const TempoMap& map = slot.map;
    const QString heading = tr("Slot %1: %2").arg(mIndex + 1).arg(slot.title());
    setWindowTitle(tr("%1 – Tempo map").arg(heading));
    ui.headingLabel->setText(heading);

    const TempoMapDuration duration(map);
    ui.runsValue->setText(QLocale().toString(duration.runs()));
    ui.barsValue->setText(QLocale().toString(duration.bars()));
    ui.timeValue->setText(TempoSlotSummary::time(duration.seconds()));
    ui.countInValue->setText(TempoSlotSummary::countIn(map, slot.countIn));
    ui.loopValue->setText(slot.loop ? tr("on") : tr("off"));

    // What the conversion of the file left out, while the map is as it made it.
    const TempoConversion::Report& report = mRow->conversionReport();
    const QString unfinished = unfinishedBarText(report, duration.bars());
    for (QWidget* widget : {static_cast<QWidget*>(ui.unfinishedLabel), static_cast<QWidget*>(ui.unfinishedValue),
                            static_cast<QWidget*>(ui.countBarButton)})
        widget->setVisible(!unfinished.isEmpty());
    ui.unfinishedValue->setText(unfinished);
    ui.warningsLabel->setVisible(!report.warnings.isEmpty());
    ui.warningsValue->setVisible(!report.warnings.isEmpty());
    ui.warningsValue->setText(report.warnings.join(QLatin1Char('\n')));

    mModel->setMap(map);
    ui.plot->setMap(map);
    mHadMap = !map.isEmpty();
}

int TempoSlotView::currentRun() const
{
    const QModelIndex current = ui.runTable->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TempoSlotView::onMapEdited(const TempoMap& map, const QString& action)
{
    apply(map, action);
}

void TempoSlotView::editRun(RunOperation operation, const QString& action, int select)
{
    if (!mSet)
        return;
    TempoMap map = mSet->slot(mIndex).map;
    const int run = currentRun();
    QString reason;
    if (!operation(map, run, &reason)) {
        showMessage(reason);
        return;
    }
    const int column = qMax(0, ui.runTable->currentIndex().column());
    if (apply(map, action))
        ui.runTable->setCurrentIndex(mModel->index(qBound(0, run + select, mModel->rowCount() - 1), column));
}

void TempoSlotView::insertRunClicked()
{
    editRun(&TempoMapEdit::insertRun, tr("Insert Run"), 1);
}

void TempoSlotView::splitRunClicked()
{
    editRun(&TempoMapEdit::splitRun, tr("Split Run"), 0);
}

void TempoSlotView::deleteRunClicked()
{
    editRun(&TempoMapEdit::deleteRun, tr("Delete Run"), 0);
}

void TempoSlotView::makeMapClicked()
{
    TempoMap map;
    QString reason;
    if (!TempoMapEdit::parse(ui.newMapEdit->text(), map, &reason)) {
        showMessage(reason);
        return;
    }
    if (apply(map, tr("New Map")))
        ui.newMapEdit->clear();
}

bool TempoSlotView::apply(const TempoMap& map, const QString& action)
{
    if (!mSet)
        return false;
    const TempoSlot& slot = mSet->slot(mIndex);
    QString reason;
    if (!TempoMapEdit::fitsCapacity(mSet->totalBytes(), slot.map, map, TempoSlotWidget::tempoMapCapacity(), &reason)) {
        QVN_LOG << "TempoSlotView: refused:" << action << "in slot" << mIndex + 1 << "-" << reason;
        showMessage(reason);
        return false;
    }
    showMessage(QString());
    QVN_LOG << "TempoSlotView:" << action << "in slot" << mIndex + 1;
    // One step of the page's undo, named as the Edit menu says it.
    const TempoSlotSet::Action step(mSet, action);
    if (slot.isEmpty())
        mSet->fill(mIndex, map, tr("New map"));
    else
        mSet->setMap(mIndex, map);
    return true;
}

void TempoSlotView::showMessage(const QString& text)
{
    ui.editMessage->setText(text);
    ui.editMessage->setVisible(!text.isEmpty());
}

QString TempoSlotView::unfinishedBarText(const TempoConversion::Report& report, qint64 bars)
{
    if (report.leftOverTicks == 0 || report.barTicks == 0)
        return QString();
    const int beats = TempoMapItems::numerator(report.unfinishedItem);
    // In tenths of a beat: above none, below the whole bar.
    const qint64 tenths = qBound<qint64>(1, qRound64(report.unfinishedBar() * beats * 10), qint64(beats) * 10 - 1);
    return tr("the file goes on for %1 of %2 beats after bar %L3")
        .arg(QLocale().toString(tenths / 10.0, 'f', 1))
        .arg(beats)
        .arg(bars);
}
