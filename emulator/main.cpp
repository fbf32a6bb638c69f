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

const int kOpenAttempts = 5;

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

template <typename Device>
void listDirection(Device& device, const char* direction)
{
    const RtMidi::Api api = device.api();
    for (unsigned int port = 0; port < device.portCount(); ++port) {
        const QString raw = QString::fromStdString(device.portName(port));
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
    CMIDIInDevice in("quavrint-emulator list");
    CMIDIOutDevice out("quavrint-emulator list");
    print(stdout, QStringLiteral("back end: %1\n").arg(QString::fromStdString(MIDIBackend::apiName(in.api()))));
    listDirection(in, "in");
    listDirection(out, "out");
    return 0;
}

#ifdef Q_OS_UNIX
// SIGINT and SIGTERM end the event loop, so the ports close properly.
int sSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sSignalPipe[1], &byte, 1);
}

void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sSignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(sSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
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
        if (!SampleFirmware::write(commandLine.sampleFirmwarePath(), error)) {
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

    const DeviceEmulatorOptions& options = commandLine.options();
    DeviceEmulator device(options);
    std::unique_ptr<EmulatorPorts> ports;
    // A busy JACK server refuses a new client now and then: a few tries.
    for (int attempt = 1; !ports; ++attempt) {
        ports = std::make_unique<EmulatorPorts>(device, commandLine.verbose());
        try {
            ports->open();
        } catch (const MIDIDeviceError& e) {
            ports.reset();
            if (attempt == kOpenAttempts) {
                print(stderr, QStringLiteral("quavrint-emulator: cannot open the ports \"%1\": %2\n"
                                             "Start a JACK server or load the ALSA sequencer (snd-seq).\n")
                                  .arg(PortName::kDevice, QString::fromLocal8Bit(e.what())));
                return 1;
            }
            QThread::msleep(200);
        }
    }
#ifdef Q_OS_UNIX
    quitOnSignals(app);
#endif
    if (options.quitAfterSeconds > 0)
        QTimer::singleShot(options.quitAfterSeconds * 1000, &app, &QCoreApplication::quit);

    print(stdout, QStringLiteral("quavrint-emulator: serving as \"%1\" on %2, %3 mode, firmware %4, hardware %5%6\n")
                      .arg(PortName::kDevice, QString::fromStdString(MIDIBackend::apiName(ports->api())),
                           options.bootMode ? QStringLiteral("boot") : QStringLiteral("normal"),
                           DeviceEmulatorOptions::versionText(options.firmware),
                           DeviceEmulatorOptions::versionText(options.hardware),
                           options.stateDir.isEmpty() ? QString()
                                                      : QStringLiteral(", state in ") + options.stateDir));
    return app.exec();
}
