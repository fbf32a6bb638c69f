#include "transfer/TransferInManager.h"

#include "common/Log.h"
#include "common/ThreadHandOver.h"
#include "device/DeviceFacts.h"
#include "midi/MIDIComms.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"

#include <QMetaMethod>

#include <algorithm>
#include <chrono>

TransferInManager::TransferInManager(QObject* parent)
    : QObject(parent)
    , Singleton<TransferInManager>(this)
{
    // Queued connections copy their arguments by registered type, so both types must be known
    // before a signal crosses threads.
    qRegisterMetaType<TransferBuffer*>("TransferBuffer*");
    qRegisterMetaType<TempoMapImage>("TempoMapImage");
    mCurrentPage.reset(kPageSize);
}

TransferInManager::~TransferInManager() = default;

void TransferInManager::decodeMessage(const std::uint8_t* bytes, int length)
{
    if (!SysEx::isOwnMessage(bytes, length))
        return;
    // The code sits at offset 7, so 8 bytes are the minimum; this also covers the type at offset 5
    // and keeps the length passed to decodeAcknowledgement above zero.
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
    // The body starts at the code, so byte 0 tells receivers what is being answered. If that byte
    // has bit 7 set the body stays empty and is dropped below.
    auto* body = new TransferBuffer(bytes + SysEx::kCodeOffset, length - SysEx::kCodeOffset);
    if (body->size() == 0) {
        QVN_LOG << "Received : acknowledgement without a code, ignored";
        delete body;
        return;
    }
    // The time is taken here, while the message is being delivered; a queued receiver runs later
    // and could no longer tell when it came.
    body->setArrival(MIDIComms::arrivalOfMessage());
    const QString line = QString::asprintf(positive ? "Received : ACK id : 0x%X" : "Received : ACK ERROR id : 0x%X",
                                           unsigned(body->at(0)));
    QVN_LOG << line;
    // From the emission on the buffer belongs to the receiver.
    ThreadHandOver::handOver(body);
    if (positive) {
        // With nothing connected no receiver would ever delete the buffer, so it is freed here.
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

void TransferInManager::tempoMapsRequested()
{
    ++mRequests;
    // The clock is set before mAwaited, or isDownloadStalled could pair the new request with an
    // old time and report a stall at once.
    moved();
    mAwaited.store(true);
}

namespace {
qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TransferInManager::setUploadRunning(bool running)
{
    mUploadRunning.store(running);
}

void TransferInManager::moved()
{
    mLastMoved.store(monotonicMs());
}

bool TransferInManager::isDownloadStalled(int quietMs) const
{
    // With quietMs 5000 and the last movement at 10000, this turns true at 15000.
    return mAwaited.load() && monotonicMs() - mLastMoved.load() >= quietMs;
}

// Brings a request made on another thread into the download state. Several requests since the last
// message cause one restart, as only a changed count matters. Without clearing mLastTaken, page 0
// of the new download would pass for a repeat of a page already taken.
void TransferInManager::followRequests()
{
    const int requests = mRequests.load();
    if (requests == mRequestsSeen)
        return;
    mRequestsSeen = requests;
    mLastTaken = -1;
    startDownload();
}

void TransferInManager::startDownload()
{
    mState = DownloadState::AwaitingPage;
    mPages.clear();
    mRefusals.clear();
    mAnnouncedLast = -1;
}

void TransferInManager::decodePageHeader(const std::uint8_t* bytes, int length)
{
    SysEx::PageHeader header;
    if (!SysEx::parsePageHeader(bytes, length, header)) {
        moved();
        QVN_LOG << " incoming page header too short, ignored (" << length << "bytes)";
        return;
    }
    if (mUploadRunning.load()) {
        // One line a page: its packets pass unlogged.
        QVN_LOG << " page header ignored: an upload is in progress (page" << header.page << ")";
        mIgnoringPage = true;
        if (mState == DownloadState::InPage)
            mState = DownloadState::AwaitingPage;
        return;
    }
    mIgnoringPage = false;
    followRequests();
    QVN_LOG << " incoming page header ID: " << header.page << " total pages: " << header.lastPage
            << " page CRC: " << header.crc;
    if (int(header.page) <= mLastTaken && !(mState == DownloadState::Complete && header.page == 0)) {
        // Answered already, and neither refused nor asked for since: a repeat
        // of the MIDI system's (an asynchronous JACK server hands a late
        // cycle over twice). Answering it again would move the device on a
        // page more than it sent; nor is it progress of the download.
        if (mState == DownloadState::InPage)
            mState = DownloadState::AwaitingPage;
        QVN_LOG << " page" << header.page << "came again unasked, ignored";
        return;
    }
    moved();
    switch (mState) {
    case DownloadState::GivenUp:
        QVN_LOG << " page header ignored: the download was given up";
        return;
    case DownloadState::Complete:
        mLastTaken = -1; // a new download
        break;
    case DownloadState::AwaitingPage:
    case DownloadState::InPage:
        break;
    }
    mPageNumber = header.page;
    mLastPageIndex = header.lastPage;
    mCurrentCrc = header.crc;
    // The first page starts the image again (the device may send the whole
    // download again after a refusal); every header starts its page afresh,
    // so a page sent again replaces itself.
    if (mPageNumber == 0) {
        mPages.clear();
        mAnnouncedLast = -1;
    }
    if (int(header.lastPage) >= DeviceFacts::kMaxTempoMapPages) {
        giveUp(tr("the device announces %1 pages, more than the %2 a tempo-map image can fill")
                   .arg(int(header.lastPage) + 1)
                   .arg(DeviceFacts::kMaxTempoMapPages));
        return;
    }
    if (mAnnouncedLast < 0)
        mAnnouncedLast = header.lastPage;
    if (header.page > header.lastPage || int(header.page) > mAnnouncedLast) {
        giveUp(tr("the device sent page %1 where %2 pages were announced")
                   .arg(int(header.page) + 1)
                   .arg(std::min(int(header.lastPage), mAnnouncedLast) + 1));
        return;
    }
    mState = DownloadState::InPage;
    mCurrentPage.reset(kPageSize);
    mPackets = 0;
    mFirstPacket = 0;
    mNextPacket = 0;
    mDamage.clear();
    mRefusalSent = false;
}

void TransferInManager::checkPacketNumber(std::uint16_t packet)
{
    // Only the first fault is kept, since later mismatches may just follow from it.
    if (!mDamage.isEmpty())
        return;
    if (mPackets == 0) {
        // Numbered from 0 in every page, or across the download: on from
        // where the page before ended, or from where the last page sent
        // ended (a device counting on through a page sent again).
        mFirstPacket = packet;
        // LAST_PACKET_ID as a first number means the page fits in one packet.
        if (packet == 0 || packet == SysEx::LAST_PACKET_ID || packet == mLastPacketEnd)
            return;
        const bool after = mPageNumber > 0 && mPageNumber - 1 < int(mPages.size()) && mPages[mPageNumber - 1].received;
        if (!after)
            return;
        const Page& before = mPages[mPageNumber - 1];
        // A page before that began at 0 and had 37 packets lets this one begin at 37. Its last
        // packet counts although it was numbered LAST_PACKET_ID.
        if (packet != before.firstPacket + before.packets)
            mDamage = tr("its first packet is numbered %1, not 0 or %2")
                          .arg(packet)
                          .arg(before.firstPacket + before.packets);
        return;
    }
    // After packets 0 and 1, a packet 3 is a fault because 2 was due. The last packet's number
    // says nothing about its place, so a loss just before it is left to the checksum in
    // finishPage.
    if (packet != SysEx::LAST_PACKET_ID && packet != mNextPacket)
        mDamage = tr("packet %1 came where packet %2 was due").arg(packet).arg(mNextPacket);
}

void TransferInManager::decodeDataPacket(const std::uint8_t* bytes, int length)
{
    std::uint16_t packet = 0;
    if (!SysEx::parsePacketNumber(bytes, length, packet)) {
        moved();
        QVN_LOG << " incoming page packet too short, ignored (" << length << "bytes)";
        return;
    }
    if (mIgnoringPage || mUploadRunning.load())
        return; // a page sent during an upload
    followRequests();
    if (mState == DownloadState::GivenUp)
        return; // what a runaway device sends on is neither taken nor logged
    QVN_LOG << " page packetID: " << packet;
    if (mState != DownloadState::InPage) {
        // After the last packet of its page, before any header, in a page
        // ignored or in a download given up: it belongs to no page being
        // received.
        QVN_LOG << " page packet outside a page, ignored";
        return;
    }
    moved();

    checkPacketNumber(packet);
    ++mPackets;
    mNextPacket = std::uint16_t(packet + 1);
    // A page without end: numbered beyond what its 1024 bytes need, or more
    // packets than a page with its repeats (a MIDI system handing a packet
    // over twice) would bring.
    const int numbered = (int(packet) - int(mFirstPacket)) & SysEx::LAST_PACKET_ID;
    if (packet != SysEx::LAST_PACKET_ID
        && (numbered >= kMaxPacketsPerPage - 1 || mPackets >= 2 * kMaxPacketsPerPage)) {
        giveUp(tr("page %1 of %2 has more packets than %3 bytes need")
                   .arg(mPageNumber + 1)
                   .arg(mLastPageIndex + 1)
                   .arg(kPageSize));
        return;
    }
    const SysEx::PayloadStatus status = SysEx::decodePayload(bytes, length, mCurrentPage);
    if (status != SysEx::PayloadStatus::WellFormed) {
        if (mDamage.isEmpty())
            mDamage = tr("packet %1 is malformed").arg(packet);
        mRefusalSent = true;
        mLastTaken = -1; // the device may send any page again
        sendAnswer(MSG_NACK, bytes[SysEx::kCodeOffset], bytes + 8);
        QVN_LOG << " <<<< SYSEX ERROR";
    }
    if (mDamage.isEmpty() && mCurrentPage.size() > kPageSize)
        mDamage = tr("it holds more than %1 bytes").arg(kPageSize);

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
    mState = DownloadState::AwaitingPage;
    mLastPacketEnd = mFirstPacket == SysEx::LAST_PACKET_ID ? -1 : int(mFirstPacket) + mPackets;
    const std::uint32_t crc = pageCrc(mCurrentPage.data(), mCurrentPage.size());
    if (mDamage.isEmpty() && crc != mCurrentCrc)
        mDamage = tr("its data does not match the checksum of its header");
    const bool finalPage = mPageNumber == mLastPageIndex;

    if (!mDamage.isEmpty()) {
        const int refusals = ++mRefusals[mPageNumber];
        QVN_LOG << " page" << mPageNumber << "refused (" << refusals << "of" << kMaxPageRefusals << "):" << mDamage;
        mLastTaken = -1;
        if (!mRefusalSent)
            sendAnswer(MSG_NACK, CMD_TEMPOMAP_PAGE_DATA, bytes + 8);
        if (refusals >= kMaxPageRefusals) {
            giveUp(tr("page %1 of %2 was refused %3 times (%4)")
                       .arg(mPageNumber + 1)
                       .arg(mLastPageIndex + 1)
                       .arg(refusals)
                       .arg(mDamage));
            return;
        }
        // As after a malformed packet, the page's answer follows the refusal;
        // the device sends the page again.
        sendAnswer(MSG_ACK, finalPage ? CMD_FIRMWARE_TRANSFER_COMPLETE : CMD_REQUEST_NEXT_PAGE, bytes + 8);
        return;
    }

    if (mPages.size() <= mPageNumber)
        mPages.resize(std::size_t(mPageNumber) + 1);
    Page& page = mPages[mPageNumber];
    page.bytes.assign(mCurrentPage.data(), mCurrentPage.data() + mCurrentPage.size());
    page.received = true;
    page.firstPacket = mFirstPacket;
    page.packets = mPackets;
    mCurrentPage.reset(kPageSize);
    mLastTaken = mPageNumber;

    if (!finalPage) {
        sendAnswer(MSG_ACK, CMD_REQUEST_NEXT_PAGE, bytes + 8);
        return;
    }
    sendAnswer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE, bytes + 8);
    QVN_LOG << "<<LAST TEMPOMAP PAGE RECEIVED";
    finishDownload();
}

void TransferInManager::finishDownload()
{
    auto image = QSharedPointer<TransferBuffer>::create();
    image->reset(int(mPages.size()) * kPageSize);
    for (std::size_t i = 0; i <= mLastPageIndex; ++i) {
        if (i >= mPages.size() || !mPages[i].received) {
            // Not taken; the device may still send the whole download again,
            // and the refusals so far keep counting.
            QVN_LOG << "<<TEMPOMAP DOWNLOAD NOT TAKEN: page" << int(i) << "is missing";
            mPages.clear();
            mLastTaken = -1;
            mAwaited.store(false);
            const QString reason = tr("page %1 of %2 never came intact").arg(i + 1).arg(mLastPageIndex + 1);
            ThreadHandOver::handOver(reason.constData());
            emit sigTempoMapNotTaken(reason);
            return;
        }
        image->append(mPages[i].bytes.data(), int(mPages[i].bytes.size()));
    }
    startDownload();
    mState = DownloadState::Complete;
    mAwaited.store(false);
    ThreadHandOver::handOver(image.data());
    emit sigTempoMapReceived(image);
}

void TransferInManager::giveUp(const QString& reason)
{
    QVN_LOG << "<<TEMPOMAP DOWNLOAD NOT TAKEN:" << reason;
    startDownload();
    mCurrentPage.reset(kPageSize);
    mState = DownloadState::GivenUp;
    mAwaited.store(false);
    ThreadHandOver::handOver(reason.constData());
    emit sigTempoMapNotTaken(reason);
}

void TransferInManager::sendAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t* bytes8to11)
{
    const SysEx::AckMessage answer = SysEx::packetAnswer(type, code, bytes8to11);
    MIDIComms::sendToDevice(answer.data(), std::uint32_t(answer.size()));
}
