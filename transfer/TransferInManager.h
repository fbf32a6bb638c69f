#pragma once

#include "common/Singleton.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

// A downloaded tempo-map image, shared read-only with every receiver.
typedef QSharedPointer<const TransferBuffer> TempoMapImage;

// The single reader of everything the device sends. Runs on the thread on
// which the port service delivers input: acknowledgements cross to the GUI
// thread through queued connections, and the tempo-map download is collected,
// checked and answered here page by page.
//
// A page is taken when its data matches the checksum of its header and its
// packets came numbered without a gap or a repeat, from 0 or from where the
// page before ended. A damaged page is refused as a malformed packet is (the
// negative acknowledgement), so that the device sends it again; a page
// refused three times ends the download, which then reaches no one.
//
// The download is bounded: a header announcing more pages than an image can
// fill, a page with more packets than its 1024 bytes need, or a page beyond
// the pages announced ends it at once as damaged, saying why.
class TransferInManager : public QObject, public Singleton<TransferInManager>
{
    Q_OBJECT

public:
    // Where the download stands; each message is handled as "in this state,
    // this message".
    enum class DownloadState {
        AwaitingPage, // no page being received: before the first header, or between pages
        InPage,       // between a page's header and its last packet
        Complete,     // the whole image was taken: only a first page begins another download
        GivenUp,      // a page was refused three times: nothing is taken until the next request
    };

    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPageRefusals = 3;
    // Packets 1024 bytes need, the last one included.
    static constexpr int kMaxPacketsPerPage = (kPageSize + SysEx::kBytesPerPacket - 1) / SysEx::kBytesPerPacket;

    explicit TransferInManager(QObject* parent = nullptr);
    ~TransferInManager() override;

    // One received System Exclusive message. Never reads beyond `length`.
    void decodeMessage(const std::uint8_t* bytes, int length);

    // The utility asks for the tempo maps: what comes next is a new download.
    // Safe from any thread.
    void tempoMapsRequested();
    // Whether tempo maps were asked for and neither came nor were refused,
    // with nothing of them for `quietMs` (the request, a page or an answer
    // lost on the way: the device then waits as the utility does). Safe
    // from any thread.
    bool isDownloadStalled(int quietMs) const;
    // While an upload runs, the device is taking our pages: a page of its own
    // then is none asked for, and is neither taken nor answered (an answer
    // would move it on to its next page, in the middle of ours). Safe from
    // any thread.
    void setUploadRunning(bool running);

signals:
    void setProgressValue(int newValue);
    void startProgress(QString text);
    // A new buffer with the acknowledgement's body; the receiver deletes it.
    void sigOnSysExCommandAck(TransferBuffer* message);
    void sigOnSysExCommandNack(TransferBuffer* message);
    // The whole downloaded image, taken only when every page arrived intact.
    void sigTempoMapReceived(TempoMapImage image);
    // The download ended without an image; `reason` says which page and why.
    void sigTempoMapNotTaken(QString reason);

private:
    void decodeAcknowledgement(const std::uint8_t* bytes, int length, bool positive);
    void decodePageHeader(const std::uint8_t* bytes, int length);
    void decodeDataPacket(const std::uint8_t* bytes, int length);
    void checkPacketNumber(std::uint16_t packet);
    void finishPage(const std::uint8_t* bytes);
    void finishDownload();
    void giveUp(const QString& reason);
    void followRequests();
    void startDownload();
    void sendAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t* bytes8to11);

    struct Page
    {
        std::vector<std::uint8_t> bytes;
        bool received = false;
        std::uint16_t firstPacket = 0; // the number of its first packet
        int packets = 0;
    };

    DownloadState mState = DownloadState::AwaitingPage;

    // The page being received (InPage), from its header to its last packet.
    std::uint16_t mPageNumber = 0;
    std::uint16_t mLastPageIndex = 0;
    int mAnnouncedLast = -1; // the last page the download's first header announced; -1 before it
    std::uint32_t mCurrentCrc = 0;
    TransferBuffer mCurrentPage;
    int mPackets = 0;
    std::uint16_t mFirstPacket = 0;
    std::uint16_t mNextPacket = 0;
    int mLastPacketEnd = -1;   // the number after the last page's packets
    QString mDamage;           // why the page is damaged; empty while intact
    bool mIgnoringPage = false; // its header came during an upload: its packets go unseen
    bool mRefusalSent = false; // one of its packets was refused already

    // The download: the pages taken, by number, and the refusals of each.
    std::vector<Page> mPages;
    std::map<std::uint16_t, int> mRefusals;
    // The last page taken and acknowledged since the last request or
    // refusal, -1 for none: the device sends no page up to it again unasked,
    // but for a first page after a download was complete, which starts
    // another.
    int mLastTaken = -1;
    std::atomic<int> mRequests{0};
    int mRequestsSeen = 0;
    // A download asked for and not ended, and when it last moved (ms of a
    // monotonic clock).
    std::atomic<bool> mAwaited{false};
    std::atomic<bool> mUploadRunning{false};
    std::atomic<qint64> mLastMoved{0};
    void moved();
};

Q_DECLARE_METATYPE(TransferBuffer*)
Q_DECLARE_METATYPE(TempoMapImage)
