#pragma once

#include "common/Singleton.h"
#include "common/Types.h"
#include "transfer/TransferBuffer.h"
#include "transfer/UploadPages.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

class TransferThread;

// The one object through which the utility speaks to the device: the short
// commands of the handshake and the tempo page, paged uploads guarded by a
// time-out, and the reactions to the device's acknowledgements. The pages
// go out on the manager's sender thread; everything else happens on the
// manager's own thread.
class TransferOutManager : public QObject, public Singleton<TransferOutManager>
{
    Q_OBJECT

public:
    // Where the upload stands. Every answer of the device is handled as "in
    // this state, this answer".
    enum class UploadState {
        Idle,           // no upload runs
        Sending,        // a copy of the page is with the sender, its last packet not yet out
        AwaitingAnswer, // the page's last packet went out: its answer is due
        Settling,       // the page went more than once and was answered: the other copies' answers are awaited
    };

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
    // What to do after a firmware update the device refused; the end of its text.
    static QString updateAgainText();
    // A message of the running transfer could not be sent (`reason`, from the
    // port service): the transfer ends at once, rather than by its time-out.
    // Safe from any thread.
    void sendFailed(const QString& reason, bool midiSystemGone);

    bool isConnected() const { return mConnected.load(); }
    bool isTransferring() const { return mState != UploadState::Idle; }
    UploadState uploadState() const { return mState; }
    int tempoMapCapacity() const { return mTempoMapCapacity; }
    // What the upload begun sends and how far it is: the page being sent
    // (from 0) of how many; a firmware update or tempo maps. Told from the
    // start (startProgress) to the end (sigTransferEnded).
    int uploadPage() const { return mPageIndex; }
    int uploadPageCount() const { return mUpload.pageCount(); }
    bool isFirmwareUpload() const { return mUpload.kind() == UploadPages::Kind::Firmware; }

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
    // Hands a copy of the current page to the sender (again, when `again`).
    void sendPage(bool again);
    // Whether `answer` is the device's answer to the page: it came after the
    // page's last packet went out. Logs why not.
    bool isAnswerToThePage(const char* what, const TransferBuffer& answer);
    // The page's answer taken (see mCopies): on to the next page, or the
    // page again.
    void answered(bool accepted);
    // A device that took `waited` ms for an answer: the time-out grows to twice that.
    void lengthenTimeout(qint64 waited);
    // The first answer after several copies of the page went out.
    void firstAnswerOfCopies();
    void onSettled();
    void pageAccepted();
    void pageRefused();
    void endTransferNothingToSend();
    void endTransfer(bool completed, const QString& text);
    QString failureText() const;
    // Why the device refused the transfer (its negative answer to a page),
    // and what to do.
    QString refusalText() const;
    void reportVersion(const TransferBuffer& body, const char* label, bool hardware);

    std::atomic<bool> mConnected{false};
    int mTempoMapCapacity;
    // Set while the destructor frees the answers still queued for this object.
    bool mClosing = false;

    UploadState mState = UploadState::Idle;
    // The upload running and the page of it being sent.
    UploadPages mUpload;
    int mPageIndex = 0;
    // The numbers of the transfer and of the copy of a page last handed to
    // the sender: what the sender reports of an earlier one is not taken.
    int mGeneration = 0;
    int mPageSerial = 0;
    // How often the device refused the page in a row, and how often it went
    // again for want of an answer.
    int mRefusals = 0;
    int mTimeoutResends = 0;
    // Copies of the page sent since its last answer was taken: more than one
    // after a time-out, and the device answers each copy it got, late or
    // not. The answers carry no page number, so after the first one the
    // others are waited for (Settling: until as many as copies came, or a
    // page time-out passed) and taken together: the page is accepted if any
    // copy was. Otherwise an answer to a copy would be taken for the next
    // page, and the utility would run ahead of the device.
    int mCopies = 1;
    int mAnswers = 0;  // while settling: the answers taken
    int mAccepted = 0; // while settling: those of them that accepted the page
    // A device slower than the page time-out answers every copy, late: the
    // time-out grows to twice its slowest answer so far (bounded), so that
    // the copies stop and the answers of those sent are all waited for.
    int mPageTimeoutMs = 0;
    // The slowest answer to a page sent once, -1 before one: the device's pace.
    qint64 mSlowestSingleMs = -1;
    // The first answer to a page of several copies: when, counted from the
    // first copy, and whether that was taken for a late device's answer to
    // it (the time-out before, to go back to when not all copies are answered).
    qint64 mFirstAnswerMs = 0;
    bool mGuessedSlow = false;
    int mTimeoutBeforeGuess = 0;
    QElapsedTimer mFirstCopy; // since the page's first copy went to the sender
    QElapsedTimer mLastCopy;  // since its last one did
    QTimer* mTimeout;
    QTimer* mSettle;
    // Last: it sends until it is gone, and reports to the members above.
    std::unique_ptr<TransferThread> mSender;
};
