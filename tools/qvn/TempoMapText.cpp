#include "TempoMapText.h"

#include "Json.h"

namespace TempoMapText {

namespace {

QString bpm(std::uint16_t hundredths)
{
    return QString::asprintf("%u.%02u", unsigned(hundredths / 100), unsigned(hundredths % 100));
}

QString hexBytes(TempoMapItem item)
{
    std::uint8_t bytes[TempoMapItems::kItemBytes];
    TempoMapItems::toBytes(item, bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

QString counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// A name as it can go to a terminal: control characters (C0, DEL, C1) as
// \xHH, a backslash and a quote escaped, so that a name from a file cannot
// steer the terminal and reads back unambiguously.
QString printable(const QString& name)
{
    QString text;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0))
            text += QString::asprintf("\\x%02X", unsigned(unit));
        else if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            text += QLatin1Char('\\') + c;
        else
            text += c;
    }
    return text;
}

int barsOf(const TempoMap& map)
{
    int bars = 0;
    for (TempoMapItem item : map)
        bars += TempoMapItems::repeats(item);
    return bars;
}

} // namespace

QString run(TempoMapItem item)
{
    return QStringLiteral("%1 %2/%3 %4 BPM")
        .arg(counted(TempoMapItems::repeats(item), "bar", "bars"))
        .arg(TempoMapItems::numerator(item))
        .arg(1 << TempoMapItems::denominatorExponent(item))
        .arg(bpm(TempoMapItems::tempo(item)));
}

QStringList runs(const TempoMap& map)
{
    QStringList lines;
    for (TempoMapItem item : map)
        lines << run(item);
    return lines;
}

QString runJson(TempoMapItem item)
{
    return Json::object({
        {QStringLiteral("numerator"), Json::number(TempoMapItems::numerator(item))},
        {QStringLiteral("denominatorExponent"), Json::number(TempoMapItems::denominatorExponent(item))},
        {QStringLiteral("repeats"), Json::number(TempoMapItems::repeats(item))},
        {QStringLiteral("tempo"), Json::number(TempoMapItems::tempo(item))},
        {QStringLiteral("bytes"), Json::string(hexBytes(item))},
    });
}

QString runsJson(const TempoMap& map)
{
    QStringList items;
    for (TempoMapItem item : map)
        items << runJson(item);
    return Json::array(items);
}

QStringList slotLines(int version, const QVector<StoredSlot>& stored)
{
    QStringList lines;
    lines << QStringLiteral("version %1").arg(version);
    for (int i = 0; i < stored.size(); ++i) {
        const StoredSlot& slot = stored[i];
        QString line = QStringLiteral("slot %1 \"%2\"").arg(i + 1).arg(printable(slot.nameText()));
        if (slot.hasFlags)
            line += QStringLiteral(" count-in %1 loop %2").arg(slot.countIn).arg(slot.loop ? "on" : "off");
        if (slot.items.isEmpty())
            line += QStringLiteral(" (no tempo map)");
        else
            line += QStringLiteral(" (%1, %2)")
                        .arg(counted(slot.items.size(), "run", "runs"), counted(barsOf(slot.items), "bar", "bars"));
        lines << line;
        for (const QString& runLine : runs(slot.items))
            lines << QStringLiteral("  ") + runLine;
    }
    return lines;
}

QString slotsJson(int version, const QVector<StoredSlot>& stored)
{
    QStringList slotObjects;
    for (int i = 0; i < stored.size(); ++i) {
        const StoredSlot& slot = stored[i];
        slotObjects << Json::object({
            {QStringLiteral("slot"), Json::number(i + 1)},
            {QStringLiteral("name"), Json::string(slot.nameText())},
            {QStringLiteral("countIn"), slot.hasFlags ? Json::number(slot.countIn) : Json::null()},
            {QStringLiteral("loop"), slot.hasFlags ? Json::boolean(slot.loop) : Json::null()},
            {QStringLiteral("items"), runsJson(slot.items)},
        });
    }
    return Json::object({
        {QStringLiteral("version"), Json::number(version)},
        {QStringLiteral("slots"), Json::array(slotObjects)},
    });
}

} // namespace TempoMapText
