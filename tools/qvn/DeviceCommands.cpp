#include "DeviceCommands.h"

#include "CommandParser.h"
#include "Console.h"
#include "ExitStatus.h"
#include "Json.h"
#include "PortList.h"
#include "SessionDriver.h"
#include "SlotSource.h"
#include "StderrDialogs.h"
#include "TempoMapText.h"

#include "common/Dialogs.h"
#include "device/DeviceFacts.h"
#include "firmware/FirmwareImage.h"
#include "tempo/TempoMapStore.h"
#include "tempo/TempoSlotSet.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

namespace DeviceCommands {

namespace {

// The declaration and the lookups share these names, because the parser finds an option only by
// the same spelling.
const QString kTimeout = QStringLiteral("timeout");
const QString kYes = QStringLiteral("yes");
constexpr int kDefaultTimeoutSeconds = 10;

// The default is given to the option itself, so value() yields "10" when --timeout is absent and
// timeoutMsOf() needs no special case.
QCommandLineOption timeoutOption()
{
    return QCommandLineOption(
        kTimeout, QStringLiteral("Wait for the device at most SECONDS (default %1).").arg(kDefaultTimeoutSeconds),
        QStringLiteral("SECONDS"), QString::number(kDefaultTimeoutSeconds));
}

const QString kDevice = QStringLiteral("device");

QCommandLineOption deviceOption()
{
    return QCommandLineOption(kDevice,
                              QStringLiteral("With several devices attached, use device N (as qvn ports lists them)."),
                              QStringLiteral("N"));
}

// `what` completes the help sentence "Confirm ...". The option takes no value; its presence is the
// confirmation.
QCommandLineOption yesOption(const QString& what)
{
    return QCommandLineOption(kYes, QStringLiteral("Confirm %1.").arg(what));
}

// The parser's --timeout in milliseconds; 0 when it is not a positive number.
int timeoutMsOf(const CommandParser& parser)
{
    bool ok = false;
    const double seconds = parser.value(kTimeout).toDouble(&ok);
    // The limit of one day keeps the product within int: 24 * 3600 * 1000 is 86400000. "2.5" gives
    // 2500; "abc", "-1" and "nan" give 0, and so does "0.0005", whose half millisecond is cut off.
    // DeviceCommand::parse() takes 0 as a usage error.
    return ok && seconds > 0 && seconds <= 24 * 3600 ? int(seconds * 1000) : 0;
}

QString modeName(SessionDriver::Mode mode)
{
    return mode == SessionDriver::Mode::Boot ? QStringLiteral("boot") : QStringLiteral("normal");
}

bool oldFirmware(const SessionDriver& session)
{
    // The window's rule: a loader in boot mode is never too old.
    return session.mode() == SessionDriver::Mode::Normal && DeviceFacts::isFirmwareTooOld(session.firmwareVersion());
}

// The tempo maps the device sent, as a store; false when they cannot be read.
bool loadReceived(const SessionDriver& session, TempoMapStore& store)
{
    const TempoMapImage image = session.tempoMaps();
    if (image && store.loadFromReceived(image->data(), image->size()))
        return true;
    Console::err(QStringLiteral("The tempo maps the Quavrint Sync sent cannot be read"));
    return false;
}

bool refuseBootMode(const SessionDriver& session, const QString& what)
{
    if (session.mode() != SessionDriver::Mode::Boot)
        return false;
    Console::err(QStringLiteral("The Quavrint Sync is in boot mode (firmware loader): %1").arg(what));
    return true;
}

QStringList deviceLines(const QVector<DeviceList::Device>& devices);

struct DeviceCommand
{
    CommandParser parser;
    int timeoutMs = 0;
    int status = ExitSuccess; // to end with when the command is not to run
    // The device chosen among several, by its client and its place in the
    // list; none with one.
    QString deviceKey;
    int deviceNumber = 0;

    DeviceCommand(const QString& name, const QString& synopsis, const QString& description)
        : parser(name, synopsis, description)
    {
        parser.addOption(timeoutOption());
        parser.addOption(deviceOption());
    }

    // Parses; false when the command is not to run, and exitStatus() says why.
    bool parse(const QStringList& arguments, int files, const QString& what = QString())
    {
        if (!parser.parse(arguments, files, what)) {
            status = parser.exitStatus();
            return false;
        }
        timeoutMs = timeoutMsOf(parser);
        if (timeoutMs <= 0) {
            status = parser.usageError(
                QStringLiteral("--timeout '%1' is not a number of seconds above 0").arg(parser.value(kTimeout)));
            return false;
        }
        return chooseDevice();
    }

    // With two or more devices attached, the command names one; with one or
    // none nothing is chosen (the session opens the ports by name, and waits
    // for a device that is not there yet).
    bool chooseDevice()
    {
        const QVector<DeviceList::Device> devices = PortList::devices(PortList::read());
        int number = 0;
        if (parser.isSet(kDevice)) {
            bool ok = false;
            number = parser.value(kDevice).toInt(&ok);
            if (!ok || number < 1 || (number > devices.size() && number > 1))
                return refuseDevice(devices, QStringLiteral("there is no device %1").arg(parser.value(kDevice)));
        } else if (devices.size() > 1) {
            return refuseDevice(devices, QStringLiteral("%1 devices are attached: choose one with --device N")
                                             .arg(devices.size()));
        }
        if (number >= 1 && number <= devices.size() && devices.size() > 1) {
            deviceKey = devices[number - 1].key;
            deviceNumber = number;
        }
        return true;
    }

    bool refuseDevice(const QVector<DeviceList::Device>& devices, const QString& why)
    {
        status = parser.usageError(why);
        for (const QString& line : deviceLines(devices))
            Console::err(line);
        return false;
    }
    int exitStatus() const { return status; }
};

QString portsJson(const QVector<PortList::Port>& ports)
{
    QStringList objects;
    for (const PortList::Port& port : ports)
        objects << Json::object({
            {QStringLiteral("port"), Json::number(port.number)},
            {QStringLiteral("name"), Json::string(port.name)},
            {QStringLiteral("device"), Json::boolean(port.device)},
        });
    return Json::array(objects);
}

QString devicesJson(const QVector<DeviceList::Device>& devices)
{
    QStringList objects;
    for (int i = 0; i < devices.size(); ++i)
        objects << Json::object({
            {QStringLiteral("index"), Json::number(i + 1)},
            {QStringLiteral("input"), Json::string(devices[i].inputName)},
            {QStringLiteral("output"), Json::string(devices[i].outputName)},
        });
    return Json::array(objects);
}

QStringList deviceLines(const QVector<DeviceList::Device>& devices)
{
    QStringList lines{QStringLiteral("Devices:") + (devices.isEmpty() ? QStringLiteral(" none") : QString())};
    for (int i = 0; i < devices.size(); ++i)
        lines << QStringLiteral("  %1 in: %2, out: %3").arg(i + 1).arg(devices[i].inputName, devices[i].outputName);
    return lines;
}

QStringList portLines(const QString& title, const QVector<PortList::Port>& ports)
{
    // The title line is there even without ports, as in "MIDI inputs: none", so both headings
    // appear in the output.
    QStringList lines{title + (ports.isEmpty() ? QStringLiteral(" none") : QString())};
    // The number is filled in first, then name and mark in one call, so a "%3" inside a port's
    // name stays text.
    for (const PortList::Port& port : ports)
        lines << QStringLiteral("  %1 %2%3")
                     .arg(port.number)
                     .arg(port.name, port.device ? QStringLiteral(" (device)") : QString());
    return lines;
}

} // namespace

int ports(const QStringList& arguments)
{
    CommandParser parser(QStringLiteral("ports"), QStringLiteral("[--json]"),
                         QStringLiteral("Lists the MIDI input and output ports with their numbers; the ports of "
                                        "the Quavrint Sync are marked."));
    parser.addJsonOption();
    if (!parser.parse(arguments, 0))
        return parser.exitStatus();

    const PortList::Listing listing = PortList::read();
    const QVector<DeviceList::Device> devices = PortList::devices(listing);
    if (parser.json()) {
        Console::out(Json::object({
            {QStringLiteral("backEnd"), Json::string(listing.backEnd)},
            {QStringLiteral("inputs"), portsJson(listing.inputs)},
            {QStringLiteral("outputs"), portsJson(listing.outputs)},
            {QStringLiteral("devices"), devicesJson(devices)},
        }));
    } else {
        Console::out(QStringLiteral("MIDI back end: %1").arg(listing.backEnd));
        for (const QString& line : portLines(QStringLiteral("MIDI inputs:"), listing.inputs)
                 + portLines(QStringLiteral("MIDI outputs:"), listing.outputs) + deviceLines(devices))
            Console::out(line);
    }
    // The listing stands (none, none); what to do goes beside it.
    if (listing.withoutMidiSystem)
        Console::err(SessionDriver::noMidiSystemText());
    return ExitSuccess;
}

int info(const QStringList& arguments)
{
    DeviceCommand command(QStringLiteral("info"), QStringLiteral("[--json] [--timeout SECONDS] [--device N]"),
                          QStringLiteral("Connects to the Quavrint Sync and prints its mode (normal or boot), its "
                                         "hardware and firmware\nversions, whether the firmware is too old for "
                                         "the current tempo-map format, and in normal\nmode the tempo maps it "
                                         "holds, as show prints a backup file's."));
    command.parser.addJsonOption();
    if (!command.parse(arguments, 0))
        return command.exitStatus();

    StderrDialogs dialogs(false);
    SessionDriver session(command.timeoutMs, command.deviceKey, command.deviceNumber);
    if (!session.connectDevice())
        return ExitFailed;
    TempoMapStore maps;
    const bool normal = session.mode() == SessionDriver::Mode::Normal;
    const bool mapsRead = !normal || (session.waitForTempoMaps() && loadReceived(session, maps));

    if (command.parser.json()) {
        Console::out(Json::object({
            {QStringLiteral("mode"), Json::string(modeName(session.mode()))},
            {QStringLiteral("hardware"), Json::string(session.hardwareVersion())},
            {QStringLiteral("firmware"), Json::string(session.firmwareVersion())},
            {QStringLiteral("oldFirmware"), Json::boolean(oldFirmware(session))},
            {QStringLiteral("maps"), normal && mapsRead ? TempoMapText::slotsJson(maps.version(), maps.storedSlots())
                                                        : Json::null()},
        }));
    } else {
        Console::out(QStringLiteral("mode: %1").arg(modeName(session.mode())));
        Console::out(QStringLiteral("hardware: %1").arg(session.hardwareVersion()));
        Console::out(QStringLiteral("firmware: %1").arg(session.firmwareVersion()));
        Console::out(QStringLiteral("old firmware: %1")
                         .arg(oldFirmware(session) ? QStringLiteral("yes, too old for the current tempo-map format")
                                                   : QStringLiteral("no")));
        if (normal && mapsRead) {
            for (const QString& line : TempoMapText::slotLines(maps.version(), maps.storedSlots()))
                Console::out(line);
        }
    }
    return mapsRead ? ExitSuccess : ExitFailed;
}

int backup(const QStringList& arguments)
{
    DeviceCommand command(QStringLiteral("backup"), QStringLiteral("-o OUT.qvn [--timeout SECONDS] [--device N]"),
                          QStringLiteral("Reads the tempo maps of the Quavrint Sync into a backup file, as the "
                                         "utility's rows hold them\nafter connecting and \"Save File\" writes "
                                         "them."));
    command.parser.addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                                QStringLiteral("The backup file to write."),
                                                QStringLiteral("OUT.qvn")));
    if (!command.parse(arguments, 0))
        return command.exitStatus();
    const QString output = command.parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return command.parser.usageError(QStringLiteral("give the backup file to write with -o OUT.qvn"));

    StderrDialogs dialogs(false);
    SessionDriver session(command.timeoutMs, command.deviceKey, command.deviceNumber);
    if (!session.connectDevice())
        return ExitFailed;
    if (refuseBootMode(session, QStringLiteral("it holds no tempo maps to back up")))
        return ExitFailed;
    TempoMapStore received;
    if (!session.waitForTempoMaps() || !loadReceived(session, received))
        return ExitFailed;

    TempoSlotSet set;
    set.readFrom(received);
    const qint64 bytes = set.totalBytes();
    if (bytes == 0) {
        Console::err(QStringLiteral("The Quavrint Sync holds no tempo maps: nothing was written"));
        return ExitFailed;
    }
    const QString notWritten = SlotSource::saveBackup(set, output);
    if (!notWritten.isEmpty()) {
        Console::err(output, notWritten);
        return ExitBadInput;
    }
    Console::err(output, QStringLiteral("%1 of 9 slots from the Quavrint Sync, %2 bytes of tempo maps")
                             .arg(set.filledCount())
                             .arg(bytes));
    return ExitSuccess;
}

int sync(const QStringList& arguments)
{
    DeviceCommand command(QStringLiteral("sync"), QStringLiteral("BACKUP.qvn [--timeout SECONDS] [--device N]"),
                          QStringLiteral("Sends the nine slots of a backup file to the Quavrint Sync, as \"Load "
                                         "File\" and \"Sync\" do;\nthey replace the tempo maps the device holds."));
    if (!command.parse(arguments, 1, QStringLiteral("backup file")))
        return command.exitStatus();

    const QString path = command.parser.file();
    TempoMapStore loaded;
    const QString problem = SlotSource::loadBackup(path, loaded);
    if (!problem.isEmpty()) {
        Console::err(path, problem);
        return ExitBadInput;
    }
    TempoSlotSet set;
    set.readFrom(loaded);
    loaded.release();
    if (set.totalBytes() == 0) {
        Console::err(path, SlotSource::message(SlotSource::Result::EmptyBackup));
        return ExitBadInput;
    }
    const QString tooLarge = SlotSource::capacityProblem(set);
    if (!tooLarge.isEmpty()) {
        Console::err(path, tooLarge);
        return ExitBadInput;
    }

    StderrDialogs dialogs(false);
    SessionDriver session(command.timeoutMs, command.deviceKey, command.deviceNumber);
    if (!session.connectDevice())
        return ExitFailed;
    if (refuseBootMode(session, QStringLiteral("tempo maps can be sent in normal mode only")))
        return ExitFailed;
    if (oldFirmware(session)) {
        Console::err(QStringLiteral("Please upgrade the firmware on your QVN to support the new TempoMap format "
                                    "(firmware %1): sync is disabled")
                         .arg(session.firmwareVersion()));
        return ExitFailed;
    }
    // The device first sends what it holds; the upload waits for the end of
    // that, and goes ahead without it when it does not come.
    session.waitForTempoMaps(true);

    TempoMapStore store;
    set.writeTo(store);
    const QByteArray image = store.image();
    if (image.isEmpty()) {
        Console::err(QStringLiteral("The tempo maps give no image to send"));
        return ExitFailed;
    }
    const bool done = session.runTransfer([&] { session.session().fileManager().startTempoMapUpload(image); });
    return done ? ExitSuccess : ExitFailed;
}

int clear(const QStringList& arguments)
{
    DeviceCommand command(QStringLiteral("clear"), QStringLiteral("--yes [--timeout SECONDS] [--device N]"),
                          QStringLiteral("Clears all tempo maps of the Quavrint Sync, as \"Clear All\" does, then "
                                         "reads them back to make sure."));
    command.parser.addOption(yesOption(QStringLiteral("that all tempo maps on the device are to be cleared")));
    if (!command.parse(arguments, 0))
        return command.exitStatus();

    StderrDialogs dialogs(command.parser.isSet(kYes));
    if (!Dialogs::question(nullptr, QStringLiteral("Are you sure you want to clear all tempo maps?")))
        return ExitBadInput;
    SessionDriver session(command.timeoutMs, command.deviceKey, command.deviceNumber);
    if (!session.connectDevice())
        return ExitFailed;
    if (refuseBootMode(session, QStringLiteral("tempo maps can be cleared in normal mode only")))
        return ExitFailed;
    session.waitForTempoMaps(true);

    session.session().transferOut().sendClearTempoMaps();
    TempoMapStore after;
    if (!session.requestTempoMaps() || !loadReceived(session, after))
        return ExitFailed;
    for (const StoredSlot& slot : after.storedSlots()) {
        if (!slot.items.isEmpty()) {
            Console::err(QStringLiteral("The Quavrint Sync still holds tempo maps after clearing"));
            return ExitFailed;
        }
    }
    Console::err(QStringLiteral("The tempo maps of the Quavrint Sync are cleared"));
    return ExitSuccess;
}

int update(const QStringList& arguments)
{
    DeviceCommand command(QStringLiteral("update"), QStringLiteral("IMAGE.bin --yes [--timeout SECONDS] [--device N]"),
                          QStringLiteral("Updates the firmware of the Quavrint Sync in boot mode (firmware loader) "
                                         "with an image that\npasses check-firmware."));
    command.parser.addOption(yesOption(QStringLiteral("the firmware update")));
    if (!command.parse(arguments, 1, QStringLiteral("firmware image")))
        return command.exitStatus();

    const QString path = command.parser.file();
    // Read once: the bytes checked are the bytes sent.
    const FirmwareImage::Image image = FirmwareImage::read(path);
    if (!image.accepted()) {
        Console::err(path, FirmwareImage::refusal(image.report));
        return ExitBadInput;
    }
    StderrDialogs dialogs(command.parser.isSet(kYes));
    if (!Dialogs::question(nullptr, QStringLiteral("Are you sure you want to update the QVN firmware ?")))
        return ExitBadInput;

    SessionDriver session(command.timeoutMs, command.deviceKey, command.deviceNumber);
    if (!session.connectDevice())
        return ExitFailed;
    if (session.mode() != SessionDriver::Mode::Boot) {
        Console::err(QStringLiteral("The Quavrint Sync is not in boot mode: start its firmware loader, then run "
                                    "the update again"));
        return ExitFailed;
    }
    if (session.runTransfer([&] { session.session().fileManager().startFirmwareUpload(image.bytes); }))
        return ExitSuccess;
    // A refusal of the device says so itself.
    if (!session.transferText().endsWith(TransferOutManager::updateAgainText()))
        Console::err(QStringLiteral("The firmware update did not complete: the device stays in its firmware "
                                    "loader; run the update again"));
    return ExitFailed;
}

} // namespace DeviceCommands
