#pragma once

#include "tempo/TempoConversion.h"
#include "ui_TempoSlotView.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QPoint;
class TempoRunModel;
class TempoSlotSet;
class TempoSlotWidget;

// One slot's tempo map in a window of its own: its runs in a table (bars
// from–to, time signature, tempo, duration), the totals (runs, bars,
// playing time, count-in, loop) and a plot of tempo over bars. It shows what
// the row's slot holds, synced or not: a file just dropped on the row shows
// what Sync will send. Non-modal; a view of the slot in the row's set, it
// changes with the slot's map, name, count-in and loop, and closes when the
// slot is emptied. A row has at most one. For a map just made from a MIDI
// file it also tells what the conversion left out (its warnings, the part
// bar after the last whole one) and offers to count that part bar as a whole
// one. The map is edited here too: a run's bars, time signature and tempo in
// the table, runs inserted, split and deleted, or a new map written as a
// line. Every edit goes to the set as the slot's new map, refused with its
// reason when it would take the set past the device's capacity.
class TempoSlotView : public QWidget
{
    Q_OBJECT

public:
    // The view of `row`, made when the row has none yet, shown and raised;
    // none for an empty row.
    static TempoSlotView* showFor(TempoSlotWidget* row);
    // The view of `row` with the field for a new map focused; an empty row
    // has one too.
    static TempoSlotView* newMapFor(TempoSlotWidget* row);
    // The row's context menu at `globalPos`: "Show tempo map…", disabled
    // while the row is empty, and "New Map…".
    static void popupMenu(TempoSlotWidget* row, const QPoint& globalPos);

    explicit TempoSlotView(TempoSlotWidget* row);
    ~TempoSlotView() override;

    TempoSlotWidget* row() const;

    // "the file goes on for 3.9 of 4 beats after bar 75"; empty when the
    // map ends on a bar line.
    static QString unfinishedBarText(const TempoConversion::Report& report, qint64 bars);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void onSlotChanged(int index);
    void onRunClicked(int run);
    void onMapEdited(const TempoMap& map, const QString& action);
    void insertRunClicked();
    void splitRunClicked();
    void deleteRunClicked();
    void makeMapClicked();

private:
    void refresh();
    // The run of the table's current cell; -1 without one.
    int currentRun() const;
    typedef bool (*RunOperation)(TempoMap&, int, QString*);
    void editRun(RunOperation operation, const QString& action, int select);
    // Gives the slot `map`: false, saying why, when the set would no longer
    // fit the device. An empty slot takes a name with its first map.
    bool apply(const TempoMap& map, const QString& action);
    void showMessage(const QString& text);

    Ui::TempoSlotViewClass ui;
    QPointer<TempoSlotWidget> mRow;
    QPointer<TempoSlotSet> mSet;
    int mIndex;
    TempoRunModel* mModel;
    // Whether the slot held a map when last shown: the view closes once the
    // slot is emptied, not while a new map is still to be made.
    bool mHadMap = false;
};
