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

#include <memory>

TransferOutManager::TransferOutManager(QObject* parent)
    : QObject(parent)
    , Singleton<TransferOutManager>(this)
    , mTimeout(new QTimer(this))
    , mWorker(new TransferThread(this))
    , mPacketKind(CMD_TEMPOMAP_PAGE_DATA)
    , mPacketCounter(0)
    , mDataMessageType(MSG_COMMAND)
    , mProgressTotal(0)
    , mProgressConfirmed(0)
    , mConnected(false)
    , mTempoMapCapacity(DeviceFacts::kTempoMapCapacity)
    , mTransferActive(false)
    , mGeneration(0)
    , mPageSerial(0)
    , mRefusals(0)
    , mPageSent(false)
{
    qRegisterMetaType<TransferBuffer*>("TransferBuffer*");
    mTimeout->setSingleShot(true);
    mTimeout->setTimerType(Qt::PreciseTimer);
    connect(mTimeout, &QTimer::timeout, this, &TransferOutManager::OnTimeout);
    mSettle = new QTimer(this);
    mSettle->setSingleShot(true);
    connect(mSettle, &QTimer::timeout, this, &TransferOutManager::onSettled);
    connect(mWorker, &TransferThread::packetSent, this, &TransferOutManager::onPacketSent,
            Qt::QueuedConnection);
    // Queued like the device's answers: it is handled before every answer
    // that arrives after the last packet, and after every one before it.
    connect(mWorker, &TransferThread::lastPacketSending, this, &TransferOutManager::onLastPacketSending,
            Qt::QueuedConnection);
}

TransferOutManager::~TransferOutManager()
{
    // Waited for, never terminated: a killed worker could hold the send lock.
    mWorker->waitForPage();
    delete mWorker;
    // Answers queued for this object own their buffers; Qt would drop the
    // events with the object and the buffers with them. Delivered here, they
    // are only freed.
    mTransferActive = false;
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
    mUpload = pages;
    mPageIndex = 0;
    mProgressTotal = pages.totalBytes();
    mProgressConfirmed = 0;
    mTransferActive = true;
    mRefusals = 0;
    mTimeoutResends = 0;
    mCopies = 1;
    mSettle->stop();
    ++mGeneration;
    emit startProgress(tr("Data transfer in progress"));
    if (mUpload.isEmpty()) {
        endTransferNothingToSend();
        return false;
    }
    sendPage(false);
    return true;
}

void TransferOutManager::sendPage(bool again)
{
    const UploadPages::Page page = mUpload.page(mPageIndex);
    QVN_LOG << "Next page header ID: " << page.index << " total pages: " << mUpload.lastPageIndex()
            << " CRC: " << page.crc;
    const SysEx::PageHeaderMessage header = SysEx::pageHeader(
        mUpload.headerCommand(), std::uint16_t(page.index), std::uint16_t(mUpload.lastPageIndex()), page.crc);
    MIDIComms::sendToDevice(header.data(), std::uint32_t(header.size()));

    // The device may answer while the worker is still returning from the
    // previous page; the page buffer is refilled only once it has ended.
    mWorker->waitForPage();
    ++mPageSerial;
    mPageSent = false;
    mLastPacket.store(kNotYetSent);
    mPacketCounter = 0;
    mPacketKind = mUpload.dataCommand();
    mPage.reset(page.length);
    mPage.append(page.bytes, page.length);
    QVN_LOG << "Next Firmware page prepared: " << mPage.size();
    mDataMessageType = MSG_COMMAND;
    mWorker->start();
    mTimeout->start(DeviceFacts::kPageTimeoutMs);
    if (again)
        QVN_LOG << " resent page: " << page.index;
}

int TransferOutManager::buildNextPacket(std::uint8_t* out)
{
    return SysEx::buildNextPacket(mPage, mPacketKind, mPacketCounter, mDataMessageType, out);
}

int TransferOutManager::progressPercent() const
{
    if (mProgressTotal.load() <= 0)
        return 0;
    const double sent = double(mProgressConfirmed.load()) + double(mPage.readPos());
    const int percent = int(sent / double(mProgressTotal.load()) * 100.0);
    // 100 closes the progress dialog: that is for the device's final answer.
    return percent > 99 ? 99 : percent;
}

void TransferOutManager::onPacketSent(int generation, int percent)
{
    // Progress of a transfer that has ended would show the dialog again.
    if (mTransferActive && generation == mGeneration.load())
        emit setProgressValue(percent);
}

void TransferOutManager::onLastPacketSending(int serial)
{
    if (serial == mPageSerial.load())
        mPageSent = true;
}

void TransferOutManager::lastPacketSent(int serial, std::uint64_t number)
{
    if (serial == mPageSerial.load())
        mLastPacket.store(number);
}

bool TransferOutManager::isAnswerToThePage(const char* what, const TransferBuffer& answer)
{
    if (!mTransferActive) {
        QVN_LOG << what << "ignored: no transfer in progress";
        return false;
    }
    if (!mPageSent) {
        QVN_LOG << what << "ignored: it came before the last packet of the page";
        return false;
    }
    // Only ports that keep time say when; the last packet's number may still
    // be on its way from the worker, and then it has not gone out either.
    if (answer.arrival() != 0) {
        const std::uint64_t lastPacket = mLastPacket.load();
        MIDIComms* comms = MIDIComms::instance();
        const bool wentOut = lastPacket != kNotYetSent
            && (lastPacket == 0 || !comms || comms->wentOutBefore(lastPacket, answer.arrival()));
        if (!wentOut) {
            QVN_LOG << what << "ignored: it arrived before the last packet of the page went out";
            return false;
        }
    }
    mPageSent = false; // one answer per page
    return true;
}

void TransferOutManager::endTransfer(bool completed, const QString& text)
{
    mTimeout->stop();
    mSettle->stop();
    mTransferActive = false;
    ++mGeneration;
    emit setProgressValue(100);
    mUpload = UploadPages();
    emit sigTransferEnded(completed, text);
}

QString TransferOutManager::failureText() const
{
    return mUpload.kind() == UploadPages::Kind::Firmware ? tr("QVN firmware update failed")
                                                         : tr("Tempo Map transfer failed");
}

void TransferOutManager::endTransferNothingToSend()
{
    if (!mTransferActive)
        return;
    QVN_LOG << "Transfer ended: there is no page to send";
    endTransfer(false, tr("QVN transfer failed: there is no data to send"));
}

void TransferOutManager::abortTransfer(const QString& text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, text] { abortTransfer(text); }, Qt::QueuedConnection);
        return;
    }
    if (!mTransferActive)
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
    if (!mTransferActive)
        return;
    abortTransfer(midiSystemGone ? midiSystemGoneText()
                                 : tr("%1: a message could not be sent to the Quavrint Sync (%2)")
                                       .arg(failureText(), reason));
}

QString TransferOutManager::versionString(const TransferBuffer& body)
{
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
        if (!isAnswerToThePage("Received : transfer refusal", *body))
            return;
        endTransfer(false, failureText());
        break;
    }
    default:
        // Refusals of other codes do not concern a running page: its time-out
        // keeps running.
        break;
    }
}

void TransferOutManager::answered(bool accepted)
{
    mTimeout->stop();
    if (mCopies > 1) {
        if (!mSettle->isActive()) {
            mSettleAnswers = 0;
            mSettleAccepted = false;
            mSettle->start(DeviceFacts::kPageTimeoutMs);
        }
        ++mSettleAnswers;
        mSettleAccepted = mSettleAccepted || accepted;
        if (mSettleAnswers < mCopies) {
            mPageSent = true; // the next answer is this page's too
            return;
        }
        mSettle->stop();
        accepted = mSettleAccepted;
        QVN_LOG << "Page" << mPageIndex << "answered for each of its" << mCopies << "copies";
    }
    mCopies = 1;
    if (accepted)
        pageAccepted();
    else
        pageRefused();
}

void TransferOutManager::onSettled()
{
    if (!mTransferActive)
        return;
    QVN_LOG << "Page" << mPageIndex << "answered for" << mSettleAnswers << "of its" << mCopies << "copies";
    mCopies = 1;
    mPageSent = false;
    if (mSettleAccepted)
        pageAccepted();
    else
        pageRefused();
}

void TransferOutManager::pageAccepted()
{
    mProgressConfirmed += mPage.size();
    mRefusals = 0;
    mTimeoutResends = 0;
    if (++mPageIndex >= mUpload.pageCount()) {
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
    if (!mTransferActive)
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
        sendPage(true);
        ++mTimeoutResends;
        ++mCopies;
        QVN_LOG << "No answer to page" << mPageIndex << "in time: sent again," << mTimeoutResends << "of"
                << DeviceFacts::kPageTimeoutResends;
        return;
    }
    endTransfer(false, tr("QVN transfer timed out"));
}
