#include "transfer/TransferOutManager.h"

#include "app/QuavrintSync.h"
#include "common/Dialogs.h"
#include "common/Log.h"
#include "midi/MIDIComms.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferThread.h"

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
    , mTransferMode(TRANSFER_NONE)
    , mTempoMapCapacity(kTempoMapCapacity)
    , mTransferActive(false)
    , mGeneration(0)
{
    qRegisterMetaType<TransferBuffer*>("TransferBuffer*");
    mTimeout->setSingleShot(true);
    mTimeout->setTimerType(Qt::PreciseTimer);
    connect(mTimeout, &QTimer::timeout, this, &TransferOutManager::OnTimeout);
    connect(mWorker, &TransferThread::packetSent, this, &TransferOutManager::onPacketSent,
            Qt::QueuedConnection);
}

TransferOutManager::~TransferOutManager()
{
    // Waited for, never terminated: a killed worker could hold the send lock.
    mWorker->wait();
    delete mWorker;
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
    sendShortCommand(CMD_REQUEST_TEMPOMAP);
}

void TransferOutManager::sendClearTempoMaps()
{
    sendShortCommand(CMD_CLEAR_TEMPOMAPS);
}

void TransferOutManager::beginTransfer(int totalBytes, int mode)
{
    mProgressTotal = totalBytes;
    mProgressConfirmed = 0;
    mTransferMode = mode;
    mTransferActive = true;
    ++mGeneration;
    emit startProgress(tr("Data transfer in progress"));
}

void TransferOutManager::sendPageHeader(std::uint16_t page, std::uint16_t lastPage, std::uint32_t crc)
{
    QVN_LOG << "Next page header ID: " << page << " total pages: " << lastPage << " CRC: " << crc;
    const std::uint8_t kind = mTransferMode == TRANSFER_FIRMWARE ? CMD_FIRMWARE_PAGE_HEADER : CMD_TEMPOMAP_PAGE_HEADER;
    const SysEx::PageHeaderMessage message = SysEx::pageHeader(kind, page, lastPage, crc);
    MIDIComms::sendToDevice(message.data(), std::uint32_t(message.size()));
}

void TransferOutManager::sendPageData(const std::uint8_t* data, std::uint16_t length)
{
    if (!data || length == 0)
        return;
    // The device may answer while the worker is still returning from the
    // previous page; the page buffer is refilled only once it has ended.
    mWorker->wait();
    mPacketCounter = 0;
    mPacketKind = mTransferMode == TRANSFER_FIRMWARE ? CMD_FIRMWARE_PAGE_DATA : CMD_TEMPOMAP_PAGE_DATA;
    mPage.reset(length);
    mPage.append(data, length);
    QVN_LOG << "Next Firmware page prepared: " << mPage.size();
    mDataMessageType = MSG_COMMAND;
    mWorker->start();
    mTimeout->start(kPageTimeoutMs);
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

void TransferOutManager::endTransfer()
{
    mTimeout->stop();
    mTransferActive = false;
    ++mGeneration;
    emit setProgressValue(100);
}

void TransferOutManager::endTransferNothingToSend()
{
    if (!mTransferActive)
        return;
    QVN_LOG << "Transfer ended: there is no page to send";
    endTransfer();
    if (FileManager* source = FileManager::instance())
        source->releaseSource(false);
    Dialogs::information(QuavrintSync::instance(), tr("QVN transfer failed: there is no data to send"));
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
    std::unique_ptr<TransferBuffer> body(message);
    if (!body || body->size() == 0)
        return;

    switch (body->at(0)) {
    case CMD_REQUEST_NEXT_PAGE: {
        QVN_LOG << "Received : CMD_REQUEST_NEXT_PAGE";
        if (!mTransferActive) {
            QVN_LOG << "Received : CMD_REQUEST_NEXT_PAGE ignored: no transfer in progress";
            return;
        }
        mTimeout->stop();
        mProgressConfirmed += mPage.size();
        FileManager* source = FileManager::instance();
        if (!source)
            return;
        source->advancePage();
        if (!source->sendPage())
            endTransferNothingToSend();
        break;
    }
    case CMD_FIRMWARE_TRANSFER_COMPLETE: {
        QVN_LOG << "Received : CMD_FIRMWARE_TRANSFER_COMPLETE ";
        if (!mTransferActive) {
            QVN_LOG << "Received : CMD_FIRMWARE_TRANSFER_COMPLETE ignored: no transfer in progress";
            return;
        }
        const bool firmware = mTransferMode == TRANSFER_FIRMWARE;
        endTransfer();
        Dialogs::information(QuavrintSync::instance(), firmware ? tr("QVN firmware update successful")
                                                                : tr("Tempo Map transfer successful"));
        FileManager* source = FileManager::instance();
        if (source)
            source->releaseSource(true);
        emit sigFirmwareUpdateComplete(source && source->hasSource());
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
    std::unique_ptr<TransferBuffer> body(message);
    if (!body || body->size() == 0)
        return;

    switch (body->at(0)) {
    case CMD_REQUEST_NEXT_PAGE: {
        QVN_LOG << "Received next page request NACK";
        if (!mTransferActive) {
            QVN_LOG << "Received next page request NACK ignored: no transfer in progress";
            return;
        }
        mTimeout->stop();
        FileManager* source = FileManager::instance();
        if (!source || !source->resendPage())
            endTransferNothingToSend();
        break;
    }
    case CMD_FIRMWARE_TRANSFER_COMPLETE: {
        if (!mTransferActive) {
            QVN_LOG << "Received : transfer refusal ignored: no transfer in progress";
            return;
        }
        const bool firmware = mTransferMode == TRANSFER_FIRMWARE;
        endTransfer();
        Dialogs::information(QuavrintSync::instance(), firmware ? tr("QVN firmware update failed")
                                                                : tr("Tempo Map transfer failed"));
        if (FileManager* source = FileManager::instance())
            source->releaseSource(false);
        break;
    }
    default:
        // Refusals of other codes do not concern a running page: its time-out
        // keeps running.
        break;
    }
}

void TransferOutManager::OnTimeout()
{
    if (!mTransferActive)
        return;
    endTransfer();
    if (FileManager* source = FileManager::instance())
        source->releaseSource(false);
    Dialogs::information(QuavrintSync::instance(), tr("QVN transfer timed out"));
}
