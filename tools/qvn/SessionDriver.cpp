#include "SessionDriver.h"

#include "Console.h"

#include "device/DeviceFacts.h"
#include "transfer/TransferOutManager.h"

#include <QEventLoop>
#include <QTimer>

SessionDriver::SessionDriver(int timeoutMs, const QString& deviceKey, int deviceNumber)
    : mTimeoutMs(timeoutMs)
    , mDeadline(timeoutMs)
{
    mSession.chooseDevice(deviceKey, deviceNumber);
    // Both are emitted on this thread: the bar is drawn before the outcome is told.
    connect(&mSession, &DeviceSession::transferStarted, &mProgress, &ProgressBar::start);
    connect(&mSession, &DeviceSession::transferProgress, &mProgress, &ProgressBar::setValue);
    connect(&mSession, &DeviceSession::transferEnded, this, [this](bool completed, const QString& text) {
        mTransferCompleted = completed;
        mTransferText = text;
        Console::err(text);
    });
    connect(&mSession, &DeviceSession::portsChanged, this,
            [this] { mPortsFound = mPortsFound || mSession.portsOpen(); });
    connect(&mSession, &DeviceSession::deviceGone, this, [this] { mGone = true; });
    connect(&mSession, &DeviceSession::tempoMapsReceived, this,
            [this](const TempoMapImage& image) { mTempoMaps = image; });
    connect(&mSession, &DeviceSession::tempoMapsNotTaken, this,
            [this](const QString& reason) { mTempoMapsDamage = reason; });
}

SessionDriver::~SessionDriver() = default;

bool SessionDriver::waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(10);
    loop.exec();
    return done();
}

QString SessionDriver::waitedText() const
{
    const double seconds = mTimeoutMs / 1000.0;
    return QStringLiteral("%1 %2").arg(seconds).arg(seconds == 1 ? QStringLiteral("second")
                                                                 : QStringLiteral("seconds"));
}

QString SessionDriver::noMidiSystemText()
{
    return QStringLiteral("No MIDI system is running: neither an ALSA sequencer nor a JACK server was found.\n"
                          "Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer "
                          "(sudo modprobe snd-seq), then try again.");
}

bool SessionDriver::connectDevice()
{
    // The session probes as often as the window polls and, once the device
    // answered, asks again for what it did not tell (the MIDI system lost a
    // question or its answer).
    mSession.start(DeviceSession::Poll::Always);
    if (waitUntil([this] { return mSession.handshakeDone(); }, mDeadline))
        return true;

    const QString waited = waitedText();
    if (!mPortsFound && mSession.isWithoutMidiSystem())
        Console::err(noMidiSystemText());
    else if (!mPortsFound)
        Console::err(QStringLiteral("The Quavrint Sync was not found: no MIDI ports named %1 within %2")
                         .arg(DeviceFacts::portName(), waited));
    else if (!mSession.isConnected())
        Console::err(QStringLiteral("The Quavrint Sync did not answer within %1").arg(waited));
    else
        Console::err(QStringLiteral("The Quavrint Sync did not tell its %1 within %2")
                         .arg(mSession.mode() == Mode::Unknown       ? QStringLiteral("mode")
                                  : mSession.firmwareVersion().isEmpty() ? QStringLiteral("firmware version")
                                                                         : QStringLiteral("hardware version"),
                              waited));
    return false;
}

bool SessionDriver::waitForTempoMaps(bool quiet)
{
    // The session asks again for tempo maps of which nothing came for a
    // poll interval (the request, a page or an answer lost).
    waitUntil([this] { return !mTempoMaps.isNull() || !mTempoMapsDamage.isNull() || mGone; }, mDeadline);
    if (!mTempoMaps.isNull())
        return true;
    if (quiet)
        return false;
    if (!mTempoMapsDamage.isNull()) {
        Console::err(QStringLiteral("The tempo maps read from the Quavrint Sync are damaged: %1").arg(mTempoMapsDamage));
        return false;
    }
    if (mGone) {
        Console::err(QStringLiteral("The Quavrint Sync was disconnected before it sent its tempo maps"));
        return false;
    }
    Console::err(QStringLiteral("The Quavrint Sync did not send its tempo maps within %1").arg(waitedText()));
    return false;
}

bool SessionDriver::requestTempoMaps()
{
    mTempoMaps.reset();
    mTempoMapsDamage = QString();
    // Within what is left of the command's time: it waits its time-out in all.
    mSession.requestTempoMaps();
    return waitForTempoMaps();
}

bool SessionDriver::runTransfer(const std::function<void()>& start)
{
    mTransferCompleted = false;
    start();
    // Every page is guarded by the manager's own time-out, so the transfer ends.
    waitUntil([this] { return !mSession.transferOut().isTransferring(); }, QDeadlineTimer(QDeadlineTimer::Forever));
    return mTransferCompleted;
}
