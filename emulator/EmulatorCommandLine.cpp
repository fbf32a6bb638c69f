#include "emulator/EmulatorCommandLine.h"


#include <QCommandLineParser>
#include <QFile>

namespace {

// Given to the parser as its application description, so Qt prints it above the list of options.
// It is read as Latin-1, so a character outside that set would come out wrong.
const char* const kSummary =
    "An emulated Quavrint Sync: opens a MIDI input and a MIDI output port named\n"
    "\"QuavrintSYNC\" (on the ALSA sequencer when it can be opened, otherwise on\n"
    "JACK; QVN_MIDI_API=alsa or jack chooses) and answers the utility until it\n"
    "is stopped.";

// helpText() appends this after Qt's list of options; the leading newline keeps a blank line
// between the two.
const char* const kDetails =
    "\n"
    "State directory (--state DIR), kept between runs:\n"
    "  tempomap.qvn   the tempo-map image the device holds and sends, byte for\n"
    "                 byte as uploaded; a blank nine-slot image after clearing\n"
    "  firmware.bin   the firmware data of the last completed firmware upload,\n"
    "                 as received: the image file without its 16-byte header\n"
    "  received.txt   every message the utility sent, one per line, \"%.2x \" per\n"
    "                 byte, appended; at 16 MiB it becomes received.txt.1 (the\n"
    "                 one before goes) and a new one starts\n"
    "Without --state nothing is stored and the device starts with nine empty slots.\n"
    "\n"
    "When the JACK server goes away the device says so and exits with status 3;\n"
    "with --reopen it waits for the server and opens its ports again.\n"
    "\n"
    "Versions are written as the utility shows them, M.NN.NN: 1.01.03 is answered\n"
    "as the five numbers 1, 0, 1, 0, 3. Pages count from 0.\n";

struct Options
{
    QCommandLineOption state{QStringLiteral("state"), QStringLiteral("Keep the device's state in <dir>."),
                             QStringLiteral("dir")};
    QCommandLineOption boot{QStringLiteral("boot"), QStringLiteral("Run in boot mode (firmware loader).")};
    QCommandLineOption firmware{QStringLiteral("firmware"),
                                QStringLiteral("Firmware version to report (default 1.01.03)."),
                                QStringLiteral("version")};
    QCommandLineOption hardware{QStringLiteral("hardware"),
                                QStringLiteral("Hardware version to report (default 1.00.00)."),
                                QStringLiteral("version")};
    QCommandLineOption tempoMap{QStringLiteral("tempomap"),
                                QStringLiteral("Hold the tempo-map image in <file> (a .qvn backup) from the start."),
                                QStringLiteral("file")};
    QCommandLineOption refusePage{QStringLiteral("refuse-page"),
                                  QStringLiteral("Refuse page <k> of an upload once (negative acknowledgement)."),
                                  QStringLiteral("k")};
    QCommandLineOption silentAfter{QStringLiteral("silent-after-page"),
                                   QStringLiteral("Answer nothing more after page <k> of an upload or download."),
                                   QStringLiteral("k")};
    QCommandLineOption refuseCompletion{QStringLiteral("refuse-completion"),
                                        QStringLiteral("Refuse every upload once its last page arrived (negative "
                                                       "acknowledgement of the completed transfer).")};
    QCommandLineOption neverAnswer{QStringLiteral("never-answer"), QStringLiteral("Answer nothing at all.")};
    QCommandLineOption connectOnly{QStringLiteral("connect-only"),
                                   QStringLiteral("Answer the connect request and nothing else.")};
    QCommandLineOption malformed{QStringLiteral("malformed-download"),
                                 QStringLiteral("Send one malformed packet in the first tempo-map download.")};
    QCommandLineOption burst{QStringLiteral("foreign-burst"),
                             QStringLiteral("Send a burst of foreign and malformed System Exclusive messages "
                                            "before every connect answer.")};
    QCommandLineOption quitAfter{QStringLiteral("quit-after"),
                                 QStringLiteral("Quit after <seconds>, as an unplugged device."),
                                 QStringLiteral("seconds")};
    QCommandLineOption latency{QStringLiteral("latency"),
                               QStringLiteral("Delay every message the device sends by <ms> milliseconds."),
                               QStringLiteral("ms")};
    QCommandLineOption pageDelay{QStringLiteral("page-answer-delay"),
                                 QStringLiteral("Delay every answer to an uploaded page by <ms> milliseconds more."),
                                 QStringLiteral("ms")};
    // Faults of pages.
    QCommandLineOption damageDownload{
        QStringLiteral("damage-download"),
        QStringLiteral("Damage a tempo-map page the first time it is sent: <fault> is byte (a data byte altered, "
                       "the packets well formed), crc (the header's checksum altered), repeat (a packet sent "
                       "twice), drop (a packet left out) or late (a packet sent after the page's last one)."),
        QStringLiteral("fault")};
    QCommandLineOption damagePage{QStringLiteral("damage-page"),
                                  QStringLiteral("The page --damage-download damages (default 0)."),
                                  QStringLiteral("k")};
    QCommandLineOption damageAlways{QStringLiteral("damage-always"),
                                    QStringLiteral("Damage that page every time it is sent.")};
    QCommandLineOption packetsAcross{QStringLiteral("packets-across"),
                                     QStringLiteral("Number the packets of a tempo-map download across the "
                                                    "download instead of from 0 in every page.")};
    QCommandLineOption refuseEveryPage{QStringLiteral("refuse-every-page"),
                                       QStringLiteral("Refuse every page of every upload, every time.")};
    QCommandLineOption announcePages{QStringLiteral("announce-pages"),
                                     QStringLiteral("Announce <n> pages in every tempo-map page header and send as "
                                                    "many as asked for, the image's pages over again."),
                                     QStringLiteral("n")};
    QCommandLineOption endlessPage{QStringLiteral("endless-page"),
                                   QStringLiteral("Send tempo-map page <k> without a last packet: packets numbered "
                                                  "on until the numbers run out."),
                                   QStringLiteral("k")};
    QCommandLineOption repeatAnswers{QStringLiteral("repeat-page-answers"),
                                     QStringLiteral("Send every answer to an uploaded page twice.")};
    QCommandLineOption unsolicited{QStringLiteral("unsolicited-pages"),
                                   QStringLiteral("Send a tempo-map download page, unasked, before every answer to "
                                                  "an uploaded page.")};
    QCommandLineOption reopen{QStringLiteral("reopen"),
                              QStringLiteral("When the JACK server goes away, wait for it and open the ports "
                                             "again, instead of exiting.")};
    QCommandLineOption listPorts{QStringLiteral("list-ports"),
                                 QStringLiteral("List the MIDI back end and ports, marking the device's, and exit.")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Log every message received and sent.")};
    QCommandLineOption sampleFirmware{QStringLiteral("write-sample-firmware"),
                                      QStringLiteral("Write a firmware image that the utility accepts to <file>, "
                                                     "to try the firmware page with --boot, and exit."),
                                      QStringLiteral("file")};
    QCommandLineOption sampleSize{QStringLiteral("sample-size"),
                                  QStringLiteral("The bytes of data of --write-sample-firmware (default 16384; "
                                                 "1 to 16777216)."),
                                  QStringLiteral("bytes")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};

    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QString::fromLatin1(kSummary));
        parser.addHelpOption();
        for (const QCommandLineOption* option :
             {&state, &boot, &firmware, &hardware, &tempoMap, &refusePage, &silentAfter, &refuseCompletion, &neverAnswer,
              &connectOnly, &malformed, &burst, &quitAfter, &latency, &pageDelay, &damageDownload, &damagePage, &damageAlways,
              &packetsAcross, &refuseEveryPage, &announcePages, &endlessPage, &repeatAnswers, &unsolicited, &reopen, &listPorts, &sampleFirmware, &sampleSize, &verbose, &version})
            parser.addOption(*option);
    }
};

// Reads a whole number into `value`. An option that was not given counts as success and leaves
// `value` alone, so the defaults of DeviceEmulatorOptions survive: refusePage stays -1, "never",
// without --refuse-page, and becomes 3 with "--refuse-page 3". On failure `value` is also
// untouched, and `error` names the option and the text given.
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, int& value, QString& error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int number = parser.value(option).toInt(&ok);
    // toInt() clears `ok` for text, for an empty value and for a number too large for an int. The
    // test for negative numbers also means that the -1 of "never" cannot be typed; leaving the
    // option out is the way to get it.
    if (!ok || number < 0) {
        error = QStringLiteral("--%1 wants a whole number of at least 0, not \"%2\"")
                    .arg(option.names().constFirst(), parser.value(option));
        return false;
    }
    value = number;
    return true;
}

// Works like readNumber(): an option left out is a success that keeps the default version, and a
// bad value fills `error`. "--firmware 1.01.03" ends up as the five numbers 1, 0, 1, 0, 3.
bool readVersion(const QCommandLineParser& parser, const QCommandLineOption& option,
                 DeviceEmulatorOptions::Version& version, QString& error)
{
    if (!parser.isSet(option))
        return true;
    if (DeviceEmulatorOptions::parseVersion(parser.value(option), version))
        return true;
    error = QStringLiteral("--%1 wants a version such as 1.01.03, not \"%2\"")
                .arg(option.names().constFirst(), parser.value(option));
    return false;
}

} // namespace

EmulatorCommandLine::Action EmulatorCommandLine::parse(const QStringList& arguments)
{
    Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    if (!parser.parse(arguments)) {
        mError = parser.errorText();
        return Action::Error;
    }
    if (parser.isSet(QStringLiteral("help")))
        return Action::Help;
    if (parser.isSet(o.version))
        return Action::Version;
    if (!parser.positionalArguments().isEmpty()) {
        mError = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst());
        return Action::Error;
    }

    DeviceEmulatorOptions options;
    options.stateDir = parser.value(o.state);
    options.bootMode = parser.isSet(o.boot);
    options.refuseCompletion = parser.isSet(o.refuseCompletion);
    options.neverAnswer = parser.isSet(o.neverAnswer);
    options.connectOnly = parser.isSet(o.connectOnly);
    options.malformedDownload = parser.isSet(o.malformed);
    options.foreignBurst = parser.isSet(o.burst);
    if (!readVersion(parser, o.firmware, options.firmware, mError)
        || !readVersion(parser, o.hardware, options.hardware, mError)
        || !readNumber(parser, o.refusePage, options.refusePage, mError)
        || !readNumber(parser, o.silentAfter, options.silentAfterPage, mError)
        || !readNumber(parser, o.quitAfter, options.quitAfterSeconds, mError)
        || !readNumber(parser, o.latency, options.latencyMs, mError)
        || !readNumber(parser, o.pageDelay, options.pageAnswerDelayMs, mError))
        return Action::Error;
    options.downloadFaultAlways = parser.isSet(o.damageAlways);
    options.packetsAcrossDownload = parser.isSet(o.packetsAcross);
    options.refuseEveryPage = parser.isSet(o.refuseEveryPage);
    options.repeatPageAnswers = parser.isSet(o.repeatAnswers);
    options.unsolicitedPages = parser.isSet(o.unsolicited);
    if (parser.isSet(o.damageDownload)
        && !DeviceEmulatorOptions::parsePageFault(parser.value(o.damageDownload), options.downloadFault)) {
        mError = QStringLiteral("--damage-download wants byte, crc, repeat, drop or late, not \"%1\"")
                     .arg(parser.value(o.damageDownload));
        return Action::Error;
    }
    if (!readNumber(parser, o.damagePage, options.downloadFaultPage, mError)
        || !readNumber(parser, o.announcePages, options.announcedPages, mError)
        || !readNumber(parser, o.endlessPage, options.endlessPage, mError))
        return Action::Error;
    if (parser.isSet(o.tempoMap)) {
        QFile file(parser.value(o.tempoMap));
        if (!file.open(QIODevice::ReadOnly)) {
            mError = QStringLiteral("cannot read the tempo map %1: %2").arg(file.fileName(), file.errorString());
            return Action::Error;
        }
        options.tempoMap = file.readAll();
        if (options.tempoMap.isEmpty()) {
            mError = QStringLiteral("the tempo map %1 is empty").arg(file.fileName());
            return Action::Error;
        }
    }
    mOptions = options;
    mVerbose = parser.isSet(o.verbose);
    mReopen = parser.isSet(o.reopen);
    if (parser.isSet(o.sampleFirmware)) {
        mSampleFirmwarePath = parser.value(o.sampleFirmware);
        if (parser.isSet(o.sampleSize)) {
            bool ok = false;
            mSampleFirmwareBytes = parser.value(o.sampleSize).toInt(&ok);
            if (!ok || mSampleFirmwareBytes < 1 || mSampleFirmwareBytes > 16 * 1024 * 1024) {
                mError = QStringLiteral("--sample-size wants a number of bytes from 1 to 16777216, not \"%1\"")
                             .arg(parser.value(o.sampleSize));
                return Action::Error;
            }
        }
        return Action::WriteSampleFirmware;
    }
    return parser.isSet(o.listPorts) ? Action::ListPorts : Action::Serve;
}

// Works on a parser that has seen no arguments, so the text is the same whatever was typed, and it
// can be shown after a failed parse().
QString EmulatorCommandLine::helpText() const
{
    Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    return parser.helpText() + QString::fromLatin1(kDetails);
}
