#include "tempo/TempoSlotSet.h"

#include "tempo/TempoMapStore.h"

#include <QFileInfo>

StoredName StoredName::of(const QString& name)
{
    TempoSlot slot;
    slot.name = TempoMapStore::nameField(name);
    StoredName stored;
    stored.text = slot.nameText();
    stored.cut = name.toLatin1().size() > TempoMapStore::kNameSize;
    // What the field keeps of the name, read back, against what was given.
    const QByteArray kept = name.toLatin1().left(TempoMapStore::kNameSize);
    stored.replaced = QString::fromLatin1(kept) != name.left(kept.size());
    return stored;
}

QByteArray TempoSlot::emptyName()
{
    return TempoMapStore::nameField(QStringLiteral("empty"));
}

QString TempoSlot::nameText() const
{
    const int end = name.indexOf('\0');
    return QString::fromLatin1(name.constData(), end < 0 ? name.size() : end);
}

QString TempoSlot::title() const
{
    if (!sourceFile.isEmpty()) {
        const QString base = QFileInfo(sourceFile).baseName();
        if (TempoMapStore::nameField(base) == name)
            return base;
    }
    return nameText();
}

bool TempoSlot::holdsSameAs(const TempoSlot& other) const
{
    return map == other.map && name == other.name && countIn == other.countIn && loop == other.loop;
}

bool TempoSlot::operator==(const TempoSlot& other) const
{
    return holdsSameAs(other) && sourceFile == other.sourceFile;
}

TempoSlotSet::TempoSlotSet(QObject* parent)
    : QObject(parent)
    , mSlots(kSlotCount)
    , mKept(mSlots)
{
}

TempoSlotSet::~TempoSlotSet() = default;

const TempoSlot& TempoSlotSet::slot(int index) const
{
    static const TempoSlot none;
    return isSlot(index) ? mSlots[index] : none;
}

TempoSlot TempoSlotSet::normalised(TempoSlot slot)
{
    slot.name = slot.name.left(TempoMapStore::kNameSize).leftJustified(TempoMapStore::kNameSize, '\0');
    if (slot.map.isEmpty()) {
        slot.name = TempoSlot::emptyName();
        slot.sourceFile.clear();
    }
    slot.countIn = qBound(0, slot.countIn, DeviceFacts::kMaxCountIn);
    return slot;
}

void TempoSlotSet::setSlot(int index, const TempoSlot& slot)
{
    if (!isSlot(index))
        return;
    const TempoSlot kept = normalised(slot);
    if (kept == mSlots[index])
        return;
    mSlots[index] = kept;
    emit slotChanged(index);
}

void TempoSlotSet::fill(int index, const TempoMap& map, const QString& name, const QString& sourceFile)
{
    TempoSlot filled = slot(index);
    filled.map = map;
    filled.name = TempoMapStore::nameField(name);
    filled.sourceFile = sourceFile;
    setSlot(index, filled);
}

void TempoSlotSet::setMap(int index, const TempoMap& map)
{
    TempoSlot changed = slot(index);
    changed.map = map;
    setSlot(index, changed);
}

void TempoSlotSet::setName(int index, const QString& name)
{
    TempoSlot changed = slot(index);
    changed.name = TempoMapStore::nameField(name);
    setSlot(index, changed);
}

void TempoSlotSet::setCountIn(int index, int bars)
{
    TempoSlot changed = slot(index);
    changed.countIn = bars;
    setSlot(index, changed);
}

void TempoSlotSet::setLoop(int index, bool loop)
{
    TempoSlot changed = slot(index);
    changed.loop = loop;
    setSlot(index, changed);
}

void TempoSlotSet::clearSlot(int index)
{
    setMap(index, TempoMap());
}

void TempoSlotSet::clearAll()
{
    replaceAll(QVector<TempoSlot>(kSlotCount));
}

void TempoSlotSet::replaceAll(const QVector<TempoSlot>& nine)
{
    if (nine.size() != kSlotCount)
        return;
    const Action whole(this, QString());
    for (int i = 0; i < kSlotCount; ++i)
        setSlot(i, nine[i]);
}

void TempoSlotSet::move(int from, int to)
{
    if (!isSlot(from) || !isSlot(to) || from == to)
        return;
    QVector<TempoSlot> moved = mSlots;
    moved.move(from, to);
    replaceAll(moved);
}

TempoSlotSet::Action::Action(TempoSlotSet* set, const QString& name, Merging merging)
    : mSet(set)
{
    if (!set)
        return;
    if (set->mActionDepth++ == 0) {
        set->mActionName.clear();
        set->mActionMerges = false;
    }
    if (set->mActionName.isEmpty() && !name.isEmpty()) {
        set->mActionName = name;
        set->mActionMerges = merging == Merge;
    }
}

TempoSlotSet::Action::~Action()
{
    if (!mSet || --mSet->mActionDepth > 0)
        return;
    const QString name = mSet->mActionName;
    mSet->mActionName.clear();
    emit mSet->actionEnded(name, mSet->mActionMerges);
}

qint64 TempoSlotSet::totalBytes() const
{
    qint64 bytes = 0;
    for (const TempoSlot& slot : mSlots)
        bytes += slot.bytes();
    return bytes;
}

int TempoSlotSet::filledCount() const
{
    int filled = 0;
    for (const TempoSlot& slot : mSlots)
        filled += slot.isEmpty() ? 0 : 1;
    return filled;
}

QVector<TempoSlotRecord> TempoSlotSet::records() const
{
    QVector<TempoSlotRecord> records;
    records.reserve(kSlotCount);
    for (const TempoSlot& slot : mSlots) {
        TempoSlotRecord record;
        record.items = slot.map;
        record.name = slot.name;
        record.loop = slot.loop;
        record.countIn = slot.countIn;
        records.append(record);
    }
    return records;
}

void TempoSlotSet::writeTo(TempoMapStore& store) const
{
    store.buildFromSlots(records());
}

QVector<TempoSlot> TempoSlotSet::slotsOf(const TempoMapStore& store, const QVector<TempoSlot>& base)
{
    const QVector<StoredSlot> stored = store.storedSlots();
    if (stored.size() != kSlotCount)
        return {};
    QVector<TempoSlot> nine(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i) {
        const StoredSlot& from = stored[i];
        TempoSlot& slot = nine[i];
        slot.map = from.items;
        // Only what comes before the first NUL is the name.
        slot.name = TempoMapStore::nameField(from.nameText());
        if (from.hasFlags) {
            slot.loop = from.loop;
            slot.countIn = from.countIn;
        } else if (i < base.size()) {
            slot.loop = base[i].loop;
            slot.countIn = base[i].countIn;
        }
        slot = normalised(slot);
    }
    return nine;
}

bool TempoSlotSet::readFrom(const TempoMapStore& store)
{
    const QVector<TempoSlot> nine = slotsOf(store, mSlots);
    if (nine.isEmpty())
        return false;
    replaceAll(nine);
    return true;
}

bool TempoSlotSet::holdsSameAs(const QVector<TempoSlot>& nine) const
{
    if (nine.size() != kSlotCount)
        return false;
    for (int i = 0; i < kSlotCount; ++i)
        if (!mSlots[i].holdsSameAs(normalised(nine[i])))
            return false;
    return true;
}

void TempoSlotSet::markKept()
{
    mKept = mSlots;
}

void TempoSlotSet::markKept(const QVector<TempoSlot>& nine)
{
    if (nine.size() != kSlotCount)
        return;
    mKept.clear();
    for (const TempoSlot& slot : nine)
        mKept.append(normalised(slot));
}

bool TempoSlotSet::hasUnsavedChanges() const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (isUnsaved(i))
            return true;
    return false;
}

bool TempoSlotSet::isUnsaved(int index) const
{
    return isSlot(index) && !mSlots[index].holdsSameAs(mKept[index]);
}
