#pragma once

#include <QThread>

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
};
