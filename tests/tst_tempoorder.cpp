// The order of the set on the tempo page: a row moved by its keys or by a
// drag onto another row, the rows between shifting as in a set list, each
// row still saying rightly whether the device holds it; several files
// dropped at once fill the rows downwards.
#include "support/DeviceTalk.h"
#include "support/Drops.h"
#include "support/FirmwareFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

class TempoOrderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    DeviceTalk* mTalk = nullptr;
    ScriptedDialogs* mDialogs = nullptr;
    TempoWidget* mPage = nullptr;

    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    // The rows' names top down, "empty" for an empty one.
    QStringList names() const
    {
        QStringList names;
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            names << row(i)->slotName();
        return names;
    }
    // What each row says of the device: o on device, c changed, n not on
    // device, - nothing.
    QString states() const
    {
        QString states;
        for (int i = 0; i < TempoWidget::kSlotCount; ++i) {
            using State = TempoSlotWidget::DeviceState;
            switch (row(i)->deviceState()) {
            case State::OnDevice:
                states += 'o';
                break;
            case State::Changed:
                states += 'c';
                break;
            case State::NotOnDevice:
                states += 'n';
                break;
            case State::Unknown:
                states += '-';
                break;
            }
        }
        return states;
    }
    static QStringList order(const char* rows)
    {
        QStringList names;
        for (const char* c = rows; *c; ++c)
            names << (*c == '-' ? QStringLiteral("empty") : QString(QLatin1Char(*c)));
        return names;
    }
    // Sends a drag of `data` onto `target`: whether it was taken on entering
    // and on the drop.
    static QPair<bool, bool> dragOnto(QWidget* target, const QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(target, &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }

private slots:
    void init()
    {
        mTalk = new DeviceTalk;
        mDialogs = new ScriptedDialogs;
        mPage = new TempoWidget;
        mPage->show();
        mPage->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mPage));
        // The device holds A to D in the first four slots, and so do the rows.
        QVERIFY(mTalk->connectDevice());
        QMap<int, TempoSlotRecord> held;
        for (int i = 0; i < 4; ++i)
            held.insert(i, TempoFiles::record(TempoFiles::fullItems(i + 1), QString(QLatin1Char('A' + i)), i == 1, i));
        for (const auto& page : DeviceMessages::download(TempoFiles::image(TempoFiles::nineSlots(held))))
            for (const auto& message : page)
                mTalk->deviceSends(message);
        QTRY_COMPARE(names(), order("ABCD-----"));
        QCOMPARE(states(), QStringLiteral("oooo-----"));
        // Read into empty rows, the maps are no step to undo.
        QCOMPARE(mPage->undoStack()->count(), 0);
    }
    void cleanup()
    {
        delete mPage;
        delete mDialogs;
        delete mTalk;
    }

    // Ctrl+Up and Ctrl+Down on the focused row; the focus follows the slot.
    void movesByKeys_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("states");
        QTest::newRow("first down") << 0 << int(Qt::Key_Down) << "BACD-----" << "ccoo-----";
        QTest::newRow("fourth up") << 3 << int(Qt::Key_Up) << "ABDC-----" << "oocc-----";
        QTest::newRow("fourth down into an empty row") << 3 << int(Qt::Key_Down) << "ABC-D----" << "oooc n----";
        QTest::newRow("first up: nowhere to go") << 0 << int(Qt::Key_Up) << "ABCD-----" << "oooo-----";
        QTest::newRow("last down: nowhere to go") << 8 << int(Qt::Key_Down) << "ABCD-----" << "oooo-----";
    }
    void movesByKeys()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(QString, rows);
        QFETCH(QString, states);
        states.remove(' ');
        const QVector<TempoSlot> before = mPage->slotSet()->all();
        QSpinBox* spinner = row(from)->findChild<QSpinBox*>("mCountInSpinner");
        spinner->setFocus();
        QTest::keyClick(spinner, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(names(), order(qPrintable(rows)));
        QCOMPARE(this->states(), states);
        const int to = qBound(0, from + (key == Qt::Key_Down ? 1 : -1), TempoWidget::kSlotCount - 1);
        QCOMPARE(QApplication::focusWidget(), row(to)->findChild<QSpinBox*>("mCountInSpinner"));
        if (order(qPrintable(rows)) == order("ABCD-----")) {
            QCOMPARE(mPage->undoStack()->count(), 0);
            return;
        }
        // Count-in and loop went with their slot; the move is one step.
        QCOMPARE(row(to)->countIn(), before[from].countIn);
        QCOMPARE(row(to)->isLoop(), before[from].loop);
        QCOMPARE(mPage->undoStack()->count(), 1);
        QCOMPARE(mPage->undoStack()->undoText(), QStringLiteral("Move Slot"));
        mPage->undoStack()->undo();
        QVERIFY(mPage->slotSet()->all() == before);
        QCOMPARE(this->states(), QStringLiteral("oooo-----"));
    }

    // The row's menu offers the moves that go somewhere.
    void movesFromTheMenu_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::newRow("first") << 0 << false << true;
        QTest::newRow("middle") << 2 << true << true;
        QTest::newRow("last") << 8 << true << false;
    }
    void movesFromTheMenu()
    {
        QFETCH(int, from);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), row(from)->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(row(from), &event);
        auto* menu = row(from)->findChild<QMenu*>("slotMenu");
        QVERIFY(menu);
        QAction* moveUp = menu->findChild<QAction*>("moveUpAction");
        QAction* moveDown = menu->findChild<QAction*>("moveDownAction");
        QVERIFY(moveUp && moveDown);
        QCOMPARE(moveUp->isEnabled(), up);
        QCOMPARE(moveDown->isEnabled(), down);
        QCOMPARE(moveDown->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));
        if (!down) {
            menu->close();
            return;
        }
        const QVector<TempoSlot> before = mPage->slotSet()->all();
        moveDown->trigger();
        menu->close();
        QVERIFY(mPage->slotSet()->slot(from + 1) == before[from]);
        QVERIFY(mPage->slotSet()->slot(from) == before[from + 1]);
        QCOMPARE(mPage->undoStack()->undoText(), QStringLiteral("Move Slot"));
    }

    // A row's bar dragged onto another row; a drag onto itself or from
    // another set is no move.
    void movesByDrag_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("otherSet");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("states");
        QTest::newRow("first onto the fourth") << 0 << 3 << false << "BCDA-----" << "cccc-----";
        QTest::newRow("fourth onto the first") << 3 << 0 << false << "DABC-----" << "cccc-----";
        QTest::newRow("second onto the last") << 1 << 8 << false << "ACD-----B" << "occc----n";
        QTest::newRow("onto itself") << 2 << 2 << false << "ABCD-----" << "oooo-----";
        QTest::newRow("from another set") << 0 << 3 << true << "ABCD-----" << "oooo-----";
    }
    void movesByDrag()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, otherSet);
        QFETCH(QString, rows);
        QFETCH(QString, states);
        const QVector<TempoSlot> before = mPage->slotSet()->all();
        TempoSlotWidget other;
        other.setSlotID(from);
        const std::unique_ptr<QMimeData> data((otherSet ? &other : row(from))->slotMimeData());
        const bool moves = order(qPrintable(rows)) != order("ABCD-----");
        QCOMPARE(dragOnto(row(to), data.get()), qMakePair(moves, moves));
        QCOMPARE(names(), order(qPrintable(rows)));
        QCOMPARE(this->states(), states);
        QCOMPARE(mPage->undoStack()->count(), moves ? 1 : 0);
        if (moves) {
            mPage->undoStack()->undo();
            QVERIFY(mPage->slotSet()->all() == before);
        }
    }

    // Files dropped at once fill the rows from the drop row down; those left
    // over are named, and the drop is one step.
    void multiFileDrop_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("notLoaded");
        QTest::newRow("three on the sixth: all fit") << 5 << 3 << "ABCD-123-" << "";
        QTest::newRow("four on the seventh: one left") << 6 << 4 << "ABCD--123" << "4.mid";
        QTest::newRow("three on the last: two left") << 8 << 3 << "ABCD----1" << "2.mid\n3.mid";
        QTest::newRow("two on the first: both replaced") << 0 << 2 << "12CD-----" << "";
    }
    void multiFileDrop()
    {
        QFETCH(int, at);
        QFETCH(int, files);
        QFETCH(QString, rows);
        QFETCH(QString, notLoaded);
        const QVector<TempoSlot> before = mPage->slotSet()->all();
        QStringList paths;
        for (int i = 1; i <= files; ++i)
            paths << FirmwareFiles::write(mDir.path(), QStringLiteral("%1.mid").arg(i), TempoFiles::midiOfItems(i));
        QVERIFY(Drops::dragEnter(row(at), paths));
        QVERIFY(Drops::drop(row(at), paths));
        QCOMPARE(names(), order(qPrintable(rows)));
        if (notLoaded.isEmpty()) {
            QVERIFY(mDialogs->texts().isEmpty());
        } else {
            QCOMPARE(mDialogs->texts().size(), 1);
            QVERIFY2(mDialogs->texts().first().endsWith(":\n" + notLoaded), qPrintable(mDialogs->texts().first()));
        }
        QCOMPARE(mPage->undoStack()->count(), 1);
        QCOMPARE(mPage->undoStack()->undoText(), QStringLiteral("Drop Files"));
        mPage->undoStack()->undo();
        QVERIFY(mPage->slotSet()->all() == before);
    }
};

QTEST_MAIN(TempoOrderTest)
#include "tst_tempoorder.moc"
