#include "FileCommands.h"

#include "CommandParser.h"
#include "Console.h"
#include "ExitStatus.h"
#include "SetListJson.h"
#include "SlotSource.h"
#include "TempoMapOutput.h"
#include "TempoMapText.h"

#include "common/FileAccess.h"
#include "device/DeviceFacts.h"
#include "firmware/FirmwareImage.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoMapDuration.h"
#include "tempo/TempoMapExport.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"
#include "transfer/TransferOutManager.h"

#include <QFile>

#include <cstdio>

namespace FileCommands {

namespace {

// Lets a caller report a problem with a file and leave in one return statement. It serves input
// files as well as the output file of pack.
int fileError(const QString& path, const QString& message)
{
    Console::err(path, message);
    return ExitBadInput;
}

// A slot number 1 to 9 as typed; 0 when it is none.
int slotNumber(const QString& text)
{
    bool ok = false;
    const int slot = text.toInt(&ok);
    return ok && slot >= 1 && slot <= TempoSlotSet::kSlotCount ? slot : 0;
}

} // namespace

int convert(const QStringList& arguments)
{
    CommandParser parser(QStringLiteral("convert"), QStringLiteral("SONG.mid [--json]"),
                         QStringLiteral("Prints the tempo map that the utility would put into a slot for a Standard "
                                        "MIDI File:\none run of whole bars per line, with its time signature and "
                                        "its tempo in beats per minute,\nthen the map's bars and playing time, "
                                        "m:ss.s without the count-in (\"16 bars, 0:35.2\").\nWith --json the "
                                        "map also has \"bars\" and \"seconds\" (to the millisecond; null when "
                                        "a run\nhas tempo 0)."));
    parser.addJsonOption();
    if (!parser.parse(arguments, 1, QStringLiteral("MIDI file")))
        return parser.exitStatus();

    const QString path = parser.file();
    const QString problem = SlotSource::accessProblem(path);
    if (!problem.isEmpty())
        return fileError(path, problem);
    SlotSource::Content content;
    QString reason;
    const SlotSource::Result result = SlotSource::fromMidiFile(path, content, reason);
    if (result != SlotSource::Result::Loaded)
        return fileError(path, SlotSource::message(result, reason));

    TempoMapOutput::writeWarnings(path, content.report);
    if (parser.json()) {
        StoredSlot named;
        named.name = content.name;
        TempoMapOutput::writeJson(path, named.nameText(), content.items, content.report);
    } else {
        TempoMapOutput::writeLines(content.items);
    }
    return ExitSuccess;
}

int show(const QStringList& arguments)
{
    CommandParser parser(QStringLiteral("show"), QStringLiteral("BACKUP.qvn [--json]"),
                         QStringLiteral("Prints the version and the nine slots of a backup file: name, count-in, "
                                        "loop and runs,\neach map ending with its bars and playing time (\"16 "
                                        "bars, 0:35.2\"); with --json each slot\nhas \"bars\" and \"seconds\" "
                                        "(null when a run has tempo 0). A version-1 file carries no\ncount-in or "
                                        "loop."));
    parser.addJsonOption();
    if (!parser.parse(arguments, 1, QStringLiteral("backup file")))
        return parser.exitStatus();

    const QString path = parser.file();
    TempoMapStore store;
    // Covers both an unreadable path and a file that is not a backup; the store is used only after
    // this has returned an empty text.
    const QString problem = SlotSource::loadBackup(path, store);
    if (!problem.isEmpty())
        return fileError(path, problem);

    // The version goes to the printers with the slots, since a version-1 file has no count-in or
    // loop to show.
    const QVector<StoredSlot> stored = store.storedSlots();
    if (parser.json()) {
        Console::out(TempoMapText::slotsJson(store.version(), stored));
    } else {
        for (const QString& line : TempoMapText::slotLines(store.version(), stored))
            Console::out(line);
    }
    return ExitSuccess;
}

// Writes the set as a backup file and tells what it holds; refused (nothing
// written) when it does not fit the device.
int writeSet(const TempoSlotSet& set, const QString& output)
{
    const QString tooLarge = SlotSource::capacityProblem(set);
    if (!tooLarge.isEmpty()) {
        Console::err(tooLarge);
        return ExitBadInput;
    }
    const qint64 bytes = set.totalBytes();

    const QString notWritten = SlotSource::saveBackup(set, output);
    if (!notWritten.isEmpty())
        return fileError(output, notWritten);
    Console::err(output, QStringLiteral("%1 of 9 slots, %2 of %3 bytes of tempo-map space (%4 %)")
                             .arg(set.filledCount())
                             .arg(bytes)
                             .arg(DeviceFacts::kTempoMapCapacity)
                             .arg(bytes * 100 / DeviceFacts::kTempoMapCapacity));
    return ExitSuccess;
}

// The set list of `path` ("-": standard input) as rows.
int packSetList(const QString& path, const QString& output)
{
    const QString shown = path == QLatin1String("-") ? QStringLiteral("standard input") : path;
    QFile file;
    QString problem;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : FileAccess::openForReading(file, path, &problem);
    if (!opened)
        return fileError(shown, problem.isEmpty() ? file.errorString() : problem);
    const QByteArray text = file.readAll();
    QVector<TempoSlotRecord> records;
    const QString refused = SetListJson::read(text, records);
    if (!refused.isEmpty())
        return fileError(shown, refused);
    TempoSlotSet set;
    for (int i = 0; i < records.size(); ++i) {
        TempoSlot slot;
        slot.map = records[i].items;
        slot.name = records[i].name;
        slot.countIn = records[i].countIn;
        slot.loop = records[i].loop;
        set.setSlot(i, slot);
    }
    return writeSet(set, output);
}

int pack(const QStringList& arguments)
{
    CommandParser parser(QStringLiteral("pack"),
                         QStringLiteral("-o OUT.qvn SLOT=FILE [SLOT=FILE ...] [--count-in SLOT=K] [--loop SLOT]\n"
                                        "   or: qvn pack -o OUT.qvn --json SET.json"),
                         QStringLiteral(
                             "Builds a backup file, as \"Save File\" does for rows loaded with the same files.\n"
                             "SLOT is 1 to 9. A MIDI file gives its tempo map, named after the file up to its "
                             "first dot\n(16 bytes at most); a backup file (.qvn) gives its first non-empty slot "
                             "with its name.\nSlots not given are empty. The set must fit the device's %1 bytes.\n"
                             "With --json the slots come from a set list in the JSON that 'qvn show --json' "
                             "writes\n(of each slot its name, countIn, loop and items, in order; - reads standard "
                             "input).")
                             .arg(DeviceFacts::kTempoMapCapacity));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                        QStringLiteral("The backup file to write."), QStringLiteral("OUT.qvn")));
    parser.addOption(QCommandLineOption(QStringLiteral("count-in"),
                                        QStringLiteral("The count-in of slot SLOT, 0 to 8 (repeatable)."),
                                        QStringLiteral("SLOT=K")));
    parser.addOption(QCommandLineOption(QStringLiteral("loop"), QStringLiteral("Slot SLOT loops (repeatable)."),
                                        QStringLiteral("SLOT")));
    parser.addOption(QCommandLineOption(QStringLiteral("json"),
                                        QStringLiteral("The slots from a set list in JSON; - reads standard input."),
                                        QStringLiteral("SET.json")));
    if (!parser.parse(arguments, CommandParser::kAnyFiles))
        return parser.exitStatus();
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return parser.usageError(QStringLiteral("give the backup file to write with -o OUT.qvn"));
    if (parser.isSet(QStringLiteral("json"))) {
        if (!parser.positional().isEmpty() || parser.isSet(QStringLiteral("count-in"))
            || parser.isSet(QStringLiteral("loop")))
            return parser.usageError(QStringLiteral("--json takes the whole set: no SLOT=FILE, --count-in or --loop"));
        return packSetList(parser.value(QStringLiteral("json")), output);
    }
    if (parser.positional().isEmpty())
        return parser.usageError(QStringLiteral("give at least one SLOT=FILE"));

    // Slots not given stay as fresh rows are: empty.
    TempoSlotSet set;
    QVector<bool> filled(TempoSlotSet::kSlotCount, false);
    for (const QString& argument : parser.positional()) {
        const int equals = argument.indexOf(QLatin1Char('='));
        const int slot = equals > 0 ? slotNumber(argument.left(equals)) : 0;
        const QString path = argument.mid(equals + 1);
        if (slot == 0 || path.isEmpty())
            return parser.usageError(QStringLiteral("'%1' is not SLOT=FILE with SLOT 1 to 9").arg(argument));
        if (filled[slot - 1])
            return parser.usageError(QStringLiteral("slot %1 is given twice").arg(slot));
        const QString problem = SlotSource::accessProblem(path);
        if (!problem.isEmpty())
            return fileError(path, problem);
        SlotSource::Content content;
        QString reason;
        const SlotSource::Result result = SlotSource::fromFile(path, content, reason);
        if (result != SlotSource::Result::Loaded)
            return fileError(path, SlotSource::message(result, reason));
        TempoMapOutput::writeWarnings(path, content.report);
        TempoSlot given = set.slot(slot - 1);
        given.map = content.items;
        given.name = content.name;
        set.setSlot(slot - 1, given);
        filled[slot - 1] = true;
    }

    QVector<bool> counted(TempoSlotSet::kSlotCount, false);
    for (const QString& value : parser.values(QStringLiteral("count-in"))) {
        const int equals = value.indexOf(QLatin1Char('='));
        const int slot = equals > 0 ? slotNumber(value.left(equals)) : 0;
        bool ok = false;
        const int countIn = value.mid(equals + 1).toInt(&ok);
        if (slot == 0 || !ok || countIn < 0 || countIn > DeviceFacts::kMaxCountIn)
            return parser.usageError(
                QStringLiteral("--count-in '%1' is not SLOT=K with SLOT 1 to 9 and K 0 to 8").arg(value));
        if (counted[slot - 1])
            return parser.usageError(QStringLiteral("the count-in of slot %1 is given twice").arg(slot));
        counted[slot - 1] = true;
        set.setCountIn(slot - 1, countIn);
    }
    for (const QString& value : parser.values(QStringLiteral("loop"))) {
        const int slot = slotNumber(value);
        if (slot == 0)
            return parser.usageError(QStringLiteral("--loop '%1' is not a slot 1 to 9").arg(value));
        set.setLoop(slot - 1, true);
    }

    return writeSet(set, output);
}

int exportMidi(const QStringList& arguments)
{
    CommandParser parser(
        QStringLiteral("export"), QStringLiteral("SOURCE -o OUT.mid [--slot N] [--click]"),
        QStringLiteral("Writes a tempo map as a Standard MIDI File whose 'qvn convert' gives the same runs:\n"
                       "a time signature and a tempo event where each run begins, the end of track at the\n"
                       "end of the last bar, the slot's name as the track's name. SOURCE is a MIDI file\n"
                       "(its tempo map) or a backup file (.qvn: slot N, by default its first non-empty\n"
                       "slot). A map with a run at tempo 0 is refused."));
    parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                        QStringLiteral("The MIDI file to write."), QStringLiteral("OUT.mid")));
    parser.addOption(QCommandLineOption(QStringLiteral("slot"),
                                        QStringLiteral("The slot of a backup file to write, 1 to 9."),
                                        QStringLiteral("N")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("click"),
        QStringLiteral("Add a click track: each beat on the percussion channel, each bar's first accented.")));
    if (!parser.parse(arguments, 1, QStringLiteral("MIDI or backup file")))
        return parser.exitStatus();
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return parser.usageError(QStringLiteral("give the MIDI file to write with -o OUT.mid"));
    int slot = 0;
    if (parser.isSet(QStringLiteral("slot"))) {
        slot = slotNumber(parser.value(QStringLiteral("slot")));
        if (slot == 0)
            return parser.usageError(
                QStringLiteral("--slot '%1' is not a slot 1 to 9").arg(parser.value(QStringLiteral("slot"))));
    }

    const QString path = parser.file();
    const QString problem = SlotSource::accessProblem(path);
    if (!problem.isEmpty())
        return fileError(path, problem);
    SlotSource::Content content;
    if (slot == 0) {
        QString reason;
        const SlotSource::Result result = SlotSource::fromFile(path, content, reason);
        if (result != SlotSource::Result::Loaded)
            return fileError(path, SlotSource::message(result, reason));
    } else {
        if (probeMidiFile(path))
            return parser.usageError(QStringLiteral("--slot picks a slot of a backup file; a MIDI file has one map"));
        TempoMapStore store;
        const QString notLoaded = SlotSource::loadBackup(path, store);
        if (!notLoaded.isEmpty())
            return fileError(path, notLoaded);
        const StoredSlot stored = store.storedSlots().value(slot - 1);
        if (stored.items.isEmpty())
            return fileError(path, QStringLiteral("Slot %1 holds no tempo map").arg(slot));
        content.items = stored.items;
        content.name = TempoMapStore::nameField(stored.nameText());
    }
    TempoMapOutput::writeWarnings(path, content.report);

    const QString refused = TempoMapExport::problem(content.items);
    if (!refused.isEmpty())
        return fileError(path, refused);
    const bool click = parser.isSet(QStringLiteral("click"));
    QString reason;
    if (!TempoMapExport::save(content.items, content.name, click, output, &reason))
        return fileError(output, QStringLiteral("The MIDI file cannot be written: %1").arg(reason));
    const TempoMapDuration duration(content.items);
    Console::err(output, QStringLiteral("%1 %2 in %3 %4%5")
                             .arg(duration.bars())
                             .arg(duration.bars() == 1 ? QStringLiteral("bar") : QStringLiteral("bars"))
                             .arg(duration.runs())
                             .arg(duration.runs() == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                             .arg(click ? QStringLiteral(", with a click track") : QString()));
    return ExitSuccess;
}

int checkFirmware(const QStringList& arguments)
{
    CommandParser parser(QStringLiteral("check-firmware"), QStringLiteral("IMAGE.bin"),
                         QStringLiteral("Checks a firmware image as the utility does before an update: the suffix "
                                        "\".bin\",\nthe signature, the length and the checksum. Exit status 0 when "
                                        "the utility would accept it,\n1 with the reason when not."));
    if (!parser.parse(arguments, 1, QStringLiteral("firmware image")))
        return parser.exitStatus();

    const QString path = parser.file();
    // The report carries the verdict along with the size and the computed checksum, so the file is
    // not read again for the output below.
    const FirmwareImage::Report report = FirmwareImage::inspect(path);
    // Any verdict but Accepted ends in ExitFailed, not ExitBadInput, so that a script can tell a
    // refused image from a wrong command line.
    if (report.verdict != FirmwareImage::Verdict::Accepted) {
        Console::err(path, FirmwareImage::describe(report));
        return ExitFailed;
    }
    // The checksum is padded to eight hex digits: 0x1A2B is printed as 0x00001A2B.
    Console::out(QStringLiteral("%1: %2 (%3 bytes, checksum %4)")
                     .arg(path, FirmwareImage::describe(report))
                     .arg(report.size)
                     .arg(QString::asprintf("0x%08X", unsigned(report.computed))));
    return ExitSuccess;
}

} // namespace FileCommands
