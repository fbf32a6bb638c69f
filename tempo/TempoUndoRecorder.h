#pragma once

#include "tempo/TempoSlotSet.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVector>

class QAction;
class QUndoStack;

// Makes every change to a slot set undoable, whoever makes it: it keeps a
// copy of the nine slots and, as the set announces a change, puts a step on
// the stack holding each changed slot as it was and as it is now. A step
// is named by the set's Action, or after what it changed. Undo and redo put
// the slots back through the set, so the rows, the views and the unsaved
// mark follow as they do for any change.
class TempoUndoRecorder : public QObject
{
    Q_OBJECT

public:
    // The stack is the recorder's; both live as long as the set, a child of it.
    explicit TempoUndoRecorder(TempoSlotSet* set);
    ~TempoUndoRecorder() override;

    QUndoStack* stack() const { return mStack; }
    // The recorder of `set`, if it has one.
    static TempoUndoRecorder* of(const TempoSlotSet* set);

    // "Undo Rename" and "Redo Rename", on Ctrl+Z and Ctrl+Shift+Z, for a
    // menu or a window of `parent`'s own.
    QAction* makeUndoAction(QObject* parent) const;
    QAction* makeRedoAction(QObject* parent) const;

    struct Change
    {
        int index;
        TempoSlot before;
        TempoSlot after;
    };
    // What a step is called when no Action names it.
    static QString nameOf(const QVector<Change>& changes);
    // Puts the slots as `changes` has them before or after.
    void apply(const QVector<Change>& changes, bool after);

private:
    void onSlotChanged(int index);
    void record(const QString& name, bool merge);

    QPointer<TempoSlotSet> mSet;
    QUndoStack* mStack;
    QVector<TempoSlot> mMirror;
    // Slots changed in the step under way, as they were before it.
    QMap<int, TempoSlot> mBefore;
    bool mApplying = false;
};
