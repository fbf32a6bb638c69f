// Undo and redo of the set on the tempo page: each kind of change made
// through the page's own controls, undone and redone by the keys, with the
// unsaved mark following.
#include "support/Drops.h"
#include "support/FirmwareFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

class TempoUndoTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    ScriptedDialogs* mDialogs = nullptr;
    TempoWidget* mPage = nullptr;

    TempoSlotSet* set() const { return mPage->slotSet(); }
    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    template <typename T = QPushButton>
    static T* child(QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QLatin1String(name));
    }
    QString midi(const QString& name, int items) const
    {
        return FirmwareFiles::write(mDir.path(), name + ".mid", TempoFiles::midiOfItems(items));
    }
    QAction* undo() const { return mPage->editActions().at(0); }
    QAction* redo() const { return mPage->editActions().at(1); }
    void keys(int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : mPage, Qt::Key(key), modifiers);
    }

    // Each change as the user makes it.
    void perform(const QString& step)
    {
        if (step == "load") {
            mDialogs->answerFile(midi("ballad", 4));
            QTest::mouseClick(child(row(2), "mLoadButton"), Qt::LeftButton);
        } else if (step == "drop") {
            const QStringList files{midi("encore", 2)};
            QVERIFY(Drops::dragEnter(row(3), files));
            QVERIFY(Drops::drop(row(3), files));
        } else if (step == "delete") {
            QTest::mouseClick(child(row(0), "mDeleteButton"), Qt::LeftButton);
        } else if (step == "rename") {
            child<QSpinBox>(row(0), "mCountInSpinner")->setFocus();
            keys(Qt::Key_F2, Qt::NoModifier);
            QTest::keyClicks(QApplication::focusWidget(), "Intro");
            keys(Qt::Key_Enter, Qt::NoModifier);
        } else if (step == "count-in") {
            QSpinBox* spinner = child<QSpinBox>(row(1), "mCountInSpinner");
            spinner->setFocus();
            QTest::keyClick(spinner, Qt::Key_Up);
        } else if (step == "loop") {
            QTest::mouseClick(child<QCheckBox>(row(1), "mLoopBtn"), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (step == "clear all") {
            mDialogs->answerQuestion(true);
            QTest::mouseClick(child(mPage, "mClearBtn"), Qt::LeftButton);
        } else if (step == "open set") {
            mDialogs->answerFile(FirmwareFiles::write(
                mDir.path(), "other.qvn",
                TempoFiles::image(TempoFiles::nineSlots({{4, TempoFiles::record(TempoFiles::fullItems(6), "Other")}}))));
            QTest::mouseClick(child(mPage, "mLoadButton"), Qt::LeftButton);
        } else if (step == "map edited elsewhere") {
            set()->setMap(1, TempoFiles::fullItems(9));
        } else {
            QFAIL(qPrintable("no such step: " + step));
        }
    }

private slots:
    void init()
    {
        mDialogs = new ScriptedDialogs;
        mPage = new TempoWidget;
        mPage->show();
        mPage->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mPage));
        // Two filled rows as the set's file keeps them; nothing to undo yet.
        set()->fill(0, TempoFiles::fullItems(3), QStringLiteral("Opener"));
        set()->fill(1, TempoFiles::fullItems(5), QStringLiteral("Groove"));
        set()->setCountIn(1, 2);
        set()->markKept();
        mPage->undoStack()->clear();
        QVERIFY(!undo()->isEnabled());
    }
    void cleanup()
    {
        delete mPage;
        delete mDialogs;
    }

    // Undo puts back exactly the set before, redo the set after; the mark
    // goes where the set meets its kept copy again (a whole set opened or
    // cleared is kept as it came, so undoing it leaves unsaved rows).
    void everyChangeUndoes_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsavedAfterUndo");
        QTest::newRow("load a MIDI file") << "load" << "Load File" << false;
        QTest::newRow("drop a MIDI file") << "drop" << "Drop File" << false;
        QTest::newRow("delete a slot") << "delete" << "Delete Slot" << false;
        QTest::newRow("rename") << "rename" << "Rename" << false;
        QTest::newRow("count-in") << "count-in" << "Change Count-in" << false;
        QTest::newRow("loop") << "loop" << "Change Loop" << false;
        QTest::newRow("clear all") << "clear all" << "Clear All" << true;
        QTest::newRow("open a set") << "open set" << "Open Set" << true;
        QTest::newRow("a map edited by a caller that gives no name") << "map edited elsewhere" << "Edit Tempo Map"
                                                                    << false;
    }
    void everyChangeUndoes()
    {
        QFETCH(QString, step);
        QFETCH(QString, name);
        QFETCH(bool, unsavedAfterUndo);
        const QVector<TempoSlot> before = set()->all();
        perform(step);
        const QVector<TempoSlot> after = set()->all();
        QVERIFY(after != before);
        QCOMPARE(mPage->undoStack()->count(), 1);
        QCOMPARE(undo()->text(), "&Undo " + name);

        keys(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(set()->all() == before);
        QCOMPARE(mPage->hasUnsavedChanges(), unsavedAfterUndo);
        QCOMPARE(redo()->text(), "&Redo " + name);
        QVERIFY(!undo()->isEnabled());

        keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(set()->all() == after);
        keys(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(set()->all() == before);
        QVERIFY(mDialogs->texts().isEmpty() || step == "clear all");
    }

    // Steps of one spin box join; another kind of change is a step of its
    // own; a change after an undo drops what could be redone.
    void typingIsOneStep()
    {
        QSpinBox* spinner = child<QSpinBox>(row(0), "mCountInSpinner");
        spinner->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(spinner, Qt::Key_Up);
        QCOMPARE(set()->slot(0).countIn, 3);
        QTest::keyClick(spinner, Qt::Key_Down);
        QCOMPARE(mPage->undoStack()->count(), 1);
        QTest::mouseClick(child<QCheckBox>(row(0), "mLoopBtn"), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(mPage->undoStack()->count(), 2);

        mPage->undoStack()->undo();
        mPage->undoStack()->undo();
        QCOMPARE(set()->slot(0).countIn, 0);
        QVERIFY(!set()->slot(0).loop);
        QVERIFY(!mPage->hasUnsavedChanges());
        // Back and forth to where it began is no step.
        QTest::keyClick(spinner, Qt::Key_Up);
        QTest::keyClick(spinner, Qt::Key_Down);
        QCOMPARE(mPage->undoStack()->count(), 0);
        QVERIFY(!redo()->isEnabled());
    }

    // The page's Edit menu holds both, beside the Set menu.
    void editMenu()
    {
        auto* button = child<QToolButton>(mPage, "mEditButton");
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->menu()->actions(), mPage->editActions());
        QCOMPARE(undo()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(redo()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(undo()->text(), QStringLiteral("&Undo"));
    }
};

QTEST_MAIN(TempoUndoTest)
#include "tst_tempoundo.moc"
