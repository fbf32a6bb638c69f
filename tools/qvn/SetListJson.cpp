#include "SetListJson.h"

#include "device/DeviceFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace SetListJson {

namespace {

// "line 3, column 14" of the byte at `offset`.
QString where(const QByteArray& text, int offset)
{
    const QByteArray before = text.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A whole number from low to high, or why not.
QString wholeNumber(const QJsonValue& value, const QString& member, qint64 low, qint64 high, qint64& number)
{
    const double d = value.toDouble();
    if (!value.isDouble() || std::floor(d) != d)
        return QStringLiteral("%1 is not a whole number").arg(member);
    if (d < low || d > high)
        return QStringLiteral("%1 %2 is out of range (%3 to %4)").arg(member).arg(qint64(d)).arg(low).arg(high);
    number = qint64(d);
    return QString();
}

QString readItem(const QJsonValue& value, TempoMapItem& item)
{
    if (!value.isObject())
        return QStringLiteral("is not an object");
    const QJsonObject object = value.toObject();
    struct Field
    {
        const char* name;
        qint64 low, high;
        qint64 value;
    } fields[] = {{"numerator", 1, 15, 0}, {"denominatorExponent", 0, 15, 0}, {"repeats", 0, 255, 0},
                  {"tempo", 0, 0xFFFF, 0}};
    for (Field& field : fields) {
        const QString name = QString::fromLatin1(field.name);
        if (!object.contains(name))
            return QStringLiteral("%1 is missing").arg(name);
        const QString problem = wholeNumber(object.value(name), name, field.low, field.high, field.value);
        if (!problem.isEmpty())
            return problem;
    }
    item = TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(fields[0].value), std::uint8_t(fields[1].value)),
                               std::uint8_t(fields[2].value), std::uint16_t(fields[3].value));
    return QString();
}

QString readSlot(const QJsonValue& value, TempoSlotRecord& row)
{
    if (!value.isObject())
        return QStringLiteral("is not an object");
    const QJsonObject object = value.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!name.isString())
        return name.isUndefined() ? QStringLiteral("name is missing") : QStringLiteral("name is not a string");

    // A version-1 backup shows no count-in or loop: null, as none.
    const QJsonValue countIn = object.value(QStringLiteral("countIn"));
    qint64 count = 0;
    if (!countIn.isNull() && !countIn.isUndefined()) {
        const QString problem = wholeNumber(countIn, QStringLiteral("countIn"), 0, DeviceFacts::kMaxCountIn, count);
        if (!problem.isEmpty())
            return problem;
    }
    const QJsonValue loop = object.value(QStringLiteral("loop"));
    if (!loop.isNull() && !loop.isUndefined() && !loop.isBool())
        return QStringLiteral("loop is not true, false or null");

    const QJsonValue items = object.value(QStringLiteral("items"));
    if (!items.isArray())
        return items.isUndefined() ? QStringLiteral("items is missing") : QStringLiteral("items is not a list");
    TempoMap map;
    const QJsonArray list = items.toArray();
    for (int i = 0; i < list.size(); ++i) {
        TempoMapItem item = 0;
        const QString problem = readItem(list.at(i), item);
        if (!problem.isEmpty())
            return QStringLiteral("item %1: %2").arg(i + 1).arg(problem);
        map.append(item);
    }
    row.items = map;
    // An empty slot is handed over as the page hands an empty row.
    row.name = TempoMapStore::nameField(map.isEmpty() ? QStringLiteral("empty") : name.toString());
    row.countIn = int(count);
    row.loop = loop.toBool(false);
    return QString();
}

} // namespace

QString read(const QByteArray& text, QVector<TempoSlotRecord>& rows)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("It is no JSON: %1 at %2").arg(error.errorString(), where(text, error.offset));
    if (!document.isObject())
        return QStringLiteral("It is no JSON object with \"slots\"");
    const QJsonValue slotValue = document.object().value(QStringLiteral("slots"));
    if (!slotValue.isArray())
        return slotValue.isUndefined() ? QStringLiteral("slots is missing") : QStringLiteral("slots is not a list");
    const QJsonArray list = slotValue.toArray();
    if (list.size() > TempoMapStore::kSlotCount)
        return QStringLiteral("It has %1 slots, more than the device's %2").arg(list.size()).arg(TempoMapStore::kSlotCount);

    QVector<TempoSlotRecord> read(TempoMapStore::kSlotCount);
    for (TempoSlotRecord& row : read)
        row.name = TempoMapStore::nameField(QStringLiteral("empty"));
    for (int i = 0; i < list.size(); ++i) {
        const QString problem = readSlot(list.at(i), read[i]);
        if (!problem.isEmpty())
            return QStringLiteral("slot %1: %2").arg(i + 1).arg(problem);
    }
    rows = read;
    return QString();
}

} // namespace SetListJson
