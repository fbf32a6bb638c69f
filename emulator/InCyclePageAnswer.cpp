#include "emulator/InCyclePageAnswer.h"

#include "transfer/PageCrc.h"

#include <algorithm>

namespace {

std::uint8_t headerKindOf(std::uint8_t packetKind)
{
    return packetKind == CMD_FIRMWARE_PAGE_DATA ? std::uint8_t(CMD_FIRMWARE_PAGE_HEADER)
                                                : std::uint8_t(CMD_TEMPOMAP_PAGE_HEADER);
}

} // namespace

InCyclePageAnswer::InCyclePageAnswer()
{
    setUnasked({});
}

bool InCyclePageAnswer::setUnasked(const std::vector<Message>& messages)
{
    const SysEx::AckMessage answer = promisedAnswer();
    std::size_t needed = answer.size();
    for (const Message& message : messages)
        needed += message.size();
    const bool fits = needed <= std::size_t(kAnswerRoom) && messages.size() < std::size_t(kAnswerMessages);
    std::size_t used = 0;
    mAnswerCount = 0;
    for (const Message& message : fits ? messages : std::vector<Message>()) {
        std::copy(message.begin(), message.end(), mAnswer + used);
        used += message.size();
        mAnswerLengths[mAnswerCount++] = message.size();
    }
    std::copy(answer.begin(), answer.end(), mAnswer + used);
    mAnswerLengths[mAnswerCount++] = answer.size();
    // A promise left by an upload that was given up is not kept with them.
    mPromise.store(kNone);
    return fits;
}

SysEx::AckMessage InCyclePageAnswer::promisedAnswer()
{
    const std::uint8_t noPacket[4] = {0, 0, 0, 0};
    return SysEx::packetAnswer(MSG_ACK, CMD_REQUEST_NEXT_PAGE, noPacket);
}

std::uint64_t InCyclePageAnswer::packed(std::uint64_t state, std::uint8_t kind, std::uint16_t page,
                                        std::uint16_t lastPage)
{
    return state | std::uint64_t(kind) << 8 | std::uint64_t(page) << 16 | std::uint64_t(lastPage) << 32;
}

bool InCyclePageAnswer::isFor(std::uint64_t promise, std::uint8_t headerKind, std::uint16_t page)
{
    return promise != kNone && ((promise >> 8) & 0xFF) == headerKind && ((promise >> 16) & 0xFFFF) == page;
}

void InCyclePageAnswer::promise(std::uint8_t headerKind, std::uint16_t page, std::uint16_t lastPage)
{
    const std::uint64_t wanted = packed(kPromised, headerKind, page, lastPage);
    std::uint64_t now = mPromise.load();
    do {
        // A copy of the page before was answered again meanwhile, and this
        // page may be in the cycle already: its promise stays as it is.
        if (isFor(now, headerKind, page))
            return;
    } while (!mPromise.compare_exchange_weak(now, wanted));
}

bool InCyclePageAnswer::settle(std::uint8_t headerKind, std::uint16_t page)
{
    std::uint64_t now = mPromise.load();
    do {
        // Another page's promise is no business of this page's copy.
        if (!isFor(now, headerKind, page))
            return false;
    } while (!mPromise.compare_exchange_weak(now, kNone));
    return (now & 0xFF) == kKept;
}

void InCyclePageAnswer::heard(const std::uint8_t* bytes, std::size_t length, Reply& reply)
{
    // As the device reads a message: its own, with a type and a code, a
    // command of an upload.
    const int size = int(length);
    if (!SysEx::isOwnMessage(bytes, size) || size <= SysEx::kCodeOffset + 1
        || bytes[SysEx::kTypeOffset] != MSG_COMMAND)
        return;
    const std::uint8_t code = bytes[SysEx::kCodeOffset];
    if (code == CMD_TEMPOMAP_PAGE_HEADER || code == CMD_FIRMWARE_PAGE_HEADER)
        header(code, bytes, size);
    else if (code == CMD_TEMPOMAP_PAGE_DATA || code == CMD_FIRMWARE_PAGE_DATA)
        packet(code, bytes, size, reply);
}

void InCyclePageAnswer::header(std::uint8_t kind, const std::uint8_t* bytes, int length)
{
    SysEx::PageHeader parsed;
    if (!SysEx::parsePageHeader(bytes, length, parsed))
        return;
    mInPage = true;
    mDamaged = false;
    mKind = kind;
    mPage = parsed.page;
    mLastPage = parsed.lastPage;
    mCrc = parsed.crc;
    mNextPacket = 0;
    mLength = 0;
}

void InCyclePageAnswer::packet(std::uint8_t kind, const std::uint8_t* bytes, int length, Reply& reply)
{
    std::uint16_t number = 0;
    if (!mInPage || headerKindOf(kind) != mKind || !SysEx::parsePacketNumber(bytes, length, number))
        return;
    if (number != SysEx::LAST_PACKET_ID && number != mNextPacket)
        mDamaged = true;
    mNextPacket = std::uint16_t(number + 1);
    if (bytes[SysEx::kLengthOffset] != length - SysEx::kPayloadOffset - 1)
        mDamaged = true;
    // The payload in groups of up to five bytes, ended by 0xF7 (as
    // SysEx::decodePayload, into the page's own room).
    std::uint8_t group[5];
    int inGroup = 0;
    bool ended = false;
    for (int i = SysEx::kPayloadOffset; i < length && !ended; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte & 0x80) {
            ended = true;
            if (byte != SysEx::kEnd)
                mDamaged = true;
            break;
        }
        group[inGroup++] = byte;
        if (inGroup == 5) {
            if (mLength + 4 > kRoom) {
                mDamaged = true;
                inGroup = 0;
                continue;
            }
            mLength += SysEx::unpackGroup(group, inGroup, mBytes + mLength);
            inGroup = 0;
        }
    }
    if (!ended)
        mDamaged = true;
    if (inGroup > 0) {
        if (mLength + inGroup - 1 > kRoom)
            mDamaged = true;
        else
            mLength += SysEx::unpackGroup(group, inGroup, mBytes + mLength);
    }
    if (number == SysEx::LAST_PACKET_ID)
        finish(reply);
}

void InCyclePageAnswer::finish(Reply& reply)
{
    mInPage = false;
    std::uint64_t promised = packed(kPromised, mKind, mPage, mLastPage);
    // Promised first: the checksum's table is made when the device checks
    // its first page, before anything is promised.
    if (mDamaged || mPromise.load() != promised || pageCrc(mBytes, mLength) != mCrc)
        return;
    // The promise of this page changes hands only here and on the input's
    // thread once that has the page, which is after this.
    if (!mPromise.compare_exchange_strong(promised, packed(kKept, mKind, mPage, mLastPage)))
        return;
    if (!reply.send(mAnswer, mAnswerLengths, mAnswerCount)) {
        // No room in this cycle: the device answers as ever.
        mPromise.store(packed(kPromised, mKind, mPage, mLastPage));
        return;
    }
    mAnswered.fetch_add(1);
}
