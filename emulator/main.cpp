// quavrint-emulator: an emulated Quavrint Sync on the machine's MIDI system.
#include "common/Log.h"
#include "common/Version.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/EmulatorCommandLine.h"
#include "emulator/EmulatorPorts.h"
#include "emulator/SampleFirmware.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/MIDIBackend.h"
#include "midi/MIDIDeviceError.h"
#include "midi/PortName.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// With the 200 ms pause between tries, a start that fails has spent 4 × 200 = 800 ms in pauses.
// The watch in main() passes 1 instead, because its timer already repeats the try.
const int kOpenAttempts = 5;
// How often main() looks whether the ports are still alive, and with --reopen also how often it
// tries to open them again.
const int kWatchMs = 250;
// The exit status when the JACK server went away.
const int kServerGone = 3;

// The device's ports, opened; null (and why in `failure`) when they could
// not be. A busy JACK server refuses a new client now and then: a few tries.
std::unique_ptr<EmulatorPorts> openPorts(DeviceEmulator& device, bool verbose, int attempts, QString& failure)
{
    for (int attempt = 1;; ++attempt) {
        // Each try gets a fresh object. One whose open() threw is destroyed at the end of the loop
        // body, so it is gone before the next is made.
        auto ports = std::make_unique<EmulatorPorts>(device, verbose);
        try {
            ports->open();
            return ports;
        } catch (const MIDIDeviceError& e) {
            // Holds the reason of the latest failed try. It may still be set after a later try
            // succeeds, so it means something only when null is returned.
            failure = QString::fromLocal8Bit(e.what());
        }
        // Tested before the pause, so the last failure is reported without a wait, and `attempts`
        // = 1 never sleeps.
        if (attempt >= attempts)
            return nullptr;
        QThread::msleep(200);
    }
}

// Flushed after each text, since the C library holds back output to a pipe or a file until its
// buffer fills.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Serves the input and the output device alike; they need only api(), portCount() and portName()
// in common.
template <typename Device>
void listDirection(Device& device, const char* direction)
{
    const RtMidi::Api api = device.api();
    for (unsigned int port = 0; port < device.portCount(); ++port) {
        const QString raw = QString::fromStdString(device.portName(port));
        // The port name and the mark go into one arg() call, which fills both places in a single
        // pass. With chained calls, a port name containing "%4" would itself be filled in.
        print(stdout, QStringLiteral("%1 %2: %3%4\n")
                          .arg(QLatin1String(direction))
                          .arg(port)
                          .arg(PortName::shown(api, raw, port),
                               PortName::belongsTo(api, raw, port, PortName::kDevice) ? QStringLiteral(" (device)")
                                                                                       : QString()));
    }
}

int listPorts()
{
    // One client, closed as the program ends (see PortList in qvn).
    CMIDIInDevice in("quavrint-emulator list", MIDIBackend::JackClient::Shared);
    CMIDIOutDevice out("quavrint-emulator list", MIDIBackend::JackClient::Shared);
    print(stdout, QStringLiteral("back end: %1\n").arg(QString::fromStdString(MIDIBackend::apiName(in.api()))));
    listDirection(in, "in");
    listDirection(out, "out");
    return 0;
}

#ifdef Q_OS_UNIX
// SIGINT and SIGTERM end the event loop, so the ports close properly.
int sSignalPipe[2] = {-1, -1};

// Runs in signal context, where Qt must not be called. write() is allowed there, so the handler
// only passes a byte to the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sSignalPipe[1], &byte, 1);
}

void quitOnSignals(QCoreApplication& app)
{
    // Without the socket pair no handler is installed, and both signals keep their default action
    // of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sSignalPipe) != 0)
        return;
    // A signal that arrives before app.exec() is not lost: its byte waits in the socket and the
    // notifier fires once the loop runs. The byte is not read back, as the first one already ends
    // the loop.
    auto* notifier = new QSocketNotifier(sSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    Log::installPlainLines();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quavrint-emulator"));
    QCoreApplication::setApplicationVersion(projectVersion());

    EmulatorCommandLine commandLine;
    switch (commandLine.parse(QCoreApplication::arguments())) {
    case EmulatorCommandLine::Action::Help:
        print(stdout, commandLine.helpText());
        return 0;
    case EmulatorCommandLine::Action::Error:
        print(stderr, QStringLiteral("quavrint-emulator: %1\nTry --help.\n").arg(commandLine.error()));
        return 2;
    case EmulatorCommandLine::Action::Version:
        print(stdout, QStringLiteral("quavrint-emulator %1\n").arg(projectVersion()));
        return 0;
    case EmulatorCommandLine::Action::WriteSampleFirmware: {
        QString error;
        if (!SampleFirmware::write(commandLine.sampleFirmwarePath(), error, commandLine.sampleFirmwareBytes())) {
            print(stderr, QStringLiteral("quavrint-emulator: cannot write %1: %2\n")
                              .arg(commandLine.sampleFirmwarePath(), error));
            return 1;
        }
        print(stdout, QStringLiteral("quavrint-emulator: wrote a sample firmware image to %1\n")
                          .arg(commandLine.sampleFirmwarePath()));
        return 0;
    }
    case EmulatorCommandLine::Action::ListPorts:
        return listPorts();
    case EmulatorCommandLine::Action::Serve:
        break;
    }

    DeviceEmulatorOptions options = commandLine.options();
    // Its record is received.txt; in memory it would grow with every message.
    options.keepReceived = false;
    DeviceEmulator device(options);
    QString failure;
    std::unique_ptr<EmulatorPorts> ports = openPorts(device, commandLine.verbose(), kOpenAttempts, failure);
    if (!ports) {
        print(stderr, QStringLiteral("quavrint-emulator: cannot open the ports \"%1\": %2\n"
                                     "Start a JACK server or load the ALSA sequencer (snd-seq).\n")
                          .arg(PortName::kDevice, failure));
        return 1;
    }
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif
    if (options.quitAfterSeconds > 0)
        QTimer::singleShot(options.quitAfterSeconds * 1000, &app, &QCoreApplication::quit);

    // A device whose MIDI system went away serves no one: it says so and
    // exits, or with --reopen waits for the server and opens its ports again.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (ports && ports->isAlive())
            return;
        if (ports) {
            print(stderr, QStringLiteral("quavrint-emulator: the JACK server went away (%1)%2\n")
                              .arg(QString::fromLocal8Bit(ports->goneReason().c_str()),
                                   commandLine.reopen() ? QStringLiteral("; waiting for it") : QString()));
            // Closed before a new client can be opened (see JackMidiClient).
            ports.reset();
            if (!commandLine.reopen()) {
                QCoreApplication::exit(kServerGone);
                return;
            }
        }
        ports = openPorts(device, commandLine.verbose(), 1, failure);
        if (ports)
            print(stdout, QStringLiteral("quavrint-emulator: serving again as \"%1\"\n").arg(ports->clientName()));
    });
    watch.start(kWatchMs);

    print(stdout, QStringLiteral("quavrint-emulator: serving as \"%1\" on %2, %3 mode, firmware %4, hardware %5%6\n")
                      .arg(ports->clientName(), QString::fromStdString(MIDIBackend::apiName(ports->api())),
                           options.bootMode ? QStringLiteral("boot") : QStringLiteral("normal"),
                           DeviceEmulatorOptions::versionText(options.firmware),
                           DeviceEmulatorOptions::versionText(options.hardware),
                           options.stateDir.isEmpty() ? QString()
                                                      : QStringLiteral(", state in ") + options.stateDir));
    return app.exec();
}
