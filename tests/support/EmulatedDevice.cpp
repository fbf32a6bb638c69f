#include "support/EmulatedDevice.h"

#include "emulator/EmulatorLink.h"
#include "midi/MIDICommsFactory.h"
#include "support/EmulatorProcess.h"
#include "support/JackServer.h"

#include <QFile>
#include <QTest>

namespace {

// A function-local static, made on first use and left empty while no server runs, so every device
// sees the same server.
std::unique_ptr<JackServer>& sharedJack()
{
    static std::unique_ptr<JackServer> jack;
    return jack;
}

} // namespace

EmulatedDevice::EmulatedDevice(Transport transport)
    : mTransport(transport)
{
}

EmulatedDevice::~EmulatedDevice()
{
    // The installed maker was made from *mEmulator, so it is taken out before the members are
    // destroyed.
    MIDICommsFactory::setMaker({});
    mProcess.reset();
}

void EmulatedDevice::addTransportRows()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("in-process link") << Transport::InProcess;
    QTest::newRow("JACK") << Transport::Jack;
}

bool EmulatedDevice::overAsynchronousJack() const
{
    return mTransport == Transport::Jack && sharedJack() && !sharedJack()->isSynchronous();
}

void EmulatedDevice::stopJack()
{
    sharedJack().reset();
}

bool EmulatedDevice::startJack()
{
    std::unique_ptr<JackServer>& jack = sharedJack();
    if (!jack) {
        jack = std::make_unique<JackServer>();
        if (!jack->start()) {
            // The output is read before the reset destroys the server; the empty pointer lets a
            // later call try again.
            mError = jack->output();
            jack.reset();
            return false;
        }
    }
    return true;
}

QStringList EmulatedDevice::commandLine() const
{
    QStringList args;
    if (mOptions.bootMode)
        args << "--boot";
    args << "--firmware" << DeviceEmulatorOptions::versionText(mOptions.firmware);
    args << "--hardware" << DeviceEmulatorOptions::versionText(mOptions.hardware);
    if (mOptions.refusePage >= 0)
        args << "--refuse-page" << QString::number(mOptions.refusePage);
    if (mOptions.silentAfterPage >= 0)
        args << "--silent-after-page" << QString::number(mOptions.silentAfterPage);
    if (mOptions.refuseCompletion)
        args << "--refuse-completion";
    if (mOptions.neverAnswer)
        args << "--never-answer";
    if (mOptions.connectOnly)
        args << "--connect-only";
    if (mOptions.malformedDownload)
        args << "--malformed-download";
    if (mOptions.foreignBurst)
        args << "--foreign-burst";
    if (mOptions.latencyMs > 0)
        args << "--latency" << QString::number(mOptions.latencyMs);
    if (mOptions.pageAnswerDelayMs > 0)
        args << "--page-answer-delay" << QString::number(mOptions.pageAnswerDelayMs);
    // Faults of pages.
    if (mOptions.downloadFault != DeviceEmulatorOptions::PageFault::None)
        args << "--damage-download" << DeviceEmulatorOptions::pageFaultName(mOptions.downloadFault) << "--damage-page"
             << QString::number(mOptions.downloadFaultPage);
    if (mOptions.downloadFaultAlways)
        args << "--damage-always";
    if (mOptions.packetsAcrossDownload)
        args << "--packets-across";
    if (mOptions.refuseEveryPage)
        args << "--refuse-every-page";
    if (mOptions.announcedPages > 0)
        args << "--announce-pages" << QString::number(mOptions.announcedPages);
    if (mOptions.endlessPage >= 0)
        args << "--endless-page" << QString::number(mOptions.endlessPage);
    if (mOptions.repeatPageAnswers)
        args << "--repeat-page-answers";
    if (mOptions.unsolicitedPages)
        args << "--unsolicited-pages";
    return args;
}

bool EmulatedDevice::start(const DeviceEmulatorOptions& options)
{
    mOptions = options;
    if (mTransport == Transport::InProcess) {
        mEmulator = std::make_unique<DeviceEmulator>(options);
        MIDICommsFactory::setMaker(EmulatorLink::maker(*mEmulator));
        return true;
    }
    if (!startJack())
        return false;
    QStringList args = commandLine();
    if (!options.tempoMap.isEmpty()) {
        const QString path = mDir.filePath("device.qvn");
        QFile file(path);
        // A short write counts as failure too, or the device would start with a truncated map.
        if (!file.open(QIODevice::WriteOnly) || file.write(options.tempoMap) != options.tempoMap.size()) {
            mError = "cannot write " + path;
            return false;
        }
        file.close();
        args << "--tempomap" << path;
    }
    mProcess = std::make_unique<EmulatorProcess>();
    return mProcess->start(args);
}

void EmulatedDevice::unplug()
{
    if (mEmulator)
        mEmulator->setPluggedIn(false);
    if (mProcess)
        mProcess->stop();
}

bool EmulatedDevice::plugIn()
{
    if (mEmulator) {
        mEmulator->setPluggedIn(true);
        return true;
    }
    if (!mProcess || !startJack())
        return false;
    // A new process takes over the state of the one that went away.
    auto next = std::make_unique<EmulatorProcess>(mProcess->stateDir());
    const bool started = next->start(commandLine());
    // After the swap, mProcess is the new process even when it failed to start, so output() tells
    // why. The old one is retired, not destroyed, because its object may own the temporary state
    // directory the new one uses.
    mProcess.swap(next);
    mRetired.push_back(std::move(next));
    return started;
}

QByteArray EmulatedDevice::tempoMapImage() const
{
    return mEmulator ? mEmulator->tempoMapImage() : mProcess ? mProcess->tempoMapImage() : QByteArray();
}

QByteArray EmulatedDevice::firmwareImage() const
{
    return mEmulator ? mEmulator->firmwareImage() : mProcess ? mProcess->firmwareImage() : QByteArray();
}

std::vector<DeviceEmulator::Message> EmulatedDevice::received() const
{
    if (mEmulator)
        return mEmulator->received();
    // The process's messages are read from files in its state directory and turned into the
    // emulator's own type, so both transports compare alike.
    std::vector<DeviceEmulator::Message> messages;
    if (mProcess)
        for (const QByteArray& message : mProcess->receivedMessages())
            messages.emplace_back(message.begin(), message.end());
    return messages;
}

QString EmulatedDevice::output() const
{
    return mProcess ? mError + mProcess->output() : mError;
}
