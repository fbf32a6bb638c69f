#pragma once

#include "transfer/UploadPages.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

// The one thread that sends the pages of uploads, made with the transfer-out
// manager and gone with it. Woken for each copy of a page handed to it, it
// sends the page's header and then its data packets back to back; copies go
// out whole, one after the other, in the order they came. Plain std::thread
// and std::mutex, so that ThreadSanitizer sees every hand-over.
class TransferThread : public QObject
{
    Q_OBJECT

public:
    // One copy of a page to send.
    struct Copy
    {
        UploadPages pages;
        int index = 0;
        int serial = 0;        // the manager's number of this copy
        int generation = 0;    // the manager's number of its transfer
        bool withData = true;  // false: the header only (no device connected)
    };
    // What lastPacketOf says of a copy whose last packet is not handed over.
    static constexpr std::uint64_t kNotYetSent = ~std::uint64_t(0);

    TransferThread();
    // Waits for the copy being sent, never cuts it off (it may hold the port
    // service's send lock); copies not begun are dropped.
    ~TransferThread() override;

    void send(Copy copy);
    // The port service's number (MIDIComms::sendToDevice) of the last packet
    // of copy `serial` once handed over, else kNotYetSent. Safe from any
    // thread.
    std::uint64_t lastPacketOf(int serial) const;

signals:
    // Percent of the transfer's data handed to the port service so far.
    void packetSent(int generation, int percent);
    // Emitted just before a copy's last packet is handed over.
    void lastPacketSending(int serial);

private:
    void run();
    void sendCopy(const Copy& copy);

    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::deque<Copy> mQueue;
    bool mStopping = false;
    int mLastSerial = 0; // the last copy whose last packet was handed over
    std::uint64_t mLastPacket = kNotYetSent;
    std::thread mThread; // last: started once everything above exists
};
