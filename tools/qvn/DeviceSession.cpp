#include "DeviceSession.h"
#include "device/DeviceFacts.h"

#include "Console.h"

#include "common/ThreadHandOver.h"
#include "midi/MIDIComms.h"
#include "midi/MIDICommsFactory.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"

#include <QEventLoop>
#include <QTimer>

// The deadline starts to run here, not in connectDevice, so time spent between the two is taken
// from the wait.
DeviceSession::DeviceSession(int timeoutMs)
    : mTimeoutMs(timeoutMs)
    , mDeadline(timeoutMs)
    , mFileManager(new FileManager())
    , mTransferOut(new TransferOutManager(this))
    , mTransferIn(new TransferInManager(this))
{
    // Queued delivery copies the arguments through Qt's meta-type system, so the type is
    // registered before the queued connections below that carry it.
    qRegisterMetaType<TempoMapImage>("TempoMapImage");
    connect(mTransferOut, &TransferOutManager::sigQVNConnected, this, &DeviceSession::onConnected);
    connect(mTransferOut, &TransferOutManager::sigQVNBootMode, this, &DeviceSession::onBootMode);
    connect(mTransferOut, &TransferOutManager::setHardwareVersionStr, this, &DeviceSession::onHardwareVersion,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::setFirmwareVersionStr, this, &DeviceSession::onFirmwareVersion,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::sigTransferEnded, this, &DeviceSession::onTransferEnded);
    // Both are emitted on this thread: the bar is drawn before the outcome is told.
    connect(mTransferOut, &TransferOutManager::startProgress, &mProgress, &ProgressBar::start);
    connect(mTransferOut, &TransferOutManager::setProgressValue, &mProgress, &ProgressBar::setValue);
    // Acks and nacks reach the sending manager through the event loop, so an upload moves on while
    // one of the waits below runs its loop.
    connect(mTransferIn, &TransferInManager::sigOnSysExCommandAck, mTransferOut,
            &TransferOutManager::OnSigSysExCommandAck, Qt::QueuedConnection);
    connect(mTransferIn, &TransferInManager::sigOnSysExCommandNack, mTransferOut,
            &TransferOutManager::OnSigSysExCommandNack, Qt::QueuedConnection);
    connect(mTransferIn, &TransferInManager::sigTempoMapReceived, this, &DeviceSession::onTempoMapReceived,
            Qt::QueuedConnection);
    connect(mTransferIn, &TransferInManager::sigTempoMapNotTaken, this, &DeviceSession::onTempoMapNotTaken,
            Qt::QueuedConnection);
}

DeviceSession::~DeviceSession()
{
    // The window's order: the port service first, so nothing arrives any more.
    delete mComms;
    mComms = nullptr;
    // mProgress is a member and outlives this body, so the manager that signals to it is gone
    // before it is.
    delete mFileManager;
    delete mTransferIn;
    delete mTransferOut;
}

void DeviceSession::probe()
{
    delete mComms;
    mComms = MIDICommsFactory::create();
    const QString name = QString::fromUtf8(DeviceFacts::kPortName);
    mComms->openPortsByName(name, name);
    if (mComms->isInputOpen() && mComms->isOutputOpen()) {
        mPortsFound = true;
        mTransferOut->sendConnectRequest();
    }
}

bool DeviceSession::waitUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    // A condition that already holds returns without running the loop, so no pending event is
    // handled in that case.
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    // The condition is polled every 10 ms instead of being tied to particular signals, so it may
    // test anything the slots change. The wait can overrun its deadline by about one such step.
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(10);
    loop.exec();
    // Asked once more, so that an answer that came together with the deadline still counts.
    return done();
}

bool DeviceSession::waitTicking(const std::function<bool()>& done, const std::function<void()>& tick)
{
    while (!done() && !mDeadline.hasExpired()) {
        const QDeadlineTimer nextTick(qMin<qint64>(DeviceFacts::kPollIntervalMs, mDeadline.remainingTime()));
        if (waitUntil(done, nextTick))
            break;
        tick();
    }
    return done();
}

bool DeviceSession::handshakeDone() const
{
    // An empty version means "not told yet", so a device that sent an empty text would be asked
    // again.
    return mConnected && mMode != Mode::Unknown && !mHardware.isEmpty() && !mFirmware.isEmpty();
}

QString DeviceSession::waitedText() const
{
    // This is the whole time-out given to the session, not the time that really passed in the
    // wait.
    const double seconds = mTimeoutMs / 1000.0;
    return QStringLiteral("%1 %2").arg(seconds).arg(seconds == 1 ? QStringLiteral("second")
                                                                 : QStringLiteral("seconds"));
}

bool DeviceSession::connectDevice()
{
    while (!mConnected && !mDeadline.hasExpired()) {
        probe();
        // As often as the window polls.
        const QDeadlineTimer nextProbe(qMin<qint64>(DeviceFacts::kPollIntervalMs, mDeadline.remainingTime()));
        waitUntil([this] { return mConnected; }, nextProbe);
    }
    // As the window does: what the device did not tell after it answered
    // (the MIDI system lost a question or its answer) is asked again.
    if (mConnected && waitTicking([this] { return handshakeDone(); }, [this] {
            if (mMode == Mode::Unknown)
                mTransferOut->sendBootModeRequest();
            if (mFirmware.isEmpty())
                mTransferOut->sendFirmwareVersionRequest();
            if (mHardware.isEmpty())
                mTransferOut->sendHardwareVersionRequest();
        }))
        return true;

    const QString waited = waitedText();
    if (!mPortsFound)
        Console::err(QStringLiteral("The Quavrint Sync was not found: no MIDI ports named %1 within %2")
                         .arg(QString::fromUtf8(DeviceFacts::kPortName), waited));
    else if (!mConnected)
        Console::err(QStringLiteral("The Quavrint Sync did not answer within %1").arg(waited));
    else
        Console::err(QStringLiteral("The Quavrint Sync did not tell its %1 within %2")
                         .arg(mMode == Mode::Unknown ? QStringLiteral("mode")
                                  : mFirmware.isEmpty() ? QStringLiteral("firmware version")
                                                        : QStringLiteral("hardware version"),
                              waited));
    return false;
}

bool DeviceSession::waitForTempoMaps(bool quiet)
{
    // As the window does: tempo maps asked for of which nothing came for a
    // poll interval (the request, a page or an answer lost) are asked again.
    int asks = 0;
    waitTicking([this] { return !mTempoMaps.isNull() || !mTempoMapsDamage.isNull(); }, [&] {
        if (asks < DeviceFacts::kTempoMapAsks && mTransferIn->isDownloadStalled(DeviceFacts::kPollIntervalMs)) {
            ++asks;
            mTransferOut->sendTempoMapRequest();
        }
    });
    if (!mTempoMaps.isNull())
        return true;
    if (quiet)
        return false;
    if (!mTempoMapsDamage.isNull()) {
        Console::err(QStringLiteral("The tempo maps read from the Quavrint Sync are damaged: %1").arg(mTempoMapsDamage));
        return false;
    }
    Console::err(QStringLiteral("The Quavrint Sync did not send its tempo maps within %1").arg(waitedText()));
    return false;
}

bool DeviceSession::requestTempoMaps()
{
    // Both results are cleared before asking, because a leftover of either would end the wait at
    // once with the old outcome. The damage has to become a null string, not just an empty one,
    // since the wait tests isNull.
    mTempoMaps.reset();
    mTempoMapsDamage = QString();
    mDeadline = QDeadlineTimer(mTimeoutMs);
    mTransferOut->sendTempoMapRequest();
    return waitForTempoMaps();
}

bool DeviceSession::runTransfer(const std::function<void()>& start)
{
    // Cleared first, so that a `start` that begins no transfer, and hence ends the wait
    // immediately, does not return the success of an earlier one.
    mTransferCompleted = false;
    start();
    // Every page is guarded by the manager's own time-out, so the transfer ends.
    waitUntil([this] { return !mTransferOut->isTransferring(); }, QDeadlineTimer(QDeadlineTimer::Forever));
    return mTransferCompleted;
}

void DeviceSession::onConnected(bool state)
{
    mConnected = state;
}

void DeviceSession::onBootMode(bool state)
{
    mMode = state ? Mode::Boot : Mode::Normal;
}

void DeviceSession::onHardwareVersion(QString version)
{
    mHardware = version;
}

void DeviceSession::onFirmwareVersion(QString version)
{
    mFirmware = version;
}

void DeviceSession::onTempoMapReceived(const TempoMapImage& image)
{
    ThreadHandOver::takeOver(image.data());
    mTempoMaps = image;
}

void DeviceSession::onTempoMapNotTaken(const QString& reason)
{
    ThreadHandOver::takeOver(reason.constData());
    mTempoMapsDamage = reason;
}

void DeviceSession::onTransferEnded(bool completed, QString text)
{
    mTransferCompleted = completed;
    Console::err(text);
}
