// A slot's tempo-map view on the page: opened from a row, its totals, table
// and plot for a known file, following its row until the row is emptied;
// the rows' and the bars' tool tips; what the conversion left out (the
// row's warning mark, the view's words and its offer to count the part
// bar); a row's map exported as a MIDI file.
#include "common/Palettes.h"
#include "support/Drops.h"
#include "support/FirmwareFiles.h"
#include "support/MidiBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"
#include "tempo/TempoPlot.h"
#include "tempo/TempoSlotView.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace MidiBytes;

namespace {

// 480 ticks per quarter: 8 bars of 4/4 at 120, 4 bars of 3/4 at 120, 8 bars
// of 6/8 at 100: 16 s + 4 × 1.5 s + 8 × 1.8 s.
QByteArray threeRuns()
{
    // The first argument of each event is its distance in ticks from the one before. A 4/4 bar is
    // 4 × 480 = 1920 ticks; 3/4 is 3 × 480 and 6/8 is 6 × 240, both 1440. The second tempo follows
    // at distance 0, so it starts together with the 6/8 and the two make one run. The end-of-track
    // event closes that last run after 8 bars.
    return file(0, 480,
                {tempo(0, 500000) + timeSignature(0, 4, 2) + timeSignature(8 * 1920, 3, 2)
                 + timeSignature(4 * 1440, 6, 3) + tempo(0, 600000) + endOfTrack(8 * 1440)});
}

// The exponent is the power of two of the note value, as in MIDI: 6 and 3 mean 6/8. The tempo is
// in hundredths of a BPM, so 9000 is 90.00.
TempoMapItem item(int repeats, int numerator, int exponent, int tempo)
{
    return TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(numerator), std::uint8_t(exponent)),
                               std::uint8_t(repeats), std::uint16_t(tempo));
}

// Reads the display role of each column, which is the text a user sees in the table.
QStringList rowTexts(const QAbstractItemModel* model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString();
    return texts;
}

// Pixels of `image` within a small distance of `colour`.
int pixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added up: 13 off in each gives 39 and
            // counts, 40 no longer does. This lets in slightly blended pixels at the edges of a
            // line.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

class TempoViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Created in init and deleted in cleanup, page first, so the dialogs outlive the widgets that
    // ask them.
    ScriptedDialogs* mDialogs = nullptr;
    TempoWidget* mPage = nullptr;

    // The index counts from 0 while the object names count from 1: row(0) is "slot1".
    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    QLabel* nameBar(int index) const { return row(index)->findChild<QLabel*>("slotNameLabel"); }
    // Gives null when the row has no view, which the tests use to tell that nothing was opened.
    static TempoSlotView* viewOf(TempoSlotWidget* row) { return row->findChild<TempoSlotView*>(); }
    // Relies on the label being there; a wrong name would dereference null.
    static QString value(TempoSlotView* view, const char* name) { return view->findChild<QLabel*>(name)->text(); }
    static QAbstractItemModel* table(TempoSlotView* view) { return view->findChild<QTableView*>("runTable")->model(); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        return FirmwareFiles::write(mDir.path(), name, bytes);
    }
    // The file's base name becomes the slot name, so "song" is what titles and tips show later.
    // The answer must be queued before the click that asks for it.
    void loadRow(int index, const QString& name, const QByteArray& midi)
    {
        mDialogs->answerFile(write(name + ".mid", midi));
        QTest::mouseClick(row(index)->findChild<QPushButton*>("mLoadButton"), Qt::LeftButton);
    }
    void loadBackup(const QVector<TempoSlotRecord>& set)
    {
        mDialogs->answerFile(write("set.qvn", TempoFiles::image(set)));
        // The rows have buttons of the same object name. findChild returns the match closest to
        // the page, which is the page's own button.
        QTest::mouseClick(mPage->findChild<QPushButton*>("mLoadButton"), Qt::LeftButton);
    }
    // The row's context menu, as a right click opens it.
    QMenu* contextMenu(TempoSlotWidget* target)
    {
        const QPoint at(10, 10);
        // The event is sent directly and needs both the local and the global position. The menu
        // does not block, so it can be looked up as soon as sendEvent returns; the caller has to
        // close it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        return target->findChild<QMenu*>("slotMenu");
    }
    // Returns null for an empty row, where the double-click opens nothing.
    TempoSlotView* openByDoubleClick(int index)
    {
        QTest::mouseDClick(nameBar(index), Qt::LeftButton);
        return viewOf(row(index));
    }

private slots:
    // The texts below are written in the C locale's digits; one test shows German ones.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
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
        QLocale::setDefault(QLocale::c());
    }

    void opensFromTheRow_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("a double-click on the name") << false;
        QTest::newRow("the context menu") << true;
    }
    void opensFromTheRow()
    {
        QFETCH(bool, fromMenu);
        loadRow(1, "song", threeRuns());
        TempoSlotWidget* target = row(1);
        if (fromMenu) {
            QMenu* menu = contextMenu(target);
            QVERIFY(menu);
            QAction* show = menu->findChild<QAction*>("showTempoMapAction");
            QCOMPARE(show->text(), QStringLiteral("&Show tempo map…"));
            QVERIFY(show->isEnabled());
            show->trigger();
            menu->close();
        } else {
            QTest::mouseDClick(nameBar(1), Qt::LeftButton);
        }
        TempoSlotView* view = viewOf(target);
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QVERIFY(view->isWindow());
        QCOMPARE(view->windowModality(), Qt::NonModal);
        QCOMPARE(view->windowTitle(), QStringLiteral("Slot 2: song – Tempo map"));
        // The page stays usable beside it; asking again brings the same view.
        QVERIFY(mPage->findChild<QPushButton*>("mLoadButton")->isEnabled());
        QCOMPARE(TempoSlotView::showFor(target), view);
        QCOMPARE(target->findChildren<TempoSlotView*>().size(), 1);

        // Escape closes it, as it does an inspector; the row stays as it was.
        const QPointer<TempoSlotView> closing(view);
        QTest::keyClick(view->findChild<QTableView*>("runTable"), Qt::Key_Escape);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(target->tempoMap().size(), 3);
    }

    // The row marks a map that the conversion had to warn about, with the
    // warning in its tool tip; the view says it, and says what part of a
    // bar the map leaves out, until that is counted as a whole bar.
    void whatTheConversionLeftOut_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QString>("warnings");
        QTest::addColumn<QString>("unfinished");
        QTest::addColumn<QString>("counted"); // the last run once the part bar is counted
        QTest::newRow("a cut file")
            << file(0, 480, {tempo(0, 500000) + noteOn(16320, 60) + endOfTrack(960)}).chopped(2)
            << "The first track cannot be read past tick 16320 (bar 9): the map ends there"
            << "the file goes on for 2.0 of 4 beats after bar 8" << "9 bars 4/4 120.00 BPM";
        QTest::newRow("30 ticks short of bar 76")
            << file(0, 480, {tempo(0, 500000) + endOfTrack(76 * 1920 - 30)}) << ""
            << "the file goes on for 3.9 of 4 beats after bar 75" << "76 bars 4/4 120.00 BPM";
        QTest::newRow("tempo only in track 2")
            << file(1, 480, {endOfTrack(0), tempo(0, 600000) + endOfTrack(1920)})
            << "The tempo is only in track 2, not in the first track: the map keeps 120 BPM" << ""
            << "1 bar 4/4 120.00 BPM";
        QTest::newRow("shorter than a bar in 3/4")
            << file(0, 480, {timeSignature(0, 3, 2) + endOfTrack(1000)}) << ""
            << "the file goes on for 2.1 of 3 beats after bar 0" << "1 bar 3/4 120.00 BPM";
    }
    void whatTheConversionLeftOut()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QString, warnings);
        QFETCH(QString, unfinished);
        QFETCH(QString, counted);
        loadRow(2, "song", midi);
        TempoSlotWidget* target = row(2);
        QLabel* mark = target->findChild<QLabel*>("warningMark");
        QCOMPARE(mark->isVisible(), !warnings.isEmpty());
        QCOMPARE(mark->toolTip(), warnings);

        TempoSlotView* view = openByDoubleClick(2);
        QVERIFY(view);
        QCOMPARE(view->findChild<QLabel*>("warningsValue")->isVisible(), !warnings.isEmpty());
        QCOMPARE(value(view, "warningsValue"), warnings);
        QPushButton* count = view->findChild<QPushButton*>("countBarButton");
        QCOMPARE(count->isVisible(), !unfinished.isEmpty());
        QCOMPARE(value(view, "unfinishedValue"), unfinished);
        if (unfinished.isEmpty())
            return;

        const qint64 barsBefore = value(view, "barsValue").toLongLong();
        QSignalSpy loaded(target, &TempoSlotWidget::sigTempoMapLoaded);
        QTest::mouseClick(count, Qt::LeftButton);
        QCOMPARE(loaded.count(), 1);
        const TempoMapItem last = target->tempoMap().last();
        QCOMPARE(QString("%1 %2 %3/%4 %5.%6 BPM")
                     .arg(TempoMapItems::repeats(last))
                     .arg(TempoMapItems::repeats(last) == 1 ? "bar" : "bars")
                     .arg(TempoMapItems::numerator(last))
                     .arg(1 << TempoMapItems::denominatorExponent(last))
                     .arg(TempoMapItems::tempo(last) / 100)
                     .arg(TempoMapItems::tempo(last) % 100, 2, 10, QChar('0')),
                 counted);
        // The view follows: one bar more.
        QCOMPARE(value(view, "barsValue").toLongLong(), barsBefore + 1);
        // Counted once: the offer is gone, the warning stays.
        QVERIFY(!count->isVisible());
        QCOMPARE(mark->toolTip(), warnings);
        QCOMPARE(value(view, "warningsValue"), warnings);
    }

    // A map from a backup was converted elsewhere: no mark, no words.
    void aBackupHasNothingToTell()
    {
        loadRow(0, "cut", file(0, 480, {tempo(0, 500000) + noteOn(16320, 60) + endOfTrack(960)}).chopped(2));
        QVERIFY(row(0)->findChild<QLabel*>("warningMark")->isVisible());
        loadBackup({TempoSlotRecord{{item(8, 4, 2, 12000)}, TempoMapStore::nameField("cut"), false, 0}});
        QVERIFY(!row(0)->findChild<QLabel*>("warningMark")->isVisible());
        TempoSlotView* view = openByDoubleClick(0);
        QVERIFY(view);
        QVERIFY(!view->findChild<QPushButton*>("countBarButton")->isVisible());
        QVERIFY(!view->findChild<QLabel*>("warningsValue")->isVisible());
    }

    // "Export as MIDI file…": the file converts back to the row's map, named
    // after the slot; a name typed without a suffix gets ".mid".
    void exportFromTheRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tracks");
        QTest::newRow("without a click") << "exportMidiAction" << 1;
        QTest::newRow("with a click") << "exportMidiClickAction" << 2;
    }
    void exportFromTheRow()
    {
        QFETCH(QString, action);
        QFETCH(int, tracks);
        loadRow(1, "Ballad", threeRuns());
        const QString typed = mDir.filePath(QString("ballad-%1-tracks").arg(tracks));
        mDialogs->answerFile(typed);
        QMenu* menu = contextMenu(row(1));
        QVERIFY(menu);
        QAction* exportAction = menu->findChild<QAction*>(action);
        QVERIFY(exportAction->isEnabled());
        exportAction->trigger();
        menu->close();
        QCOMPARE(mDialogs->texts(), QStringList());

        MidiFileIn reader(typed + ".mid");
        QVERIFY(reader.isValid());
        QCOMPARE(reader.trackCount(), unsigned(tracks));
        TempoMap map;
        QVERIFY(TempoConversion::convert(reader, map));
        QCOMPARE(map, row(1)->tempoMap());
        QFile written(typed + ".mid");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(QByteArray("\xFF\x03\x06" "Ballad")));
    }

    // A map no MIDI file holds is refused before any dialog opens.
    void exportRefusesATempoOfZero()
    {
        loadBackup({TempoSlotRecord{{item(2, 4, 2, 0)}, TempoMapStore::nameField("Still"), false, 0}});
        QMenu* menu = contextMenu(row(0));
        QVERIFY(menu);
        menu->findChild<QAction*>("exportMidiAction")->trigger();
        menu->close();
        QCOMPARE(mDialogs->texts(), QStringList{"The tempo map cannot be exported as a MIDI file: Run 1 has tempo 0, "
                                                "which a MIDI file cannot hold"});
        QVERIFY(!contextMenu(row(4))->findChild<QAction*>("exportMidiAction")->isEnabled());
    }

    void anEmptyRowHasNoView()
    {
        // The menu still opens on an empty row; it is the action that is disabled.
        QMenu* menu = contextMenu(row(4));
        QVERIFY(menu);
        QVERIFY(!menu->findChild<QAction*>("showTempoMapAction")->isEnabled());
        menu->close();
        QVERIFY(!openByDoubleClick(4));
        QVERIFY(!TempoSlotView::showFor(row(4)));
    }

    void tableTotalsAndPlotOfAKnownFile()
    {
        loadRow(0, "Opener", threeRuns());
        // 0x82 is loop on with a count-in of 2, set before the view opens, so the view has to read
        // it from the row at that point.
        row(0)->setCountInAndLoop(0x82);
        TempoSlotView* view = openByDoubleClick(0);
        QVERIFY(view);

        QCOMPARE(value(view, "headingLabel"), QStringLiteral("Slot 1: Opener"));
        QCOMPARE(value(view, "runsValue"), QStringLiteral("3"));
        // The bars of all runs, 8 + 4 + 8. Their times add up in the same way: 16.0 + 6.0 + 14.4 =
        // 36.4 seconds.
        QCOMPARE(value(view, "barsValue"), QStringLiteral("20"));
        QCOMPARE(value(view, "timeValue"), QStringLiteral("0:36.4"));
        // Two bars of the first run's 4/4 at 120.
        QCOMPARE(value(view, "countInValue"), QStringLiteral("2 bars, 0:04.0"));
        QCOMPARE(value(view, "loopValue"), QStringLiteral("on"));

        const QAbstractItemModel* runs = table(view);
        QCOMPARE(runs->rowCount(), 3);
        QStringList headers;
        for (int column = 0; column < runs->columnCount(); ++column)
            headers << runs->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Bars", "Time signature", "Tempo (BPM)", "Duration"}));
        // Each run starts one bar after the previous one ends, so 8 and 4 bars give 1–8 and 9–12.
        // A 6/8 bar at 100 lasts three quarters of 0.6 s, and eight of them take 14.4 s.
        QCOMPARE(rowTexts(runs, 0), (QStringList{"1–8", "4/4", "120.00", "0:16.0"}));
        QCOMPARE(rowTexts(runs, 1), (QStringList{"9–12", "3/4", "120.00", "0:06.0"}));
        QCOMPARE(rowTexts(runs, 2), (QStringList{"13–20", "6/8", "100.00", "0:14.4"}));

        // The plot spans the 20 bars; a click on bar 10 picks the second run.
        auto* plot = view->findChild<TempoPlot*>();
        QCOMPARE(plot->map(), row(0)->tempoMap());
        // xOfBar takes a position counted from 0, so bar 10 lies between 9 and 10 and 9.5 is its
        // middle. The second run covers 8 to 12.
        const int x = int(plot->xOfBar(9.5));
        QCOMPARE(plot->runAt(x), 1);
        QCOMPARE(plot->runAt(int(plot->xOfBar(19.5))), 2);
        // Left of the plot area there is no bar, and -1 says so.
        QCOMPARE(plot->runAt(plot->plotArea().left() - 5), -1);
        QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(x, plot->plotArea().center().y()));
        // The click reaches the table through the view: the row picked there is the run that was
        // hit in the plot.
        QCOMPARE(view->findChild<QTableView*>("runTable")->currentIndex().row(), 1);
    }

    // On screen, numbers are the user's: German decimal commas and digit
    // groups in the view's totals and table, the row's and the bars' tips.
    void numbersInTheUsersLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        loadRow(0, "Opener", threeRuns());
        row(0)->setCountInAndLoop(0x02);
        loadRow(1, "long", TempoFiles::midiOfItems(1025));
        TempoSlotView* view = openByDoubleClick(0);
        QVERIFY(view);
        QCOMPARE(value(view, "timeValue"), QStringLiteral("0:36,4"));
        QCOMPARE(value(view, "countInValue"), QStringLiteral("2 bars, 0:04,0"));
        QCOMPARE(rowTexts(table(view), 0), (QStringList{"1–8", "4/4", "120,00", "0:16,0"}));
        QCOMPARE(rowTexts(table(view), 2), (QStringList{"13–20", "6/8", "100,00", "0:14,4"}));
        QCOMPARE(row(1)->toolTip(), QStringLiteral("long: 1.025 runs, 261.375 bars, 8712:30,0\n"
                                                   "Double-click the name to see the tempo map"));
        QVERIFY2(nameBar(1)->toolTip().endsWith("This slot: 4.100 of 4.096 bytes\nAll slots: 4.112 of 4.096 bytes "
                                                "used, 16 bytes too many"),
                 qPrintable(nameBar(1)->toolTip()));
    }

    // What the rows are refilled with never passes through a row's load, and
    // a refill emits no sigTempoMapLoaded: the view follows all the same.
    void followsItsRow()
    {
        loadRow(2, "song", threeRuns());
        TempoSlotView* view = openByDoubleClick(2);
        QVERIFY(view);

        // A single bar uses the singular word, and one 4/4 bar at 120 takes 2 seconds.
        row(2)->findChild<QSpinBox*>("mCountInSpinner")->setValue(1);
        QCOMPARE(value(view, "countInValue"), QStringLiteral("1 bar, 0:02.0"));
        row(2)->findChild<QCheckBox*>("mLoopBtn")->setChecked(true);
        QCOMPARE(value(view, "loopValue"), QStringLiteral("on"));

        // Another file dropped on the row: what Sync will send, before it does.
        const QStringList dropped{write("Ballad.mid", TempoFiles::midiOfItems(2))};
        QVERIFY(Drops::dragEnter(row(2), dropped));
        QVERIFY(Drops::drop(row(2), dropped));
        // The drop replaces the contents of the same view; a closed and reopened one would be a
        // different object.
        QCOMPARE(viewOf(row(2)), view);
        QCOMPARE(view->windowTitle(), QStringLiteral("Slot 3: Ballad – Tempo map"));
        QCOMPARE(value(view, "runsValue"), QStringLiteral("2"));
        // Each item is 255 bars of 2 seconds. Two items make 1020 seconds, or 17 minutes, and the
        // second one starts at bar 256.
        QCOMPARE(value(view, "timeValue"), QStringLiteral("17:00.0"));
        QCOMPARE(table(view)->rowCount(), 2);
        QCOMPARE(rowTexts(table(view), 1), (QStringList{"256–510", "4/4", "120.00", "8:30.0"}));

        // A backup loaded on the page, with a run at tempo 0 in this slot.
        loadBackup(TempoFiles::nineSlots(
            {{2, TempoFiles::record({item(4, 6, 3, 9000), item(2, 4, 2, 0)}, "Stored", false, 3)}}));
        // The backup was loaded by the page and not by the row, yet the view shows the new name.
        QCOMPARE(value(view, "headingLabel"), QStringLiteral("Slot 3: Stored"));
        QCOMPARE(value(view, "barsValue"), QStringLiteral("6"));
        // A run at tempo 0 has no duration, so no total can be given. The bars are still counted,
        // 4 + 2.
        QCOMPARE(value(view, "timeValue"), QStringLiteral("no time: a run has tempo 0"));
        // The count-in depends on the first run alone: a 6/8 bar at 90.00 lasts three quarters of
        // 2/3 s, so 3 bars take 6 seconds, even though the whole has no time.
        QCOMPARE(value(view, "countInValue"), QStringLiteral("3 bars, 0:06.0"));
        QCOMPARE(value(view, "loopValue"), QStringLiteral("off"));
        QCOMPARE(rowTexts(table(view), 1), (QStringList{"5–6", "4/4", "0.00", "–"}));
    }

    // Three ways to empty a row: its own button, the page's button and a backup that leaves the
    // slot unfilled.
    void closesWhenItsRowIsEmptied_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("Clear All") << "clear";
        QTest::newRow("a backup without this slot") << "backup";
    }
    void closesWhenItsRowIsEmptied()
    {
        QFETCH(QString, how);
        loadRow(3, "song", threeRuns());
        loadRow(5, "other", threeRuns());
        // Two views are open, so the test can show that emptying one row closes its view and
        // leaves the other alone. QPointers are needed because the views may be destroyed.
        QPointer<TempoSlotView> view = openByDoubleClick(3);
        QPointer<TempoSlotView> other = openByDoubleClick(5);
        QVERIFY(view && other);

        if (how == "delete") {
            QTest::mouseClick(row(3)->findChild<QPushButton*>("mDeleteButton"), Qt::LeftButton);
        } else if (how == "clear") {
            // Clear All asks first, so the confirmation has to be queued before the click.
            mDialogs->answerQuestion(true);
            QTest::mouseClick(mPage->findChild<QPushButton*>("mClearBtn"), Qt::LeftButton);
        } else {
            // Key 5 is the slot of the second view, which gets a new map and stays open; the slot
            // at index 3 is missing from the set and is emptied.
            loadBackup(TempoFiles::nineSlots({{5, TempoFiles::record(TempoFiles::fullItems(1), "kept")}}));
        }
        QTRY_VERIFY(view.isNull());
        // Clear All is the one case in which the other row loses its map as well.
        QCOMPARE(other.isNull(), how == "clear");
    }

    void toolTips_data()
    {
        QTest::addColumn<int>("items"); // of 255 bars of 4/4 at 120, in row 1; 0 for none
        QTest::addColumn<QString>("rowTip");
        QTest::addColumn<QString>("barTip");
        QTest::addColumn<QString>("pageTip");
        QTest::newRow("an empty row") << 0 << "No tempo map: load a MIDI file or a backup file, or drop one here"
                                      << "This slot: 0 of 4096 bytes\nAll slots: 0 of 4096 bytes used, 4096 bytes left"
                                      << "All slots: 0 of 4096 bytes used, 4096 bytes left";
        QTest::newRow("two runs")
            << 2 << "song: 2 runs, 510 bars, 17:00.0\nDouble-click the name to see the tempo map"
            << "2 runs, 510 bars, 17:00.0\nThis slot: 8 of 4096 bytes\nAll slots: 8 of 4096 bytes used, 4088 bytes left"
            << "All slots: 8 of 4096 bytes used, 4088 bytes left";
        QTest::newRow("more than the device holds")
            << 1025 << "song: 1025 runs, 261375 bars, 8712:30.0\nDouble-click the name to see the tempo map"
            << "1025 runs, 261375 bars, 8712:30.0\nThis slot: 4100 of 4096 bytes\nAll slots: 4100 of 4096 bytes used, "
               "4 bytes too many"
            << "All slots: 4100 of 4096 bytes used, 4 bytes too many";
    }
    void toolTips()
    {
        QFETCH(int, items);
        QFETCH(QString, rowTip);
        QFETCH(QString, barTip);
        QFETCH(QString, pageTip);
        if (items > 0)
            loadRow(0, "song", TempoFiles::midiOfItems(items));
        else
            row(0)->clearSlot();
        QCOMPARE(row(0)->toolTip(), rowTip);
        QCOMPARE(nameBar(0)->toolTip(), barTip);
        QCOMPARE(mPage->findChild<QProgressBar*>("mProgressBar")->toolTip(), pageTip);
    }

    // The line is drawn in the palette's highlight colour on its base, the
    // labels in its text colour: legible whatever the palette.
    void plotReadsOnLightAndDarkPalettes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void plotReadsOnLightAndDarkPalettes()
    {
        QFETCH(bool, dark);
        loadRow(0, "song", threeRuns());
        TempoSlotView* view = openByDoubleClick(0);
        QVERIFY(view);
        // The palette is set on the open view and reaches the plot by inheritance, so a plot that
        // kept its earlier colours would fail here.
        if (dark)
            view->setPalette(Palettes::dark());
        auto* plot = view->findChild<TempoPlot*>();
        // A fixed size keeps the pixel counts independent of the layout and the window system.
        plot->resize(600, 240);
        const QImage image = plot->grab().toImage();
        const QPalette colours = plot->palette();
        // This pixel in the lower left corner lies clear of axes and labels, so it shows the plain
        // background.
        QCOMPARE(image.pixelColor(1, image.height() - 2), colours.color(QPalette::Base));
        // The step line: 20 bars across the plot, two pixels wide.
        QVERIFY2(pixelsNear(image, colours.color(QPalette::Highlight)) > plot->plotArea().width(),
                 qPrintable(QString::number(pixelsNear(image, colours.color(QPalette::Highlight)))));
        // Axes, ticks and labels.
        QVERIFY(pixelsNear(image, colours.color(QPalette::Text)) > plot->plotArea().height() * 2);
        // Guards the palettes themselves: of the 255 steps of lightness, text and background must
        // lie more than 150 apart.
        QVERIFY(qAbs(colours.color(QPalette::Text).lightness() - colours.color(QPalette::Base).lightness()) > 150);
    }
};

// Provides main() with the application object; the moc include below belongs to the Q_OBJECT class
// defined in this source file.
QTEST_MAIN(TempoViewTest)
#include "tst_tempoview.moc"
