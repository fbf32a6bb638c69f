// A slot's map edited in its view, through the table's editors, the run
// buttons and keys, and the line a new map is made from: the set, the
// totals, the plot and the row follow; what the device cannot store is
// refused where it is typed, and what would pass its capacity with a reason.
#include "support/ScriptedDialogs.h"
#include "tempo/TempoPlot.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotSummary.h"
#include "tempo/TempoSlotView.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

namespace {

TempoMapItem item(int repeats, int numerator, int exponent, int tempo)
{
    return TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(numerator), std::uint8_t(exponent)),
                               std::uint8_t(repeats), std::uint16_t(tempo));
}

// 8 bars of 4/4 at 120, 3 bars of 7/8 at 132.
TempoMap twoRuns()
{
    return {item(8, 4, 2, 12000), item(3, 7, 3, 13200)};
}

QString textOf(const TempoMap& map)
{
    QStringList runs;
    for (TempoMapItem run : map)
        runs << QStringLiteral("%1:%2/%3:%4")
                    .arg(TempoMapItems::repeats(run))
                    .arg(TempoMapItems::numerator(run))
                    .arg(1 << TempoMapItems::denominatorExponent(run))
                    .arg(TempoMapItems::tempo(run));
    return runs.join(QLatin1Char(' '));
}

} // namespace

class MapEditingTest : public QObject
{
    Q_OBJECT

    ScriptedDialogs* mDialogs = nullptr;
    TempoWidget* mPage = nullptr;

    TempoSlotSet* set() const { return mPage->slotSet(); }
    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    static QTableView* table(TempoSlotView* view) { return view->findChild<QTableView*>("runTable"); }
    static QString value(TempoSlotView* view, const char* name) { return view->findChild<QLabel*>(name)->text(); }
    static QString message(TempoSlotView* view)
    {
        auto* label = view->findChild<QLabel*>("editMessage");
        return label->isVisible() ? label->text() : QString();
    }

    TempoSlotView* viewOfSlot(int index, const TempoMap& map)
    {
        set()->fill(index, map, QStringLiteral("song"));
        set()->markKept();
        mPage->undoStack()->clear();
        TempoSlotView* view = TempoSlotView::showFor(row(index));
        if (view)
            QApplication::setActiveWindow(view);
        return view;
    }
    // The editor of a run's cell, opened as F2 opens it.
    static QWidget* openEditor(TempoSlotView* view, int run, int column)
    {
        QTableView* runs = table(view);
        runs->setCurrentIndex(runs->model()->index(run, column));
        QTest::keyClick(runs, Qt::Key_F2);
        return runs->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // What the view, its plot and the row show of the slot's map.
    void verifyShown(TempoSlotView* view, int index)
    {
        const TempoMap& map = set()->slot(index).map;
        QCOMPARE(value(view, "runsValue"), QString::number(map.size()));
        QCOMPARE(view->findChild<TempoPlot*>()->map(), map);
        QCOMPARE(table(view)->model()->rowCount(), map.size());
        QVERIFY(row(index)->toolTip().contains(TempoSlotSummary::runsBarsTime(map)));
    }

private slots:
    void init()
    {
        mDialogs = new ScriptedDialogs;
        mPage = new TempoWidget;
        mPage->show();
    }
    void cleanup()
    {
        delete mPage;
        delete mDialogs;
    }

    // Keys typed into a cell's editor, then Enter. A key that would make a
    // value the device cannot store is refused as it is typed; a value left
    // unfinished keeps the run's.
    void editACell_data()
    {
        QTest::addColumn<int>("run");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("bars"); // the view's total
        const QString unchanged = textOf(twoRuns());
        QTest::newRow("tempo") << 1 << 2 << "tempoEditor" << "92.5" << "8:4/4:12000 3:7/8:9250" << "11";
        QTest::newRow("bars") << 0 << 0 << "barsEditor" << "12" << "12:4/4:12000 3:7/8:13200" << "15";
        QTest::newRow("time signature") << 0 << 1 << "timeSignatureEditor" << "5/16" << "8:5/16:12000 3:7/8:13200"
                                        << "11";
        QTest::newRow("bars past 255: the last 0 refused")
            << 0 << 0 << "barsEditor" << "300" << "30:4/4:12000 3:7/8:13200" << "33";
        QTest::newRow("tempo past 655.35: the last 0 refused")
            << 1 << 2 << "tempoEditor" << "700" << "8:4/4:12000 3:7/8:7000" << "11";
        QTest::newRow("tempo 0 keeps the run's") << 1 << 2 << "tempoEditor" << "0" << unchanged << "11";
        QTest::newRow("numerator 17: the 7 refused")
            << 0 << 1 << "timeSignatureEditor" << "17/4" << "8:1/4:12000 3:7/8:13200" << "11";
        QTest::newRow("3/6 is not whole: kept") << 0 << 1 << "timeSignatureEditor" << "3/6" << unchanged << "11";
    }
    void editACell()
    {
        QFETCH(int, run);
        QFETCH(int, column);
        QFETCH(QString, editor);
        QFETCH(QString, keys);
        QFETCH(QString, map);
        QFETCH(QString, bars);
        TempoSlotView* view = viewOfSlot(2, twoRuns());
        QVERIFY(view);
        const QPointer<QWidget> field = openEditor(view, run, column);
        QVERIFY(field);
        QCOMPARE(field->objectName(), editor);
        QTest::keyClicks(field, keys);
        // The table commits and closes its editor once the key is handled.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(field.isNull());

        QCOMPARE(textOf(set()->slot(2).map), map);
        QCOMPARE(set()->isUnsaved(2), map != textOf(twoRuns()));
        QCOMPARE(value(view, "barsValue"), bars);
        verifyShown(view, 2);
        // Still on the cell edited, ready for the next.
        QCOMPARE(table(view)->currentIndex(), table(view)->model()->index(run, column));
    }

    // The run buttons and the table's keys on the second run.
    void runOperations_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key"); // 0: the button
        QTest::addColumn<QString>("map");
        QTest::addColumn<int>("current");
        QTest::newRow("Insert Run") << "insertRunButton" << 0 << "8:4/4:12000 3:7/8:13200 1:7/8:13200" << 2;
        QTest::newRow("Insert") << "" << int(Qt::Key_Insert) << "8:4/4:12000 3:7/8:13200 1:7/8:13200" << 2;
        QTest::newRow("Split Run") << "splitRunButton" << 0 << "8:4/4:12000 2:7/8:13200 1:7/8:13200" << 1;
        QTest::newRow("Delete Run") << "deleteRunButton" << 0 << "8:4/4:12000" << 0;
        QTest::newRow("Delete") << "" << int(Qt::Key_Delete) << "8:4/4:12000" << 0;
    }
    void runOperations()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, map);
        QFETCH(int, current);
        TempoSlotView* view = viewOfSlot(0, twoRuns());
        QVERIFY(view);
        table(view)->setCurrentIndex(table(view)->model()->index(1, 2));
        if (key) {
            table(view)->setFocus();
            QTest::keyClick(table(view), Qt::Key(key));
        }
        else
            QTest::mouseClick(view->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(textOf(set()->slot(0).map), map);
        QCOMPARE(message(view), QString());
        verifyShown(view, 0);
        QCOMPARE(table(view)->currentIndex(), table(view)->model()->index(current, 2));
    }

    // What a run or the set cannot take is refused, the map as it was, and
    // the view says why until an edit goes through.
    void refusedOperations_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("othersItems"); // in slot 2
        QTest::addColumn<QString>("reason");
        QTest::newRow("split one bar") << "splitRunButton" << 0 << "A run of less than two bars cannot be split";
        QTest::newRow("delete the only run")
            << "deleteRunButton" << 0 << "A map keeps at least one run: Delete on the row empties the slot";
        QTest::newRow("insert past the capacity")
            << "insertRunButton" << 1023
            << "The device holds 4096 bytes of tempo maps: with this change the slots would take 4100, 4 bytes too many";
    }
    void refusedOperations()
    {
        QFETCH(QString, button);
        QFETCH(int, othersItems);
        QFETCH(QString, reason);
        if (othersItems)
            set()->fill(1, TempoMap(othersItems, item(1, 4, 2, 12000)), QStringLiteral("long"));
        const TempoMap one{item(1, 3, 2, 9000)};
        TempoSlotView* view = viewOfSlot(0, one);
        QVERIFY(view);
        table(view)->setCurrentIndex(table(view)->model()->index(0, 0));
        const int bar = mPage->findChild<QProgressBar*>("mProgressBar")->value();
        QTest::mouseClick(view->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(message(view), reason);
        QCOMPARE(set()->slot(0).map, one);
        QVERIFY(!set()->isUnsaved(0));
        QCOMPARE(mPage->findChild<QProgressBar*>("mProgressBar")->value(), bar);

        const QPointer<QWidget> field = openEditor(view, 0, 2);
        QVERIFY(field);
        QTest::keyClicks(field, "100");
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(field.isNull());
        QCOMPARE(TempoMapItems::tempo(set()->slot(0).map[0]), 10000);
        QCOMPARE(message(view), QString());
    }

    // Each edit is one step of the page's undo, named after it; Ctrl+Z in
    // the slot's window puts the map back, Ctrl+Shift+Z makes it again.
    void editsUndo_data()
    {
        QTest::addColumn<QString>("edit"); // a button, "line" or a cell's column and keys
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("map");
        QTest::newRow("bars") << "0 12" << "Edit Bars" << "12:4/4:12000 3:7/8:13200";
        QTest::newRow("time signature") << "1 5/8" << "Edit Time Signature" << "5/8";
        QTest::newRow("tempo") << "2 92.5" << "Edit Tempo" << "8:4/4:9250 3:7/8:13200";
        QTest::newRow("insert") << "insertRunButton" << "Insert Run" << "8:4/4:12000 1:4/4:12000 3:7/8:13200";
        QTest::newRow("split") << "splitRunButton" << "Split Run" << "4:4/4:12000 4:4/4:12000 3:7/8:13200";
        QTest::newRow("delete") << "deleteRunButton" << "Delete Run" << "3:7/8:13200";
        QTest::newRow("new map") << "line" << "New Map" << "2:3/4:9000";
    }
    void editsUndo()
    {
        QFETCH(QString, edit);
        QFETCH(QString, name);
        QFETCH(QString, map);
        if (name == "Edit Time Signature")
            map = "8:" + map + ":12000 3:7/8:13200";
        TempoSlotView* view = viewOfSlot(6, twoRuns());
        QVERIFY(view);
        QAction* undo = mPage->editActions().at(0);
        QVERIFY(!undo->isEnabled());
        table(view)->setCurrentIndex(table(view)->model()->index(0, 0));
        if (edit == "line") {
            auto* line = view->findChild<QLineEdit*>("newMapEdit");
            QTest::keyClicks(line, "2 bars 3/4 at 90");
            QTest::keyClick(line, Qt::Key_Return);
        } else if (edit.endsWith("Button")) {
            QTest::mouseClick(view->findChild<QPushButton*>(edit), Qt::LeftButton);
        } else {
            const QPointer<QWidget> field = openEditor(view, 0, edit.section(' ', 0, 0).toInt());
            QVERIFY(field);
            QTest::keyClicks(field, edit.section(' ', 1));
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_VERIFY(field.isNull());
        }
        QCOMPARE(textOf(set()->slot(6).map), map);
        QCOMPARE(undo->text(), "&Undo " + name);

        table(view)->setFocus();
        QTest::keyClick(table(view), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(set()->slot(6).map, twoRuns());
        QVERIFY(!set()->isUnsaved(6));
        verifyShown(view, 6);
        QTest::keyClick(table(view), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(textOf(set()->slot(6).map), map);
        verifyShown(view, 6);
    }

    // "New Map…" in an empty row's menu: the view opens on the empty slot
    // with the line focused; a line that makes no map says why and stays to
    // be mended; one that does fills the slot, named, its count-in kept.
    void newMapFromALine()
    {
        set()->setCountIn(4, 2);
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, row(4)->mapToGlobal(at));
        QApplication::sendEvent(row(4), &event);
        QMenu* menu = row(4)->findChild<QMenu*>("slotMenu");
        QVERIFY(menu);
        QAction* newMap = menu->findChild<QAction*>("newMapAction");
        QCOMPARE(newMap->text(), QStringLiteral("New Map…"));
        QVERIFY(newMap->isEnabled());
        newMap->trigger();
        menu->close();
        QPointer<TempoSlotView> view = row(4)->findChild<TempoSlotView*>();
        QVERIFY(view);
        QCOMPARE(value(view, "headingLabel"), QStringLiteral("Slot 5: empty"));
        auto* line = view->findChild<QLineEdit*>("newMapEdit");
        QCOMPARE(view->focusWidget(), line);
        QCOMPARE(line->placeholderText(), QStringLiteral("32 bars 4/4 at 120, then 16 bars 7/8 at 132"));

        QTest::keyClicks(line, "32 bars 4/4 at 120, then 16 bars 7/8 at 700");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(message(view), QStringLiteral("Part 2 (“16 bars 7/8 at 700”): A tempo lies between 0.01 and 655.35 "
                                               "BPM, with at most two decimals"));
        QVERIFY(set()->slot(4).isEmpty());
        QCOMPARE(line->text(), QStringLiteral("32 bars 4/4 at 120, then 16 bars 7/8 at 700"));

        for (int i = 0; i < 3; ++i)
            QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, "132");
        QTest::mouseClick(view->findChild<QPushButton*>("makeMapButton"), Qt::LeftButton);
        QCOMPARE(textOf(set()->slot(4).map), QStringLiteral("32:4/4:12000 16:7/8:13200"));
        QCOMPARE(set()->slot(4).nameText(), QStringLiteral("New map"));
        QCOMPARE(set()->slot(4).countIn, 2);
        QCOMPARE(message(view), QString());
        QVERIFY(line->text().isEmpty());
        QCOMPARE(value(view, "barsValue"), QStringLiteral("48"));
        verifyShown(view, 4);

        // A map made again replaces the map, not the name.
        set()->setName(4, QStringLiteral("Tonight"));
        QTest::keyClicks(line, "4 bars 3/4 at 90");
        QTest::keyClick(line, Qt::Key_Enter);
        QCOMPARE(textOf(set()->slot(4).map), QStringLiteral("4:3/4:9000"));
        QCOMPARE(set()->slot(4).nameText(), QStringLiteral("Tonight"));

        // Emptied from the row, the view goes as before.
        QTest::mouseClick(row(4)->findChild<QPushButton*>("mDeleteButton"), Qt::LeftButton);
        QTRY_VERIFY(view.isNull());
    }
};

QTEST_MAIN(MapEditingTest)
#include "tst_mapediting.moc"
