#pragma once

#include "common/TempoMapItem.h"
#include "device/DeviceFacts.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class TempoMapStore;
struct TempoSlotRecord;

// What the device keeps of a name given to a slot: its 16-byte Latin-1
// field read back, and whether the name was cut to fit or had characters
// outside Latin-1, which the field holds as '?'.
struct StoredName
{
    QString text;
    bool cut = false;
    bool replaced = false;

    static StoredName of(const QString& name);
};

// One of the device's slots as the utility holds it.
struct TempoSlot
{
    TempoMap map;
    // The 16-byte Latin-1 field as the device and a backup keep it
    // (TempoMapStore::nameField); an empty slot is named "empty".
    QByteArray name = emptyName();
    int countIn = 0; // bars, 0 to DeviceFacts::kMaxCountIn
    bool loop = false;
    // The MIDI file the map was made from; empty for a map from the device
    // or a backup. Not part of an image.
    QString sourceFile;

    bool isEmpty() const { return map.isEmpty(); }
    qint64 bytes() const { return qint64(map.size()) * TempoMapItems::kItemBytes; }
    // The stored name up to its first NUL.
    QString nameText() const;
    // What the slot is called where there is room: the source file's base
    // name whole while the stored name is its first 16 bytes, else the
    // stored name.
    QString title() const;
    // The same map, name, count-in and loop: what an image keeps.
    bool holdsSameAs(const TempoSlot& other) const;
    bool operator==(const TempoSlot& other) const;
    bool operator!=(const TempoSlot& other) const { return !(*this == other); }

    static QByteArray emptyName();
};

// The nine slots of a set, the one model behind the tempo page's rows, its
// slot views and qvn's commands, and the copy of them last synced to the
// device, read from it, loaded or saved ("kept"): whatever differs from
// that copy is work that would be lost. Every change goes through here and
// is announced per slot; the rows, the views, the page and its undo follow
// the signal.
class TempoSlotSet : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSlotCount = DeviceFacts::kSlotCount;

    // What the user does as one step, named as the Edit menu says it
    // ("Rename", "Move Slot"): every change made while the scope lives is
    // undone as one. Scopes nest; the outermost that gives a name names the
    // step. A change outside any scope is a step of its own, named after
    // what it changed. With Merge, a step that follows one of the same name
    // on the same slot joins it: typing into a spin box is one step.
    class Action
    {
    public:
        enum Merging { Separate, Merge };
        Action(TempoSlotSet* set, const QString& name, Merging merging = Separate);
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

    private:
        QPointer<TempoSlotSet> mSet;
    };
    bool isInAction() const { return mActionDepth > 0; }

    explicit TempoSlotSet(QObject* parent = nullptr);
    ~TempoSlotSet() override;

    // Slot `index`, 0 to 8; an index outside reads an empty slot.
    const TempoSlot& slot(int index) const;
    const QVector<TempoSlot>& all() const { return mSlots; }

    // Each change emits slotChanged for every slot it changed, and nothing
    // when a slot already holds what it is given; an index outside 0 to 8
    // changes nothing. A slot is kept as the device would keep it: an empty
    // map is named "empty" and has no source file, a count-in lies in 0-8.
    void setSlot(int index, const TempoSlot& slot);
    // The map with its name and source file; count-in and loop stay.
    void fill(int index, const TempoMap& map, const QString& name, const QString& sourceFile = QString());
    void setMap(int index, const TempoMap& map);
    // The name as it will be stored: Latin-1, cut to 16 bytes.
    void setName(int index, const QString& name);
    void setCountIn(int index, int bars);
    void setLoop(int index, bool loop);
    // Empties the map; count-in and loop stay.
    void clearSlot(int index);
    // Nine empty slots without count-in or loop.
    void clearAll();
    // All nine at once; fewer or more than nine changes nothing.
    void replaceAll(const QVector<TempoSlot>& nine);
    // The slot at `from` goes to `to`, those between shift by one towards
    // `from`, as in a set list; count-in and loop go with their slot.
    void move(int from, int to);

    qint64 totalBytes() const;
    int filledCount() const;

    // The set as an image takes it, slot 1 first; into a store built anew.
    QVector<TempoSlotRecord> records() const;
    void writeTo(TempoMapStore& store) const;
    // The nine slots that `store` gives; a version-1 image carries no
    // count-in or loop, and its slots keep those of `base`. Empty when the
    // store holds no image.
    static QVector<TempoSlot> slotsOf(const TempoMapStore& store, const QVector<TempoSlot>& base);
    // Replaces the nine slots with the store's; false, changing nothing,
    // when it holds no image.
    bool readFrom(const TempoMapStore& store);
    // Whether the set holds what an image of `nine` would keep.
    bool holdsSameAs(const QVector<TempoSlot>& nine) const;

    // The slots as they are now become the kept copy: after a download, a
    // load, a save or Clear All; a Sync keeps what it sent.
    void markKept();
    void markKept(const QVector<TempoSlot>& nine);
    const QVector<TempoSlot>& kept() const { return mKept; }
    bool hasUnsavedChanges() const;
    bool isUnsaved(int index) const;

signals:
    void slotChanged(int index);
    // The outermost Action ended: what changed since it began is one step.
    void actionEnded(const QString& name, bool merge);

private:
    static TempoSlot normalised(TempoSlot slot);
    bool isSlot(int index) const { return index >= 0 && index < kSlotCount; }

    QVector<TempoSlot> mSlots;
    QVector<TempoSlot> mKept;
    int mActionDepth = 0;
    QString mActionName;
    bool mActionMerges = false;
};
