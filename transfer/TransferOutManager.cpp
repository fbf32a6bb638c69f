#include "transfer/TransferOutManager.h"

#include "common/Log.h"
#include "common/ThreadHandOver.h"
#include "device/DeviceFacts.h"
#include "midi/MIDIComms.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferThread.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

TransferOutManager::TransferOutManager(QObject* parent)
    : QObject(parent)
    , Singleton<TransferOutManager>(this)
    , mTempoMapCapacity(DeviceFacts::kTempoMapCapacity)
    , mTimeout(new QTimer(this))
    , mSettle(new QTimer(this))
    , mSender(std::make_unique<TransferThread>())
{
    qRegisterMetaType<TransferBuffer*>("TransferBuffer*");
    mTimeout->setSingleShot(true);
    mTimeout->setTimerType(Qt::PreciseTimer);
    connect(mTimeout, &QTimer::timeout, this, &TransferOutManager::OnTimeout);
    mSettle->setSingleShot(true);
    connect(mSettle, &QTimer::timeout, this, &TransferOutManager::onSettled);
    connect(mSender.get(), &TransferThread::packetSent, this, &TransferOutManager::onPacketSent,
            Qt::QueuedConnection);
    // Queued like the device's answers: it is handled before every answer
    // that arrives after the last packet, and after every one before it.
    connect(mSender.get(), &TransferThread::lastPacketSending, this, &TransferOutManager::onLastPacketSending,
            Qt::QueuedConnection);
}

TransferOutManager::~TransferOutManager()
{
    // Waited for, never cut off: the sender could hold the send lock.
    mSender.reset();
    // Answers queued for this object own their buffers; Qt would drop the
    // events with the object and the buffers with them. Delivered here, they
    // are only freed.
    mState = UploadState::Idle;
    mClosing = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TransferOutManager::sendShortCommand(std::uint8_t code)
{
    const SysEx::ShortCommand message = SysEx::shortCommand(code);
    MIDIComms::sendToDevice(message.data(), std::uint32_t(message.size()));
}

void TransferOutManager::sendConnectRequest()
{
    // Stays false until the device confirms with CMD_CONFIRM_CONNECTED.
    mConnected = false;
    emit sigQVNConnected(false);
    sendShortCommand(CMD_CONNECT);
}

void TransferOutManager::sendBootModeRequest()
{
    sendShortCommand(CMD_REQUEST_BOOTMODE);
}

void TransferOutManager::sendFirmwareVersionRequest()
{
    sendShortCommand(CMD_REQUEST_FIRMWARE_VERSION);
}

void TransferOutManager::sendHardwareVersionRequest()
{
    sendShortCommand(CMD_REQUEST_HARDWARE_VERSION);
}

// The request is counted before the command goes out; the other way round, a quick first header
// could still be judged by the state of the download before.
void TransferOutManager::sendTempoMapRequest()
{
    // What the device sends now is a new download, whatever came before.
    if (TransferInManager* in = TransferInManager::instance())
        in->tempoMapsRequested();
    sendShortCommand(CMD_REQUEST_TEMPOMAP);
}

void TransferOutManager::sendClearTempoMaps()
{
    sendShortCommand(CMD_CLEAR_TEMPOMAPS);
}

bool TransferOutManager::startUpload(const UploadPages& pages)
{
    mTimeout->stop();
    mSettle->stop();
    mUpload = pages;
    mPageIndex = 0;
    mRefusals = 0;
    mTimeoutResends = 0;
    mCopies = 1;
    mPageTimeoutMs = DeviceFacts::kPageTimeoutMs;
    mSlowestSingleMs = -1;
    ++mGeneration;
    emit startProgress(tr("Data transfer in progress"));
    if (mUpload.isEmpty()) {
        endTransferNothingToSend();
        return false;
    }
    if (TransferInManager* in = TransferInManager::instance())
        in->setUploadRunning(true);
    sendPage(false);
    return true;
}

void TransferOutManager::sendPage(bool again)
{
    const UploadPages::Page page = mUpload.page(mPageIndex);
    QVN_LOG << "Next page header ID: " << page.index << " total pages: " << mUpload.lastPageIndex()
            << " CRC: " << page.crc;
    mState = UploadState::Sending;
    ++mPageSerial;
    QVN_LOG << "Next Firmware page prepared: " << page.length;
    TransferThread::Copy copy;
    copy.pages = mUpload;
    copy.index = mPageIndex;
    copy.serial = mPageSerial;
    copy.generation = mGeneration;
    copy.withData = isConnected();
    mSender->send(std::move(copy));
    mLastCopy.start();
    if (!again || mCopies == 1)
        mFirstCopy.start();
    mTimeout->start(mPageTimeoutMs);
    if (again)
        QVN_LOG << " resent page: " << page.index;
}

void TransferOutManager::onPacketSent(int generation, int percent)
{
    // Progress of a transfer that has ended would show the dialog again.
    if (mState != UploadState::Idle && generation == mGeneration)
        emit setProgressValue(percent);
}

void TransferOutManager::onLastPacketSending(int serial)
{
    if (mState == UploadState::Sending && serial == mPageSerial)
        mState = UploadState::AwaitingAnswer;
}

bool TransferOutManager::isAnswerToThePage(const char* what, const TransferBuffer& answer)
{
    switch (mState) {
    case UploadState::Idle:
        QVN_LOG << what << "ignored: no transfer in progress";
        return false;
    case UploadState::Sending:
        QVN_LOG << what << "ignored: it came before the last packet of the page";
        return false;
    case UploadState::AwaitingAnswer:
    case UploadState::Settling:
        break;
    }
    // Only ports that keep time say when; the last packet's number may still
    // be on its way from the sender, and then it has not gone out either.
    if (answer.arrival() != 0) {
        const std::uint64_t lastPacket = mSender->lastPacketOf(mPageSerial);
        MIDIComms* comms = MIDIComms::instance();
        const bool wentOut = lastPacket != TransferThread::kNotYetSent
            && (lastPacket == 0 || !comms || comms->wentOutBefore(lastPacket, answer.arrival()));
        if (!wentOut) {
            QVN_LOG << what << "ignored: it arrived before the last packet of the page went out";
            return false;
        }
    }
    return true;
}

void TransferOutManager::endTransfer(bool completed, const QString& text)
{
    mTimeout->stop();
    mSettle->stop();
    mState = UploadState::Idle;
    ++mGeneration;
    if (TransferInManager* in = TransferInManager::instance())
        in->setUploadRunning(false);
    emit setProgressValue(100);
    // The pages go with their upload; a firmware image stays held by its
    // source, so that "Update" can send it again.
    mUpload = UploadPages();
    emit sigTransferEnded(completed, text);
}

QString TransferOutManager::failureText() const
{
    return mUpload.kind() == UploadPages::Kind::Firmware ? tr("QVN firmware update failed")
                                                         : tr("Tempo Map transfer failed");
}

QString TransferOutManager::updateAgainText()
{
    return tr("It stays in its firmware loader: run the update again.");
}

QString TransferOutManager::refusalText() const
{
    const bool firmware = mUpload.kind() == UploadPages::Kind::Firmware;
    const int page = mPageIndex + 1;
    const int pages = mUpload.lastPageIndex() + 1;
    // Refused after the last page: the device checked what it got as a whole.
    const bool whole = page >= pages;
    if (firmware)
        return (whole ? tr("QVN firmware update failed: the Quavrint Sync refused the image it received as a whole.")
                      : tr("QVN firmware update failed: the Quavrint Sync ended the transfer at page %1 of %2.")
                            .arg(page)
                            .arg(pages))
            + QLatin1Char('\n') + updateAgainText();
    return (whole ? tr("Tempo Map transfer failed: the Quavrint Sync refused the tempo maps it received as a whole.")
                  : tr("Tempo Map transfer failed: the Quavrint Sync ended the transfer at page %1 of %2.")
                        .arg(page)
                        .arg(pages))
        + QLatin1Char('\n') + tr("Sync again to send them once more.");
}

void TransferOutManager::endTransferNothingToSend()
{
    QVN_LOG << "Transfer ended: there is no page to send";
    endTransfer(false, tr("QVN transfer failed: there is no data to send"));
}

void TransferOutManager::abortTransfer(const QString& text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { abortTransfer(text); }, Qt::QueuedConnection);
        return;
    }
    if (mState == UploadState::Idle)
        return;
    QVN_LOG << "Transfer ended:" << text;
    endTransfer(false, text);
}

QString TransferOutManager::disconnectedText()
{
    return tr("The Quavrint Sync was disconnected during the transfer");
}

QString TransferOutManager::midiSystemGoneText()
{
    return tr("The transfer failed: the MIDI system went away");
}

void TransferOutManager::sendFailed(const QString& reason, bool midiSystemGone)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, reason, midiSystemGone] { sendFailed(reason, midiSystemGone); }, Qt::QueuedConnection);
        return;
    }
    if (mState == UploadState::Idle)
        return;
    abortTransfer(midiSystemGone ? midiSystemGoneText()
                                 : tr("%1: a message could not be sent to the Quavrint Sync (%2)")
                                       .arg(failureText(), reason));
}

QString TransferOutManager::versionString(const TransferBuffer& body)
{
    // The digits are bytes 5 to 9, so at least 10 bytes are needed. Values 1, 0, 2, 1, 5 there
    // read as 1.02.15; a shorter body gives an empty string, which reportVersion takes as no
    // version.
    if (body.size() < 10)
        return QString();
    return QStringLiteral("%1.%2%3.%4%5")
        .arg(body.at(5))
        .arg(body.at(6))
        .arg(body.at(7))
        .arg(body.at(8))
        .arg(body.at(9));
}

void TransferOutManager::reportVersion(const TransferBuffer& body, const char* label, bool hardware)
{
    const QString version = versionString(body);
    if (version.isEmpty()) {
        QVN_LOG << label << "answer too short, ignored";
        return;
    }
    QVN_LOG << label << version;
    if (hardware)
        emit setHardwareVersionStr(version);
    else
        emit setFirmwareVersionStr(version);
}

void TransferOutManager::OnSigSysExCommandAck(TransferBuffer* message)
{
    ThreadHandOver::takeOver(message);
    std::unique_ptr<TransferBuffer> body(message);
    if (!body || body->size() == 0 || mClosing)
        return;

    switch (body->at(0)) {
    case CMD_REQUEST_NEXT_PAGE: {
        QVN_LOG << "Received : CMD_REQUEST_NEXT_PAGE";
        if (!isAnswerToThePage("Received : CMD_REQUEST_NEXT_PAGE", *body))
            return;
        answered(true);
        break;
    }
    case CMD_FIRMWARE_TRANSFER_COMPLETE: {
        QVN_LOG << "Received : CMD_FIRMWARE_TRANSFER_COMPLETE ";
        if (!isAnswerToThePage("Received : CMD_FIRMWARE_TRANSFER_COMPLETE", *body))
            return;
        endTransfer(true, mUpload.kind() == UploadPages::Kind::Firmware ? tr("QVN firmware update successful")
                                                                        : tr("Tempo Map transfer successful"));
        break;
    }
    case CMD_HARDWARE_VERSION:
        reportVersion(*body, "Received : HARDWARE VERSION: ", true);
        break;
    case CMD_FIRMWARE_VERSION:
        reportVersion(*body, "Received : FIRMWARE VERSION: ", false);
        break;
    case CMD_CONFIRM_CONNECTED:
        sendBootModeRequest();
        sendFirmwareVersionRequest();
        sendHardwareVersionRequest();
        QVN_LOG << "Received : CMD_CONFIRM_CONNECTED";
        mConnected = true;
        emit sigQVNConnected(true);
        break;
    case CMD_CONFIRM_BOOTMODE:
        QVN_LOG << "Received : CMD_CONFIRM_BOOTMODE";
        if (body->size() < 2) {
            QVN_LOG << "Received : CMD_CONFIRM_BOOTMODE answer too short, ignored";
            return;
        }
        emit sigQVNBootMode(body->at(1) != 0);
        if (body->at(1) == 0)
            sendTempoMapRequest();
        break;
    default:
        break;
    }
}

void TransferOutManager::OnSigSysExCommandNack(TransferBuffer* message)
{
    ThreadHandOver::takeOver(message);
    std::unique_ptr<TransferBuffer> body(message);
    if (!body || body->size() == 0 || mClosing)
        return;

    switch (body->at(0)) {
    case CMD_REQUEST_NEXT_PAGE: {
        QVN_LOG << "Received next page request NACK";
        if (!isAnswerToThePage("Received next page request NACK", *body))
            return;
        answered(false);
        break;
    }
    case CMD_FIRMWARE_TRANSFER_COMPLETE: {
        // Named as the acknowledgement is: whether it is this transfer's,
        // or a stray one ignored, the line says which answer it was.
        QVN_LOG << "Received : CMD_FIRMWARE_TRANSFER_COMPLETE refusal";
        if (!isAnswerToThePage("Received : CMD_FIRMWARE_TRANSFER_COMPLETE refusal", *body))
            return;
        QVN_LOG << "Transfer ended: the device refused the transfer at page" << mPageIndex << "of"
                << mUpload.lastPageIndex();
        endTransfer(false, refusalText());
        break;
    }
    default:
        // Refusals of other codes do not concern a running page: its time-out
        // keeps running.
        break;
    }
}

void TransferOutManager::lengthenTimeout(qint64 waited)
{
    if (waited * 2 > mPageTimeoutMs) {
        mPageTimeoutMs = int(std::min<qint64>(waited * 2, DeviceFacts::kMaxPageTimeoutMs));
        QVN_LOG << "The device answered page" << mPageIndex << "after" << waited << "ms: pages wait"
                << mPageTimeoutMs << "ms for their answer";
    }
}

void TransferOutManager::firstAnswerOfCopies()
{
    // Either the first copy's answer, late, or the answer to a later copy,
    // the first copy or its answer lost (an asynchronous server under load
    // loses MIDI). A device whose pace is known from pages answered once is
    // taken to have lost one: growing the wait on every loss would make each
    // loss cost more. Before that, it may be a device slower than the
    // time-out: the wait grows for the other copies' answers, and shrinks
    // back if they do not come.
    mFirstAnswerMs = mFirstCopy.elapsed();
    mGuessedSlow = mSlowestSingleMs < 0;
    mTimeoutBeforeGuess = mPageTimeoutMs;
    if (mGuessedSlow)
        lengthenTimeout(mFirstAnswerMs);
}

void TransferOutManager::answered(bool accepted)
{
    mTimeout->stop();
    if (mCopies == 1) {
        const qint64 waited = mFirstCopy.elapsed();
        mSlowestSingleMs = std::max(mSlowestSingleMs, waited);
        lengthenTimeout(waited);
    }
    if (mCopies > 1) {
        if (mState != UploadState::Settling) {
            firstAnswerOfCopies();
            mState = UploadState::Settling;
            mAnswers = 0;
            mAccepted = 0;
            // The answers of the other copies are the page's until a page
            // time-out after the last copy says they were lost.
            mSettle->start(int(std::max<qint64>(1, mPageTimeoutMs - mLastCopy.elapsed())));
        }
        ++mAnswers;
        if (accepted)
            ++mAccepted;
        if (mAnswers < mCopies)
            return; // the next answer is this page's too
        mSettle->stop();
        accepted = mAccepted > 0;
        QVN_LOG << "Page" << mPageIndex << "answered for each of its" << mCopies << "copies";
        // Every copy answered: the first answer was the first copy's.
        lengthenTimeout(mFirstAnswerMs);
    }
    mCopies = 1;
    if (accepted)
        pageAccepted();
    else
        pageRefused();
}

void TransferOutManager::onSettled()
{
    if (mState != UploadState::Settling)
        return;
    QVN_LOG << "Page" << mPageIndex << "answered for" << mAnswers << "of its" << mCopies << "copies";
    if (mGuessedSlow && mPageTimeoutMs != mTimeoutBeforeGuess) {
        // A late device answers every copy: a copy or an answer was lost.
        mPageTimeoutMs = mTimeoutBeforeGuess;
        QVN_LOG << "Not every copy was answered: pages wait" << mPageTimeoutMs << "ms for their answer again";
    }
    mCopies = 1;
    if (mAccepted > 0)
        pageAccepted();
    else
        pageRefused();
}

void TransferOutManager::pageAccepted()
{
    mRefusals = 0;
    mTimeoutResends = 0;
    if (++mPageIndex >= mUpload.pageCount()) {
        // Only the device's confirmation completes a transfer.
        endTransferNothingToSend();
        return;
    }
    sendPage(false);
}

void TransferOutManager::pageRefused()
{
    if (++mRefusals >= DeviceFacts::kMaxPageRefusals) {
        QVN_LOG << "Transfer ended: page" << mPageIndex << "refused" << mRefusals << "times";
        endTransfer(false, (mUpload.kind() == UploadPages::Kind::Firmware
                                ? tr("QVN firmware update failed: the Quavrint Sync refused page %1 of %2 %3 "
                                     "times")
                                : tr("Tempo Map transfer failed: the Quavrint Sync refused page %1 of %2 %3 "
                                     "times"))
                               .arg(mPageIndex + 1)
                               .arg(mUpload.lastPageIndex() + 1)
                               .arg(mRefusals));
        return;
    }
    sendPage(true);
}

void TransferOutManager::OnTimeout()
{
    // Settling, the page's time-out is over: the settling has one of its own.
    if (mState == UploadState::Idle || mState == UploadState::Settling)
        return;
    // A device unplugged in the middle of a page stops answering; say so
    // rather than that it was slow.
    MIDIComms* comms = MIDIComms::instance();
    if (comms && comms->isMidiSystemGone()) {
        endTransfer(false, midiSystemGoneText());
        return;
    }
    const bool gone = !comms || !comms->isDevicePresent();
    if (gone) {
        endTransfer(false, disconnectedText());
        return;
    }
    if (mTimeoutResends < DeviceFacts::kPageTimeoutResends) {
        ++mTimeoutResends;
        ++mCopies;
        sendPage(true);
        QVN_LOG << "No answer to page" << mPageIndex << "in time: sent again," << mTimeoutResends << "of"
                << DeviceFacts::kPageTimeoutResends;
        return;
    }
    endTransfer(false, tr("QVN transfer timed out"));
}
