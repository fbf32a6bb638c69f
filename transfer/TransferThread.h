#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>

class TransferOutManager;

// Sends the data packets of the current page back to back. Started once per
// page by the transfer-out manager; ends after the page's last packet.
class TransferThread : public QThread
{
    Q_OBJECT

public:
    explicit TransferThread(TransferOutManager* manager);
    ~TransferThread() override;

    // Waits until the page in hand is sent, as wait() does, with an edge that
    // ThreadSanitizer sees (the one inside QtCore is hidden from it): after
    // it the manager may refill the page.
    void waitForPage()
    {
        wait();
        mPagesDone.load(std::memory_order_acquire);
    }

signals:
    // Percent of the transfer's data handed to the port service so far.
    void packetSent(int generation, int percent);
    // Emitted just before the page's last packet is handed over.
    void lastPacketSending(int pageSerial);

protected:
    void run() override;

private:
    void sendPage();

    TransferOutManager* mManager;
    std::uint8_t mPacket[48];
    std::atomic<int> mPagesDone{0};
};
