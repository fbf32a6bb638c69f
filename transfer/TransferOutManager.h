#pragma once

#include "common/Singleton.h"
#include "common/Types.h"
#include "transfer/TransferBuffer.h"
#include "transfer/UploadPages.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>

class TransferThread;

// The one object through which the utility speaks to the device: the short
// commands of the handshake and the tempo page, paged uploads guarded by a
// time-out, and the reactions to the device's acknowledgements.
class TransferOutManager : public QObject, public Singleton<TransferOutManager>
{
    Q_OBJECT

public:
    explicit TransferOutManager(QObject* parent = nullptr);
    ~TransferOutManager() override;

    void sendConnectRequest();
    void sendBootModeRequest();
    void sendFirmwareVersionRequest();
    void sendHardwareVersionRequest();
    void sendTempoMapRequest();
    void sendClearTempoMaps();

    // Begins the paged upload of `pages` with its first page; false when
    // there is none (the transfer then ends at once: nothing to send).
    bool startUpload(const UploadPages& pages);
    // Ends the running transfer at once as failed with `text` (the device or
    // the MIDI system went away): the time-out stops, the progress closes,
    // sigTransferEnded carries the text, and a firmware image stays held for
    // "Update". Nothing happens when no transfer runs. Safe from any thread.
    void abortTransfer(const QString& text);
    // What a transfer ends with when the device went away, and when the MIDI
    // system under it did (a JACK server that stopped).
    static QString disconnectedText();
    static QString midiSystemGoneText();
    // A message of the running transfer could not be sent (`reason`, from the
    // port service): the transfer ends at once, rather than by its time-out.
    // Safe from any thread.
    void sendFailed(const QString& reason, bool midiSystemGone);

    bool isConnected() const { return mConnected.load(); }
    bool isTransferring() const { return mTransferActive; }
    int tempoMapCapacity() const { return mTempoMapCapacity; }

    // Used by the worker while it sends the current page.
    int buildNextPacket(std::uint8_t* out);
    int progressPercent() const;
    int transferGeneration() const { return mGeneration.load(); }
    int pageSerial() const { return mPageSerial.load(); }
    bool pageAtEnd() const { return mPage.atEnd(); }
    // The last packet of page `serial` was handed to the port as message
    // `number` (MIDIComms::sendToDevice).
    void lastPacketSent(int serial, std::uint64_t number);

    // "%1.%2%3.%4%5" of body bytes 5 to 9; empty when the body is too short.
    static QString versionString(const TransferBuffer& body);

signals:
    void setProgressValue(int newValue);
    void setHardwareVersionStr(QString vStr);
    void setFirmwareVersionStr(QString vStr);
    void setSlotName(QString slotName, BYTEu slot);
    void startProgress(QString text);
    void sigQVNConnected(bool state);
    void sigQVNBootMode(bool state);
    // A paged upload has ended: completed when the device confirmed it,
    // otherwise failed; `text` tells the user how.
    void sigTransferEnded(bool completed, QString text);

public slots:
    void OnSigSysExCommandAck(TransferBuffer* message);
    void OnSigSysExCommandNack(TransferBuffer* message);
    void OnTimeout();

private slots:
    void onPacketSent(int generation, int percent);
    void onLastPacketSending(int serial);

private:
    void sendShortCommand(std::uint8_t code);
    // Sends the current page (again, when `again`).
    void sendPage(bool again);
    void endTransferNothingToSend();
    // The page's answer taken (see mCopies): on to the next page, or the
    // page again.
    void answered(bool accepted);
    void pageAccepted();
    void pageRefused();
    void onSettled();
    void endTransfer(bool completed, const QString& text);
    QString failureText() const;
    void reportVersion(const TransferBuffer& body, const char* label, bool hardware);
    bool isAnswerToThePage(const char* what, const TransferBuffer& answer);

    QTimer* mTimeout;
    TransferThread* mWorker;
    TransferBuffer mPage;
    std::uint8_t mPacketKind;
    std::uint16_t mPacketCounter;
    std::uint8_t mDataMessageType;
    // Read by the worker, which may still be returning from a page when the
    // device's answer arrives.
    std::atomic<int> mProgressTotal;
    std::atomic<int> mProgressConfirmed; // bytes of the pages the device accepted
    std::atomic<bool> mConnected;
    // The upload running, and the page of it being sent.
    UploadPages mUpload;
    int mPageIndex = 0;
    int mTempoMapCapacity;
    bool mTransferActive;
    // Set while the destructor frees the answers still queued for this object.
    bool mClosing = false;
    std::atomic<int> mGeneration;
    // The page being sent: how often the device refused it, and whether its
    // last packet has gone out. An answer that arrived before that cannot be
    // the device's answer to this page (a repeated answer to the page before,
    // say) and is not taken.
    std::atomic<int> mPageSerial;
    int mRefusals;
    int mTimeoutResends = 0;
    bool mPageSent;
    // Copies of the page sent since its last answer was taken: more than one
    // after a time-out, and the device answers each copy it got, late or
    // not. The answers carry no page number, so after the first one the
    // others are waited for (until as many as copies came, or a page
    // time-out passed) and taken together: the page is accepted if any copy
    // was. Otherwise an answer to a copy would be taken for the next page,
    // and the utility would run ahead of the device.
    int mCopies = 1;
    int mSettleAnswers = 0;
    bool mSettleAccepted = false;
    QTimer* mSettle = nullptr;
    // The port's number of the page's last packet, once handed to it; an
    // answer that arrived before that packet went out is a repeat of an
    // earlier one that the MIDI system delivered twice.
    static constexpr std::uint64_t kNotYetSent = ~std::uint64_t(0);
    std::atomic<std::uint64_t> mLastPacket{0};
};
