#pragma once

#include "midi/CycleAnswerer.h"
#include "transfer/SysExCodec.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The emulated device's answer to an uploaded page in the JACK cycle that
// brought the page's last packet, rather than from the input's thread a cycle
// later.
//
// The device decides, this only checks: once the device has taken a page and
// asked for the next one, the ports promise that answer for an intact copy of
// the next page, where nothing in the device's options could make it answer
// otherwise (see EmulatorPorts). In the cycle every message of the utility is
// heard; a page's header and packets are checked as the device checks them
// (the kind, the packets numbered in order and the last one 0x3FFF, each
// stating its length, payloads well formed, the checksum), and the promised
// page, found intact, is answered at once and the promise marked kept. The
// device then takes the same page on the input's thread, and its own answer
// to it is not sent again.
//
// A device that sends pages unasked before its answers has them sent before
// the promised answer in the same cycle, all or none.
class InCyclePageAnswer : public CycleAnswerer
{
public:
    typedef std::vector<std::uint8_t> Message;

    InCyclePageAnswer();

    // The answer promised: a request for the next page.
    static SysEx::AckMessage promisedAnswer();
    // On the input's thread, while no page is promised (at an upload's first
    // header: a first page is never promised): what goes before the
    // promised answer from now on; drops a promise left over. False, and
    // nothing before it, when the messages need more room than is kept for
    // them.
    bool setUnasked(const std::vector<Message>& messages);

    // On the input's thread: an intact page `page` of the upload whose
    // headers are of kind `headerKind` and whose last page is `lastPage` is
    // to be answered in the cycle. Replaces a promise for another page.
    void promise(std::uint8_t headerKind, std::uint16_t page, std::uint16_t lastPage);
    // On the input's thread, as the last packet of page `page` reaches the
    // device: whether its answer went in the cycle (then the device's own is
    // not sent). Ends the page's promise either way.
    bool settle(std::uint8_t headerKind, std::uint16_t page);
    // How many pages were answered in the cycle so far.
    std::uint64_t answered() const { return mAnswered.load(); }

    // The realtime thread.
    void heard(const std::uint8_t* bytes, std::size_t length, Reply& reply) override;

private:
    void header(std::uint8_t kind, const std::uint8_t* bytes, int length);
    void packet(std::uint8_t kind, const std::uint8_t* bytes, int length, Reply& reply);
    void finish(Reply& reply);

    // Neither promised nor kept, promised, or kept; with the page promised.
    enum : std::uint64_t { kNone = 0, kPromised = 1, kKept = 2 };
    static std::uint64_t packed(std::uint64_t state, std::uint8_t kind, std::uint16_t page, std::uint16_t lastPage);
    static bool isFor(std::uint64_t promise, std::uint8_t headerKind, std::uint16_t page);
    std::atomic<std::uint64_t> mPromise{kNone};
    std::atomic<std::uint64_t> mAnswered{0};

    // The messages of an answer in the cycle, one after the other: the
    // unasked ones, then the promised answer. Read on the realtime thread
    // once a promise made after they were set is kept.
    static constexpr int kAnswerRoom = 2048;
    static constexpr int kAnswerMessages = 64;
    std::uint8_t mAnswer[kAnswerRoom] = {};
    std::size_t mAnswerLengths[kAnswerMessages] = {};
    std::size_t mAnswerCount = 0;

    // The page being heard; the realtime thread's only.
    static constexpr int kRoom = 1024 + SysEx::kBytesPerPacket;
    bool mInPage = false;
    bool mDamaged = false;
    std::uint8_t mKind = 0;
    std::uint16_t mPage = 0;
    std::uint16_t mLastPage = 0;
    std::uint32_t mCrc = 0;
    std::uint16_t mNextPacket = 0;
    int mLength = 0;
    std::uint8_t mBytes[kRoom] = {};
};
