#include "tempo/TempoSlotView.h"

#include "app/ScreenFit.h"
#include "tempo/TempoMapDuration.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotWidget.h"

#include <QHeaderView>
#include <QLocale>
#include <QKeyEvent>
#include <QMenu>

TempoSlotView* TempoSlotView::showFor(TempoSlotWidget* row)
{
    if (!row || row->tempoMap().isEmpty())
        return nullptr;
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
    QAction* exportPlain = menu->addAction(tr("Export as MIDI file…"));
    exportPlain->setObjectName(QStringLiteral("exportMidiAction"));
    QAction* exportClick = menu->addAction(tr("Export as MIDI file with a click track…"));
    exportClick->setObjectName(QStringLiteral("exportMidiClickAction"));
    for (QAction* action : {exportPlain, exportClick}) {
        action->setEnabled(!row->tempoMap().isEmpty());
        const bool click = action == exportClick;
        connect(action, &QAction::triggered, row, [target, click] {
            if (target)
                target->exportMidiFile(click);
        });
    }
    // The row's own action, so that the menu says its key.
    menu->addAction(row->renameAction());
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
    connect(ui.countBarButton, &QPushButton::clicked, this, [this] {
        if (mRow)
            mRow->countUnfinishedBar();
    });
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
