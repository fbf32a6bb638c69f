#pragma once

#include "common/Singleton.h"
#include "transfer/TransferBuffer.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <cstdint>
#include <vector>

// A downloaded tempo-map image, shared read-only with every receiver.
typedef QSharedPointer<const TransferBuffer> TempoMapImage;

// The single reader of everything the device sends. Runs on the thread on
// which the port service delivers input: acknowledgements cross to the GUI
// thread through queued connections, and the tempo-map download is collected
// and answered here page by page.
class TransferInManager : public QObject, public Singleton<TransferInManager>
{
    Q_OBJECT

public:
    explicit TransferInManager(QObject* parent = nullptr);
    ~TransferInManager() override;

    // One received System Exclusive message. Never reads beyond `length`.
    void decodeMessage(const std::uint8_t* bytes, int length);

signals:
    void setProgressValue(int newValue);
    void startProgress(QString text);
    // A new buffer with the acknowledgement's body; the receiver deletes it.
    void sigOnSysExCommandAck(TransferBuffer* message);
    void sigOnSysExCommandNack(TransferBuffer* message);
    // The whole downloaded image, taken only when every page arrived intact.
    void sigTempoMapReceived(TempoMapImage image);

private:
    void decodeAcknowledgement(const std::uint8_t* bytes, int length, bool positive);
    void decodePageHeader(const std::uint8_t* bytes, int length);
    void decodeDataPacket(const std::uint8_t* bytes, int length);
    void finishPage(const std::uint8_t* bytes);
    void startPage();
    void sendAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t* bytes8to11);

    struct Page
    {
        std::vector<std::uint8_t> bytes;
        bool received = false; // ended by its last packet
        bool damaged = false;  // held a malformed packet
    };

    TransferBuffer mCurrentPage; // payload of the page being received
    bool mCurrentDamaged = false;
    std::uint32_t mCurrentCrc = 0;
    std::vector<Page> mPages;    // the pages of this download, by page number
    std::uint16_t mPageNumber = 0;
    std::uint16_t mLastPageIndex = 0;
};

Q_DECLARE_METATYPE(TransferBuffer*)
Q_DECLARE_METATYPE(TempoMapImage)
