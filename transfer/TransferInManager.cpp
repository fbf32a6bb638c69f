#include "transfer/TransferInManager.h"

#include "common/Log.h"
#include "midi/MIDIComms.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"

#include <QMetaMethod>

TransferInManager::TransferInManager(QObject* parent)
    : QObject(parent)
    , Singleton<TransferInManager>(this)
{
    qRegisterMetaType<TransferBuffer*>("TransferBuffer*");
    qRegisterMetaType<TempoMapImage>("TempoMapImage");
    mCurrentPage.reset(1024);
}

TransferInManager::~TransferInManager() = default;

void TransferInManager::decodeMessage(const std::uint8_t* bytes, int length)
{
    if (!SysEx::isOwnMessage(bytes, length))
        return;
    if (length <= SysEx::kCodeOffset) {
        QVN_LOG << "Received : message too short for its kind, ignored (" << length << "bytes)";
        return;
    }
    switch (bytes[SysEx::kTypeOffset]) {
    case MSG_ACK:
        decodeAcknowledgement(bytes, length, true);
        break;
    case MSG_NACK:
        decodeAcknowledgement(bytes, length, false);
        break;
    case MSG_COMMAND:
        if (bytes[SysEx::kCodeOffset] == CMD_TEMPOMAP_PAGE_HEADER)
            decodePageHeader(bytes, length);
        else if (bytes[SysEx::kCodeOffset] == CMD_TEMPOMAP_PAGE_DATA)
            decodeDataPacket(bytes, length);
        break;
    default:
        break;
    }
}

void TransferInManager::decodeAcknowledgement(const std::uint8_t* bytes, int length, bool positive)
{
    auto* body = new TransferBuffer(bytes + SysEx::kCodeOffset, length - SysEx::kCodeOffset);
    if (body->size() == 0) {
        QVN_LOG << "Received : acknowledgement without a code, ignored";
        delete body;
        return;
    }
    const QString line = QString::asprintf(positive ? "Received : ACK id : 0x%X" : "Received : ACK ERROR id : 0x%X",
                                           unsigned(body->at(0)));
    QVN_LOG << line;
    // From the emission on the buffer belongs to the receiver.
    if (positive) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TransferInManager::sigOnSysExCommandAck)))
            emit sigOnSysExCommandAck(body);
        else
            delete body;
    } else {
        if (isSignalConnected(QMetaMethod::fromSignal(&TransferInManager::sigOnSysExCommandNack)))
            emit sigOnSysExCommandNack(body);
        else
            delete body;
    }
}

void TransferInManager::decodePageHeader(const std::uint8_t* bytes, int length)
{
    SysEx::PageHeader header;
    if (!SysEx::parsePageHeader(bytes, length, header)) {
        QVN_LOG << " incoming page header too short, ignored (" << length << "bytes)";
        return;
    }
    mPageNumber = header.page;
    mLastPageIndex = header.lastPage;
    mCurrentCrc = header.crc;
    QVN_LOG << " incoming page header ID: " << mPageNumber << " total pages: " << mLastPageIndex
            << " page CRC: " << header.crc;
    // The first page starts a new image; every header starts its page afresh,
    // so a page sent again replaces itself.
    if (mPageNumber == 0)
        mPages.clear();
    startPage();
}

void TransferInManager::startPage()
{
    mCurrentPage.reset(1024);
    mCurrentDamaged = false;
}

void TransferInManager::decodeDataPacket(const std::uint8_t* bytes, int length)
{
    std::uint16_t packet = 0;
    if (!SysEx::parsePacketNumber(bytes, length, packet)) {
        QVN_LOG << " incoming page packet too short, ignored (" << length << "bytes)";
        return;
    }
    if (packet == 0)
        startPage();
    QVN_LOG << " page packetID: " << packet;

    const SysEx::PayloadStatus status = SysEx::decodePayload(bytes, length, mCurrentPage);
    if (status != SysEx::PayloadStatus::WellFormed) {
        mCurrentDamaged = true;
        sendAnswer(MSG_NACK, bytes[SysEx::kCodeOffset], bytes + 8);
        QVN_LOG << " <<<< SYSEX ERROR";
    }

    std::size_t total = std::size_t(mCurrentPage.size());
    for (const Page& page : mPages)
        total += page.bytes.size();
    QVN_LOG << "total payload received: " << total;

    if (packet == SysEx::LAST_PACKET_ID) {
        QVN_LOG << "<<LAST PACKET";
        QVN_LOG << "IN PAYLOAD SIZE: " << total;
        finishPage(bytes);
    }
}

void TransferInManager::finishPage(const std::uint8_t* bytes)
{
    const std::uint32_t crc = pageCrc(mCurrentPage.data(), mCurrentPage.size());
    if (crc != mCurrentCrc)
        QVN_LOG << " page CRC mismatch on page" << mPageNumber << ": computed" << crc << "announced"
                << mCurrentCrc;

    if (mPages.size() <= mPageNumber)
        mPages.resize(std::size_t(mPageNumber) + 1);
    Page& page = mPages[mPageNumber];
    page.bytes.assign(mCurrentPage.data(), mCurrentPage.data() + mCurrentPage.size());
    page.received = true;
    page.damaged = mCurrentDamaged;
    mCurrentPage.reset(1024);

    if (mPageNumber != mLastPageIndex) {
        sendAnswer(MSG_ACK, CMD_REQUEST_NEXT_PAGE, bytes + 8);
        return;
    }

    sendAnswer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE, bytes + 8);
    QVN_LOG << "<<LAST TEMPOMAP PAGE RECEIVED";

    auto image = QSharedPointer<TransferBuffer>::create();
    image->reset(int(mPages.size()) * 1024);
    for (std::size_t i = 0; i <= mLastPageIndex; ++i) {
        if (i >= mPages.size() || !mPages[i].received || mPages[i].damaged) {
            QVN_LOG << "<<TEMPOMAP DOWNLOAD NOT TAKEN: page" << int(i)
                    << (i < mPages.size() && mPages[i].damaged ? "is damaged" : "is missing");
            mPages.clear();
            return;
        }
        image->append(mPages[i].bytes.data(), int(mPages[i].bytes.size()));
    }
    mPages.clear();
    emit sigTempoMapReceived(image);
}

void TransferInManager::sendAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t* bytes8to11)
{
    const SysEx::AckMessage answer = SysEx::packetAnswer(type, code, bytes8to11);
    MIDIComms::sendToDevice(answer.data(), std::uint32_t(answer.size()));
}
