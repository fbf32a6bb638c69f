/*
 * Builds the tool's strings for single runs, whole maps and the stored slots of a backup. The
 * wording of a run comes from TempoMapOutput, so a run reads the same here as in its direct
 * output. The slot functions add names, flags and totals around those runs, taking the totals from
 * TempoMapDuration. Names are escaped by printable() for the line form, and handed to Json::string
 * for the JSON form.
 */
#include "TempoMapText.h"

#include "Json.h"
#include "TempoMapOutput.h"

#include "tempo/TempoMapDuration.h"

namespace TempoMapText {

namespace {

QString counted(int count, const char* one, const char* many)
{
    // Only 1 takes the singular, so a count of 0 reads "0 runs".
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
        // The escape character U+001B becomes the four characters \x1B, and U+009B becomes \x9B.
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0))
            text += QString::asprintf("\\x%02X", unsigned(unit));
        else if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            text += QLatin1Char('\\') + c;
        else
            text += c;
    }
    return text;
}

} // namespace

QString run(TempoMapItem item)
{
    QByteArray line;
    TempoMapOutput::appendRun(line, item);
    // Latin-1 is enough because appendRun writes nothing but ASCII.
    return QString::fromLatin1(line);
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
    QByteArray object;
    TempoMapOutput::appendRunJson(object, item);
    return QString::fromLatin1(object);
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
        // Slots count from 1 for the reader, so index 0 prints as slot 1. The name is filled in
        // last, so a "%1" inside it stays as it is.
        QString line = QStringLiteral("slot %1 \"%2\"").arg(i + 1).arg(printable(slot.nameText()));
        if (slot.hasFlags)
            line += QStringLiteral(" count-in %1 loop %2").arg(slot.countIn).arg(slot.loop ? "on" : "off");
        if (slot.items.isEmpty())
            line += QStringLiteral(" (no tempo map)");
        else
            line += QStringLiteral(" (%1, %2)")
                        .arg(counted(slot.items.size(), "run", "runs"),
                             counted(int(TempoMapDuration(slot.items).bars()), "bar", "bars"));
        lines << line;
        for (const QString& runLine : runs(slot.items))
            lines << QStringLiteral("  ") + runLine;
        // An empty slot has already said "(no tempo map)" and gets no total.
        if (!slot.items.isEmpty())
            lines << QStringLiteral("  ") + TempoMapOutput::endLine(slot.items);
    }
    return lines;
}

QString slotsJson(int version, const QVector<StoredSlot>& stored)
{
    QStringList slotObjects;
    for (int i = 0; i < stored.size(); ++i) {
        const StoredSlot& slot = stored[i];
        // Empty slots get an object too, so the place in the array always matches the slot number:
        // index 2 is slot 3.
        const TempoMapDuration duration(slot.items);
        slotObjects << Json::object({
            {QStringLiteral("slot"), Json::number(i + 1)},
            {QStringLiteral("name"), Json::string(slot.nameText())},
            {QStringLiteral("countIn"), slot.hasFlags ? Json::number(slot.countIn) : Json::null()},
            {QStringLiteral("loop"), slot.hasFlags ? Json::boolean(slot.loop) : Json::null()},
            {QStringLiteral("bars"), Json::number(duration.bars())},
            {QStringLiteral("seconds"), TempoMapOutput::secondsJson(duration.seconds())},
            {QStringLiteral("items"), runsJson(slot.items)},
        });
    }
    return Json::object({
        {QStringLiteral("version"), Json::number(version)},
        {QStringLiteral("slots"), Json::array(slotObjects)},
    });
}

} // namespace TempoMapText
