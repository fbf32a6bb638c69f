#include "tempo/TempoSlotView.h"

#include "tempo/TempoMapDuration.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotWidget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

TempoSlotView* TempoSlotView::showFor(TempoSlotWidget* row)
{
    if (!row || row->tempoMap().isEmpty())
        return nullptr;
    TempoSlotView* view = row->findChild<TempoSlotView*>(QString(), Qt::FindDirectChildrenOnly);
    if (!view)
        view = new TempoSlotView(row);
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

void TempoSlotView::popupMenu(TempoSlotWidget* row, const QPoint& globalPos)
{
    auto* menu = new QMenu(row);
    menu->setObjectName(QStringLiteral("slotMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* show = menu->addAction(tr("Show tempo map…"));
    show->setObjectName(QStringLiteral("showTempoMapAction"));
    show->setEnabled(!row->tempoMap().isEmpty());
    const QPointer<TempoSlotWidget> target(row);
    connect(show, &QAction::triggered, row, [target] { showFor(target); });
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
    connect(mSet, &TempoSlotSet::slotChanged, this, &TempoSlotView::onSlotChanged);
    connect(ui.plot, &TempoPlot::sigRunClicked, this, &TempoSlotView::onRunClicked);
    refresh();
}

TempoSlotView::~TempoSlotView() = default;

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
    if (!mSet || mSet->slot(mIndex).isEmpty()) {
        close();
        return;
    }
    refresh();
}

void TempoSlotView::onRunClicked(int run)
{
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
    ui.runsValue->setText(QString::number(duration.runs()));
    ui.barsValue->setText(QString::number(duration.bars()));
    ui.timeValue->setText(TempoSlotSummary::time(duration.seconds()));
    ui.countInValue->setText(TempoSlotSummary::countIn(map, slot.countIn));
    ui.loopValue->setText(slot.loop ? tr("on") : tr("off"));

    mModel->setMap(map);
    ui.plot->setMap(map);
}
