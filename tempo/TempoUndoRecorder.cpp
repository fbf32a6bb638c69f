#include "tempo/TempoUndoRecorder.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

// A step already done when it is pushed: its first redo does nothing.
class SetChange : public QUndoCommand
{
public:
    SetChange(TempoUndoRecorder* recorder, const QString& name, QVector<TempoUndoRecorder::Change> changes,
              bool merge)
        : QUndoCommand(name)
        , mRecorder(recorder)
        , mChanges(std::move(changes))
        , mMerge(merge && mChanges.size() == 1)
    {
    }

    void undo() override { mRecorder->apply(mChanges, false); }
    void redo() override
    {
        if (mDone)
            mDone = false;
        else
            mRecorder->apply(mChanges, true);
    }
    int id() const override { return mMerge ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const SetChange*>(other);
        if (!next->mMerge || next->text() != text() || next->mChanges[0].index != mChanges[0].index)
            return false;
        mChanges[0].after = next->mChanges[0].after;
        // Back where it began: no step at all.
        setObsolete(mChanges[0].after == mChanges[0].before);
        return true;
    }

private:
    TempoUndoRecorder* mRecorder;
    QVector<TempoUndoRecorder::Change> mChanges;
    bool mMerge;
    bool mDone = true;
};

} // namespace

TempoUndoRecorder::TempoUndoRecorder(TempoSlotSet* set)
    : QObject(set)
    , mSet(set)
    , mStack(new QUndoStack(this))
    , mMirror(set->all())
{
    connect(set, &TempoSlotSet::slotChanged, this, &TempoUndoRecorder::onSlotChanged);
    connect(set, &TempoSlotSet::actionEnded, this, &TempoUndoRecorder::record);
}

TempoUndoRecorder::~TempoUndoRecorder() = default;

TempoUndoRecorder* TempoUndoRecorder::of(const TempoSlotSet* set)
{
    return set ? set->findChild<TempoUndoRecorder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TempoUndoRecorder::onSlotChanged(int index)
{
    if (index < 0 || index >= mMirror.size())
        return;
    if (!mApplying && !mBefore.contains(index))
        mBefore.insert(index, mMirror[index]);
    mMirror[index] = mSet->slot(index);
    if (!mApplying && !mSet->isInAction())
        record(QString(), false);
}

void TempoUndoRecorder::record(const QString& name, bool merge)
{
    QVector<Change> changes;
    for (auto it = mBefore.cbegin(); it != mBefore.cend(); ++it)
        if (it.value() != mMirror[it.key()])
            changes.append({it.key(), it.value(), mMirror[it.key()]});
    mBefore.clear();
    if (changes.isEmpty())
        return;
    // A lone spin box's steps join even without a name.
    const bool countInOnly = changes.size() == 1 && [&] {
        TempoSlot before = changes[0].before;
        before.countIn = changes[0].after.countIn;
        return before == changes[0].after;
    }();
    const QString text = name.isEmpty() ? nameOf(changes) : name;
    mStack->push(new SetChange(this, text, changes, merge || (name.isEmpty() && countInOnly)));
}

void TempoUndoRecorder::apply(const QVector<Change>& changes, bool after)
{
    if (!mSet)
        return;
    mApplying = true;
    {
        const TempoSlotSet::Action step(mSet, QString());
        for (const Change& change : changes)
            mSet->setSlot(change.index, after ? change.after : change.before);
    }
    mApplying = false;
}

QString TempoUndoRecorder::nameOf(const QVector<Change>& changes)
{
    if (changes.size() != 1)
        return tr("Change Slots");
    const TempoSlot& before = changes[0].before;
    const TempoSlot& after = changes[0].after;
    if (after.isEmpty())
        return tr("Delete Slot");
    if (before.map != after.map && before.sourceFile == after.sourceFile && before.name == after.name)
        return tr("Edit Tempo Map");
    if (before.map != after.map)
        return tr("Fill Slot");
    TempoSlot renamed = before;
    renamed.name = after.name;
    if (renamed == after)
        return tr("Rename");
    if (before.countIn != after.countIn && before.loop == after.loop)
        return tr("Change Count-in");
    if (before.loop != after.loop && before.countIn == after.countIn)
        return tr("Change Loop");
    return tr("Change Slot");
}

QAction* TempoUndoRecorder::makeUndoAction(QObject* parent) const
{
    auto* action = new QAction(tr("&Undo"), parent);
    action->setObjectName(QStringLiteral("undoAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    action->setEnabled(mStack->canUndo());
    const auto name = [action](const QString& text) {
        action->setText(text.isEmpty() ? tr("&Undo") : tr("&Undo %1").arg(text));
    };
    name(mStack->undoText());
    connect(mStack, &QUndoStack::canUndoChanged, action, &QAction::setEnabled);
    connect(mStack, &QUndoStack::undoTextChanged, action, name);
    connect(action, &QAction::triggered, mStack, &QUndoStack::undo);
    return action;
}

QAction* TempoUndoRecorder::makeRedoAction(QObject* parent) const
{
    auto* action = new QAction(tr("&Redo"), parent);
    action->setObjectName(QStringLiteral("redoAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    action->setEnabled(mStack->canRedo());
    const auto name = [action](const QString& text) {
        action->setText(text.isEmpty() ? tr("&Redo") : tr("&Redo %1").arg(text));
    };
    name(mStack->redoText());
    connect(mStack, &QUndoStack::canRedoChanged, action, &QAction::setEnabled);
    connect(mStack, &QUndoStack::redoTextChanged, action, name);
    connect(action, &QAction::triggered, mStack, &QUndoStack::redo);
    return action;
}
