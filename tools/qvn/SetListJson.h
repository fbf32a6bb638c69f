#pragma once

#include "tempo/TempoMapStore.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// A set list as text: the JSON that 'qvn show --json' writes, read back into
// the nine rows of a backup. Of each slot only its name, countIn, loop and
// items count (an item's numerator, denominatorExponent, repeats and tempo);
// other members are ignored. The slots fill the rows in their order; the rows
// after them stay empty.
namespace SetListJson {

// Fills `rows` (nine of them) from `text`; why not, naming the slot and the
// member, when it cannot (rows then as they were).
QString read(const QByteArray& text, QVector<TempoSlotRecord>& rows);

} // namespace SetListJson
