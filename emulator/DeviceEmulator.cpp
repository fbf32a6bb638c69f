#include "emulator/DeviceEmulator.h"

#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <algorithm>

namespace {

const std::uint8_t kNoPacket[4] = {0, 0, 0, 0};

DeviceEmulator::Message answer(std::uint8_t type, std::uint8_t code)
{
    const SysEx::AckMessage message = SysEx::packetAnswer(type, code, kNoPacket);
    return DeviceEmulator::Message(message.begin(), message.end());
}

// An acknowledgement carrying five numbers at offsets 12 to 16.
DeviceEmulator::Message versionAnswer(std::uint8_t code, const DeviceEmulatorOptions::Version& version)
{
    DeviceEmulator::Message message = answer(MSG_ACK, code);
    // The end byte has to make room for the five numbers and is put back behind them.
    message.pop_back();
    message.insert(message.end(), version.begin(), version.end());
    message.push_back(SysEx::kEnd);
    return message;
}

DeviceEmulator::Message bootModeAnswer(bool bootMode)
{
    DeviceEmulator::Message message = answer(MSG_ACK, CMD_CONFIRM_BOOTMODE);
    // The packet field, zero in a plain answer, carries the mode here.
    message[SysEx::kPacketOffset] = bootMode ? 0x01 : 0x00;
    return message;
}

bool isUploadKind(std::uint8_t code)
{
    return code == CMD_TEMPOMAP_PAGE_HEADER || code == CMD_TEMPOMAP_PAGE_DATA
        || code == CMD_FIRMWARE_PAGE_HEADER || code == CMD_FIRMWARE_PAGE_DATA;
}

// Maps a data packet's kind to the header kind it belongs under, so that uploadPacket can tell
// whether the packet fits the page now open.
std::uint8_t headerKindOf(std::uint8_t packetKind)
{
    return packetKind == CMD_FIRMWARE_PAGE_DATA ? std::uint8_t(CMD_FIRMWARE_PAGE_HEADER)
                                                : std::uint8_t(CMD_TEMPOMAP_PAGE_HEADER);
}

} // namespace

// Picks the first tempo map in this order: the one in the options, the one stored in the state
// directory, the blank one. A map from the options is stored at once, while the blank fallback is
// not written here. No lock is needed, as no other thread can know the object yet.
DeviceEmulator::DeviceEmulator(const DeviceEmulatorOptions& options)
    : mState(options.stateDir)
{
    armOptions(options);
    // Reads the parameter, because armOptions has already emptied the map in mOptions.
    if (!options.tempoMap.isEmpty()) {
        mTempoMap = options.tempoMap;
        mState.storeTempoMap(mTempoMap);
    } else {
        mTempoMap = mState.tempoMap();
        if (mTempoMap.isEmpty())
            mTempoMap = blankTempoMap();
    }
}

// Shared by the constructor and setOptions; the latter holds the lock. It resets the flags of the
// one-time faults and the silence, and restarts the unplug countdown from now. Transfers in
// progress, the stored images and mPluggedIn are left alone.
void DeviceEmulator::armOptions(const DeviceEmulatorOptions& options)
{
    // Saved before the assignment overwrites it: a directory set earlier wins over the new one.
    const QString stateDir = mOptions.stateDir;
    mOptions = options;
    mOptions.stateDir = stateDir.isEmpty() ? options.stateDir : stateDir;
    mOptions.tempoMap.clear();
    mSilent = false;
    mRefusedOnce = false;
    // A default time point means no deadline, which pluggedInLocked tests for. The steady clock
    // keeps the countdown independent of changes to the system time.
    mMalformedSent = false;
    mDamageSent = false;
    mUnplugAt = options.quitAfterSeconds > 0
        ? std::chrono::steady_clock::now() + std::chrono::seconds(options.quitAfterSeconds)
        : std::chrono::steady_clock::time_point();
}

DeviceEmulatorOptions DeviceEmulator::options() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mOptions;
}

std::chrono::milliseconds DeviceEmulator::delayOf(const Message& message) const
{
    std::lock_guard<std::mutex> guard(mLock);
    int delay = mOptions.latencyMs;
    const bool pageAnswer = message.size() > std::size_t(SysEx::kCodeOffset)
        && (message[SysEx::kTypeOffset] == MSG_ACK || message[SysEx::kTypeOffset] == MSG_NACK)
        && (message[SysEx::kCodeOffset] == CMD_REQUEST_NEXT_PAGE
            || message[SysEx::kCodeOffset] == CMD_FIRMWARE_TRANSFER_COMPLETE);
    if (pageAnswer)
        delay += mOptions.pageAnswerDelayMs;
    return std::chrono::milliseconds(delay);
}

void DeviceEmulator::setOptions(const DeviceEmulatorOptions& options)
{
    std::lock_guard<std::mutex> guard(mLock);
    armOptions(options);
}

QByteArray DeviceEmulator::tempoMapImage() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTempoMap;
}

void DeviceEmulator::setTempoMapImage(const QByteArray& image)
{
    std::lock_guard<std::mutex> guard(mLock);
    mTempoMap = image;
    mState.storeTempoMap(mTempoMap);
}

QByteArray DeviceEmulator::firmwareImage() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mFirmware;
}

std::vector<DeviceEmulator::Message> DeviceEmulator::received() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mReceived;
}

void DeviceEmulator::clearReceived()
{
    std::lock_guard<std::mutex> guard(mLock);
    mReceived.clear();
}

// Needs mLock held. receive uses this instead of isPluggedIn because std::mutex is not recursive
// and a second lock would hang. Once the deadline has passed it wins over mPluggedIn, so
// setPluggedIn(true) has no effect until new options set another deadline or none.
bool DeviceEmulator::pluggedInLocked() const
{
    if (mUnplugAt != std::chrono::steady_clock::time_point() && std::chrono::steady_clock::now() >= mUnplugAt)
        return false;
    return mPluggedIn;
}

bool DeviceEmulator::isPluggedIn() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return pluggedInLocked();
}

void DeviceEmulator::setPluggedIn(bool pluggedIn)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPluggedIn = pluggedIn;
}

// At 224 bytes the blank map fits in one page, so its download is page 0 of last page 0.
QByteArray DeviceEmulator::blankTempoMap()
{
    QByteArray image(224, '\0');
    image[0] = 'Q';
    image[1] = 'V';
    image[2] = 'N';
    image[3] = 2;       // version
    image[4] = char(224); // total length, little-endian
    image[5] = 0;
    image[6] = 9;       // slots
    return image;
}

// Ten messages, sent ahead of the connect answer, so that the utility has to pass over all of them
// to find it.
std::vector<DeviceEmulator::Message> DeviceEmulator::foreignBurst()
{
    std::vector<Message> burst = {
        {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},                               // identity request
        {0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7},                               // another maker
        {0xF0, 0x00, 0x40, 0x70, 0x02, 0x03, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0xF7}, // another device
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0xF7},                               // prefix only
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0x03, 0x00, 0xF7},                   // answer without a code
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0x03, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00, 0xF7}, // unknown code
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0x05, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0xF7}, // unknown type
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0x02, 0x00, 0x18, 0x00, 0x00, 0xF7},  // page header cut short
        {0xF0, 0x00, 0x40, 0x70, 0x01, 0x02, 0x00, 0x19, 0x00, 0xF7},        // data packet cut short
    };
    // Longer than the utility's input buffer: arrives broken.
    Message longOne(300, 0x11);
    longOne.front() = 0xF0;
    longOne[1] = 0x7D;
    longOne.back() = 0xF7;
    burst.push_back(longOne);
    return burst;
}

// Returns an empty list whenever the device stays quiet. The order of the checks matters: an
// unplugged device records nothing, whereas a plugged-in one records a message before deciding
// whether to answer it, so foreign and ignored messages are recorded too.
std::vector<DeviceEmulator::Message> DeviceEmulator::receive(const std::uint8_t* bytes, int length)
{
    std::vector<Message> out;
    if (!bytes || length <= 0)
        return out;
    std::lock_guard<std::mutex> guard(mLock);
    if (!pluggedInLocked())
        return out;
    if (mOptions.keepReceived)
        mReceived.emplace_back(bytes, bytes + length);
    mState.appendReceived(bytes, length);

    // The code must be followed by at least one more byte, so that an end byte is not taken for a
    // code.
    if (!SysEx::isOwnMessage(bytes, length) || length <= SysEx::kCodeOffset + 1)
        return out;
    if (mOptions.neverAnswer || mSilent)
        return out;
    const std::uint8_t type = bytes[SysEx::kTypeOffset];
    const std::uint8_t code = bytes[SysEx::kCodeOffset];
    if (mOptions.connectOnly && !(type == MSG_COMMAND && code == CMD_CONNECT))
        return out;

    // Other message types are dropped without an answer.
    if (type == MSG_COMMAND)
        answerCommand(code, bytes, length, out);
    else if (type == MSG_ACK || type == MSG_NACK)
        answerAcknowledgement(type, code, out);
    return out;
}

// Requests are answered at once, and upload messages go on to uploadHeader or uploadPacket. Tempo
// map requests in boot mode, a clear command and unknown codes produce no answer.
void DeviceEmulator::answerCommand(std::uint8_t code, const std::uint8_t* bytes, int length,
                                   std::vector<Message>& out)
{
    const bool bootMode = mOptions.bootMode;
    switch (code) {
    case CMD_CONNECT:
        if (mOptions.foreignBurst) {
            const std::vector<Message> burst = foreignBurst();
            out.insert(out.end(), burst.begin(), burst.end());
        }
        out.push_back(answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        return;
    case CMD_REQUEST_BOOTMODE:
        out.push_back(bootModeAnswer(bootMode));
        return;
    case CMD_REQUEST_FIRMWARE_VERSION:
        out.push_back(versionAnswer(CMD_FIRMWARE_VERSION, mOptions.firmware));
        return;
    case CMD_REQUEST_HARDWARE_VERSION:
        out.push_back(versionAnswer(CMD_HARDWARE_VERSION, mOptions.hardware));
        return;
    case CMD_REQUEST_TEMPOMAP:
        if (!bootMode)
            startDownload(out);
        return;
    case CMD_CLEAR_TEMPOMAPS:
        if (!bootMode) {
            mTempoMap = blankTempoMap();
            mState.storeTempoMap(mTempoMap);
        }
        return;
    default:
        break;
    }
    if (!isUploadKind(code))
        return;
    // Firmware pages need boot mode and tempo map pages need normal mode. A tempo map page in boot
    // mode compares false with true and is dropped.
    const bool firmware = code == CMD_FIRMWARE_PAGE_HEADER || code == CMD_FIRMWARE_PAGE_DATA;
    if (firmware != bootMode)
        return; // not this mode's business: the utility's time-out ends it
    if (code == CMD_TEMPOMAP_PAGE_HEADER || code == CMD_FIRMWARE_PAGE_HEADER)
        uploadHeader(code, bytes, length);
    else
        uploadPacket(code, bytes, length, out);
}

// The utility's answers to a download.
void DeviceEmulator::answerAcknowledgement(std::uint8_t type, std::uint8_t code, std::vector<Message>& out)
{
    if (!mDownload.active)
        return;
    if (type == MSG_NACK) {
        if (code == CMD_TEMPOMAP_PAGE_DATA)
            mDownload.refused = true;
        return;
    }
    if (code != CMD_REQUEST_NEXT_PAGE && code != CMD_FIRMWARE_TRANSFER_COMPLETE)
        return;
    if (mDownload.refused && mDownload.repeats < kMaxDownloadRepeats) {
        ++mDownload.repeats;
        mDownload.refused = false;
        sendDownloadPage(out);
        return;
    }
    mDownload.refused = false;
    if (code == CMD_REQUEST_NEXT_PAGE && mDownload.page + 1 < downloadPages()) {
        ++mDownload.page;
        sendDownloadPage(out);
        return;
    }
    mDownload.active = false;
}

// Starting from a fresh Download also clears the repeat count and any refusal, so a second request
// in mid-transfer begins again at page 0.
void DeviceEmulator::startDownload(std::vector<Message>& out)
{
    mDownload = Download();
    mDownload.active = true;
    sendDownloadPage(out);
}

int DeviceEmulator::downloadPages() const
{
    const int filled = std::max(1, int((mTempoMap.size() + kPageSize - 1) / kPageSize));
    return mOptions.announcedPages > 0 ? mOptions.announcedPages : filled;
}

QByteArray DeviceEmulator::downloadPageBytes(int page) const
{
    const int filled = std::max(1, int((mTempoMap.size() + kPageSize - 1) / kPageSize));
    return mTempoMap.mid((page % filled) * kPageSize, kPageSize);
}

int DeviceEmulator::firstPacketOf(int page) const
{
    int first = 0;
    for (int p = 0; p < page; ++p) {
        const int bytes = int(downloadPageBytes(p).size());
        first += std::max(1, (bytes + SysEx::kBytesPerPacket - 1) / SysEx::kBytesPerPacket);
    }
    return first;
}

// The header, then packets numbered from `first` on, the last one 0x3FFF;
// the header announces the number of the last page of the download.
std::vector<DeviceEmulator::Message> DeviceEmulator::downloadPage(int number, std::uint16_t first) const
{
    const QByteArray bytes = downloadPageBytes(number);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    std::vector<Message> page;
    const SysEx::PageHeaderMessage header = SysEx::pageHeader(CMD_TEMPOMAP_PAGE_HEADER, std::uint16_t(number),
                                                              std::uint16_t(downloadPages() - 1),
                                                              pageCrc(data, int(bytes.size())));
    page.emplace_back(header.begin(), header.end());
    TransferBuffer buffer;
    buffer.append(data, int(bytes.size()));
    std::uint16_t counter = first;
    std::uint8_t packet[SysEx::kMaxPacketSize + 1];
    while (const int length = SysEx::buildNextPacket(buffer, CMD_TEMPOMAP_PAGE_DATA, counter, MSG_COMMAND, packet))
        page.emplace_back(packet, packet + length);
    return page;
}

std::vector<DeviceEmulator::Message> DeviceEmulator::unaskedPages() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return unaskedPagesLocked();
}

// A device that sends its first tempo-map page on its own, in the middle of
// an upload, just before it answers.
std::vector<DeviceEmulator::Message> DeviceEmulator::unaskedPagesLocked() const
{
    return mOptions.unsolicitedPages ? downloadPage(0, 0) : std::vector<Message>();
}

// The header, then packets numbered from 0 in every page (or across the
// download), the last one 0x3FFF; the header announces the number of the
// last page sent.
void DeviceEmulator::sendDownloadPage(std::vector<Message>& out)
{
    const QByteArray bytes = downloadPageBytes(mDownload.page);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::uint16_t first = mOptions.packetsAcrossDownload ? std::uint16_t(firstPacketOf(mDownload.page)) : 0;
    std::vector<Message> page = downloadPage(mDownload.page, first);
    if (mOptions.malformedDownload && !mMalformedSent && page.size() > 1) {
        // A top-bit byte other than the end byte closes the payload.
        page[1].insert(page[1].end() - 1, 0x81);
        mMalformedSent = true;
    }
    std::uint16_t counter = first;
    std::uint8_t packet[SysEx::kMaxPacketSize + 1];
    if (mDownload.page == mOptions.endlessPage && !bytes.isEmpty()) {
        // The page's bytes over and over, in packets numbered on until the
        // numbers run out, none the last.
        page.pop_back();
        counter = std::uint16_t(first + page.size() - 1);
        TransferBuffer endless;
        while (endless.size() <= (SysEx::LAST_PACKET_ID + 1) * SysEx::kBytesPerPacket)
            endless.append(data, int(bytes.size()));
        while (counter < SysEx::LAST_PACKET_ID) {
            const int length =
                SysEx::buildNextPacket(endless, CMD_TEMPOMAP_PAGE_DATA, counter, MSG_COMMAND, packet);
            page.emplace_back(packet, packet + length);
        }
    }
    if (mOptions.downloadFault != DeviceEmulatorOptions::PageFault::None
        && mDownload.page == mOptions.downloadFaultPage && (mOptions.downloadFaultAlways || !mDamageSent)) {
        damagePage(page, mOptions.downloadFault);
        mDamageSent = true;
    }
    out.insert(out.end(), page.begin(), page.end());
    if (mDownload.page == mOptions.silentAfterPage)
        mSilent = true;
}

// Index 0 is the header, so the first packet is at 1 and the second at 2. A page without packets
// is left as it is.
void DeviceEmulator::damagePage(std::vector<Message>& page, DeviceEmulatorOptions::PageFault fault)
{
    typedef DeviceEmulatorOptions::PageFault Fault;
    if (page.size() < 2)
        return;
    // The second packet, or the only one.
    const std::size_t victim = page.size() > 2 ? 2 : 1;
    switch (fault) {
    case Fault::None:
        break;
    case Fault::AlteredByte:
        // The low bit of the first data byte: the packet stays well formed.
        if (page[1].size() > std::size_t(SysEx::kPayloadOffset + 2))
            page[1][SysEx::kPayloadOffset + 1] ^= 0x01;
        break;
    case Fault::WrongCrc:
        page[0][20] ^= 0x01;
        break;
    case Fault::RepeatedPacket:
        page.insert(page.begin() + std::ptrdiff_t(victim), page[victim]);
        break;
    case Fault::MissingPacket:
        page.erase(page.begin() + std::ptrdiff_t(victim));
        break;
    case Fault::LatePacket: {
        const Message late = page[victim];
        page.erase(page.begin() + std::ptrdiff_t(victim));
        page.push_back(late);
        break;
    }
    }
}

// Opens a page and resets what belongs to it, so a page sent again after a refusal starts clean.
// Pages already accepted are kept unless page 0 or a change of kind begins a new upload. An
// unreadable header changes nothing.
void DeviceEmulator::uploadHeader(std::uint8_t kind, const std::uint8_t* bytes, int length)
{
    SysEx::PageHeader header;
    if (!SysEx::parsePageHeader(bytes, length, header))
        return;
    if (header.page == 0 || kind != mUpload.headerKind)
        mUpload.pages.clear(); // a new upload
    mUpload.inPage = true;
    mUpload.headerKind = kind;
    mUpload.page = header.page;
    mUpload.lastPage = header.lastPage;
    mUpload.crc = header.crc;
    mUpload.nextPacket = 0;
    mUpload.damaged = false;
    mUpload.bytes.clear();
}

// Errors in a packet are not answered on the spot: they set the damaged flag, which lasts until
// the next header, and finishUploadPage refuses the page. Packets outside an open page or of the
// other kind are dropped.
void DeviceEmulator::uploadPacket(std::uint8_t kind, const std::uint8_t* bytes, int length,
                                  std::vector<Message>& out)
{
    std::uint16_t number = 0;
    if (!mUpload.inPage || headerKindOf(kind) != mUpload.headerKind
        || !SysEx::parsePacketNumber(bytes, length, number))
        return;
    // Packets come numbered 0, 1, 2 … in order, the last one 0x3FFF, each
    // stating its payload length at offset 6.
    if (number != SysEx::LAST_PACKET_ID && number != mUpload.nextPacket)
        mUpload.damaged = true;
    // Continues from the number received, so packets 0, 2 mark the page damaged and 3 is expected
    // next. The last packet's number says nothing about its position, so a packet lost just before
    // it has to show up in the CRC.
    mUpload.nextPacket = std::uint16_t(number + 1);
    // The payload is what remains after the bytes before kPayloadOffset and the single end byte.
    if (bytes[SysEx::kLengthOffset] != length - SysEx::kPayloadOffset - 1)
        mUpload.damaged = true;
    TransferBuffer payload;
    if (SysEx::decodePayload(bytes, length, payload) != SysEx::PayloadStatus::WellFormed)
        mUpload.damaged = true;
    mUpload.bytes.insert(mUpload.bytes.end(), payload.data(), payload.data() + payload.size());
    if (number == SysEx::LAST_PACKET_ID)
        finishUploadPage(out);
}

void DeviceEmulator::finishUploadPage(std::vector<Message>& out)
{
    mUpload.inPage = false;
    bool accepted = !mUpload.damaged
        && pageCrc(mUpload.bytes.data(), int(mUpload.bytes.size())) == mUpload.crc;
    if (accepted && mUpload.page == mOptions.refusePage && !mRefusedOnce) {
        mRefusedOnce = true;
        accepted = false;
    }
    if (mOptions.refuseEveryPage)
        accepted = false;
    const std::vector<Message> unasked = unaskedPagesLocked();
    const std::size_t answered = out.size();
    if (!accepted) {
        out.push_back(answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE));
    } else {
        mUpload.pages[mUpload.page] = mUpload.bytes;
        if (mUpload.page == mUpload.lastPage)
            completeUpload(out);
        else
            out.push_back(answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE));
    }
    if (mOptions.repeatPageAnswers && out.size() > answered)
        out.push_back(out.back());
    if (!unasked.empty() && out.size() > answered)
        out.insert(out.begin() + std::ptrdiff_t(answered), unasked.begin(), unasked.end());
    if (accepted && mUpload.page == mOptions.silentAfterPage)
        mSilent = true;
}

// Joins the pages in order and puts the result in place of the old image. A missing page refuses
// the transfer and leaves the old image untouched. The collected pages are dropped on each path,
// so after a refusal the utility has to send them all again.
void DeviceEmulator::completeUpload(std::vector<Message>& out)
{
    if (mOptions.refuseCompletion) {
        mUpload.pages.clear();
        out.push_back(answer(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE));
        return;
    }
    QByteArray image;
    // An int counter, since a 16-bit one would wrap to 0 and never pass a last page of 65535.
    for (int page = 0; page <= mUpload.lastPage; ++page) {
        const auto found = mUpload.pages.find(std::uint16_t(page));
        if (found == mUpload.pages.end()) {
            mUpload.pages.clear();
            out.push_back(answer(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE));
            return;
        }
        image.append(reinterpret_cast<const char*>(found->second.data()), int(found->second.size()));
    }
    mUpload.pages.clear();
    // The kind of the last header decides which image is replaced. It is stored before the
    // acknowledgement is queued.
    if (mUpload.headerKind == CMD_FIRMWARE_PAGE_HEADER) {
        mFirmware = image;
        mState.storeFirmware(mFirmware);
    } else {
        mTempoMap = image;
        mState.storeTempoMap(mTempoMap);
    }
    out.push_back(answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE));
}
