// Outgoing transfers: the handshake, versions and boot mode, and paged
// firmware uploads with their answers, refusals, time-outs and endings.
#include "device/DeviceFacts.h"
#include "support/DeviceMessages.h"
#include "support/DeviceTalk.h"
#include "support/FirmwareFiles.h"
#include "support/LogCapture.h"
#include "support/RecordingComms.h"
#include "support/ScriptedDialogs.h"
#include "support/SentPages.h"
#include "tempo/TempoMapStore.h"
#include "transfer/FileManager.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"
#include "transfer/UploadPages.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// GCC defines __SANITIZE_ADDRESS__ in builds with the address sanitizer, which brings the leak
// checker along. Without it the leak test is skipped, as it has nothing to ask.
#define QVN_LEAK_CHECK 1
#endif

namespace {

// A page that is never answered, sent again at each time-out but the last.
const int kTimedOutMs = (1 + DeviceFacts::kPageTimeoutResends) * DeviceFacts::kPageTimeoutMs + 2000;

} // namespace

using DeviceMessages::Message;

class TransferOutTest : public QObject
{
    Q_OBJECT

    DeviceTalk* mTalk = nullptr;
    // The bus is shared with mTalk. The three manager pointers below are borrowed from it and must
    // not be deleted here.
    std::shared_ptr<RecordingComms::Bus> mBus;
    FileManager* mFiles = nullptr;
    TransferOutManager* mOut = nullptr;
    TransferInManager* mIn = nullptr;
    ScriptedDialogs* mDialogs = nullptr;
    QTemporaryDir* mDir = nullptr;
    // The endings the manager announced: "completed: text" or "failed: text".
    QStringList mEndings;

    // The device's answer arrives on the input path, as it would for real.
    void deviceSends(const Message& message) { mTalk->deviceSends(message); }
    void deviceAnswers(std::uint8_t type, std::uint8_t code)
    {
        deviceSends(DeviceMessages::answer(type, code, {0x7F, 0x7F, 0x00, 0x00}));
    }
    void connectDevice() { QVERIFY(mTalk->connectDevice()); }
    // Waits until the sender has sent the last packet of `pages` pages.
    bool waitForPages(int pages, int timeoutMs = 5000)
    {
        auto bus = mBus;
        return ::waitForPages([bus] { return bus->messages(); }, pages, timeoutMs).size() == pages;
    }
    // The pages sent so far, by number, in order.
    QList<int> pageOrder() const
    {
        QList<int> order;
        for (const SentPage& page : sentPages(mBus->messages()))
            order << page.page;
        return order;
    }
    // The image of `items` items in slot 1.
    static QByteArray tempoMapImage(int items)
    {
        QVector<TempoSlotRecord> records(TempoMapStore::kSlotCount);
        for (int i = 0; i < items; ++i)
            records[0].items << TempoMapItems::pack(0x42, 1, std::uint16_t(12000 + i));
        for (TempoSlotRecord& record : records)
            record.name = TempoMapStore::nameField(record.items.isEmpty() ? "empty" : "song");
        TempoMapStore store;
        store.buildFromSlots(records);
        return store.image();
    }
    static QByteArray firmwareImage(int dataBytes)
    {
        return FirmwareFiles::image(FirmwareFiles::dataOf(dataBytes));
    }

private slots:
    void init()
    {
        mDir = new QTemporaryDir;
        mTalk = new DeviceTalk;
        mBus = mTalk->bus;
        mFiles = mTalk->files;
        mOut = mTalk->out;
        mIn = mTalk->in;
        mDialogs = new ScriptedDialogs;
        mEndings.clear();
        // With this test as context, an ending announced by another thread is delivered in the
        // test's own thread through the event loop, so mEndings is touched by one thread only.
        connect(mOut, &TransferOutManager::sigTransferEnded, this, [this](bool completed, const QString& text) {
            mEndings << (completed ? "completed: " : "failed: ") + text;
        });
    }
    void cleanup()
    {
        // The transfer layer tells its outcome; it opens no box itself.
        QCOMPARE(mDialogs->texts(), QStringList());
        delete mDialogs;
        // mTalk may be null here, after the leak test; deleting null does nothing.
        delete mTalk;
        delete mDir;
    }

    void handshake()
    {
        LogCapture log;
        QSignalSpy connected(mOut, &TransferOutManager::sigQVNConnected);
        // Each request reports "not connected" at once, so two of them give two signals, both
        // false.
        mOut->sendConnectRequest();
        mOut->sendConnectRequest();
        QCOMPARE(connected.count(), 2);
        QCOMPARE(connected.at(1).at(0).toBool(), false);
        QCOMPARE(mBus->messages().back(), DeviceMessages::fromHex("F0 00 40 70 01 02 00 20 00 00 00 00 F7"));
        // Cleared so that the list of codes below holds just what the device's confirmation sets
        // off.
        mBus->clear();

        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        QTRY_COMPARE(connected.count(), 3);
        QCOMPARE(connected.at(2).at(0).toBool(), true);
        QVERIFY(mOut->isConnected());
        QCOMPARE(mBus->codes(), (QList<int>{CMD_REQUEST_BOOTMODE, CMD_REQUEST_FIRMWARE_VERSION,
                                            CMD_REQUEST_HARDWARE_VERSION}));
        QVERIFY(log.contains("Received : CMD_CONFIRM_CONNECTED"));

        // Asking again drops the connection until the device has confirmed it anew.
        mOut->sendConnectRequest();
        QVERIFY(!mOut->isConnected());
    }

    void bootMode_data()
    {
        QTest::addColumn<Message>("answer");
        QTest::addColumn<QList<bool>>("reported");
        QTest::addColumn<QList<int>>("sent");
        // The byte after the code decides: 00 is normal mode, anything else is boot mode. The
        // tempo maps are requested in normal mode only.
        QTest::newRow("normal mode") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 23 00 00 00 00 F7")
                                     << QList<bool>{false} << QList<int>{CMD_REQUEST_TEMPOMAP};
        QTest::newRow("boot mode") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 23 01 00 00 00 F7")
                                   << QList<bool>{true} << QList<int>{};
        QTest::newRow("any other value") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 23 7F 00 00 00 F7")
                                         << QList<bool>{true} << QList<int>{};
        // Without the mode byte neither mode may be assumed, so nothing is reported and nothing is
        // sent.
        QTest::newRow("too short") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 23 F7") << QList<bool>{}
                                   << QList<int>{};
    }
    void bootMode()
    {
        QFETCH(Message, answer);
        QFETCH(QList<bool>, reported);
        QFETCH(QList<int>, sent);
        QSignalSpy mode(mOut, &TransferOutManager::sigQVNBootMode);
        deviceSends(answer);
        // Some rows expect no signal, which cannot be waited for, so queued answers get a fixed
        // time to come through.
        QTest::qWait(20);
        QList<bool> got;
        for (const auto& args : mode)
            got << args.at(0).toBool();
        QCOMPARE(got, reported);
        QCOMPARE(mBus->codes(), sent);
    }

    void versions_data()
    {
        QTest::addColumn<Message>("answer");
        QTest::addColumn<QString>("hardware");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("hardware") << DeviceMessages::version(CMD_HARDWARE_VERSION, 1, 0, 0, 0, 0) << "1.00.00" << "";
        QTest::newRow("firmware") << DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 0, 1, 0, 2) << "" << "1.01.02";
        // The five numbers are joined as a.bc.de without padding: 10 and 1 give 101, 0 and 12 give
        // 012.
        QTest::newRow("two-digit numbers") << DeviceMessages::version(CMD_FIRMWARE_VERSION, 2, 10, 1, 0, 12) << ""
                                           << "2.101.012";
        // Only two of the five numbers are there; no partial version may be shown.
        QTest::newRow("too short") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 16 00 00 00 00 01 01 F7") << ""
                                   << "";
    }
    void versions()
    {
        QFETCH(Message, answer);
        QFETCH(QString, hardware);
        QFETCH(QString, firmware);
        QSignalSpy hw(mOut, &TransferOutManager::setHardwareVersionStr);
        QSignalSpy fw(mOut, &TransferOutManager::setFirmwareVersionStr);
        deviceSends(answer);
        QTest::qWait(20);
        QCOMPARE(hw.isEmpty() ? QString() : hw.at(0).at(0).toString(), hardware.isEmpty() ? QString() : hardware);
        QCOMPARE(fw.isEmpty() ? QString() : fw.at(0).at(0).toString(), firmware.isEmpty() ? QString() : firmware);
    }

    void firmwarePages_data()
    {
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("one page") << 1024 << QList<int>{1024};
        // When the data fills its last page exactly, no empty page follows.
        QTest::newRow("two whole pages") << 2048 << QList<int>{1024, 1024};
        QTest::newRow("short last page") << 1500 << QList<int>{1024, 476};
        QTest::newRow("five pages") << 5000 << QList<int>{1024, 1024, 1024, 1024, 904};
    }
    void firmwarePages()
    {
        QFETCH(int, dataBytes);
        QFETCH(QList<int>, lengths);
        connectDevice();
        QSignalSpy progress(mOut, &TransferOutManager::setProgressValue);
        QSignalSpy started(mOut, &TransferOutManager::startProgress);
        const QByteArray data = FirmwareFiles::dataOf(dataBytes);
        mFiles->startFirmwareUpload(firmwareImage(dataBytes));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toString(), QStringLiteral("Data transfer in progress"));

        for (int p = 0; p < lengths.size(); ++p) {
            QVERIFY(waitForPages(p + 1));
            // The last page is left unanswered, so that the progress can be checked while the
            // device has not confirmed yet.
            if (p + 1 < lengths.size())
                deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        }
        const QList<SentPage> pages = sentPages(mBus->messages());
        int offset = 0;
        for (int p = 0; p < lengths.size(); ++p) {
            const SentPage& page = pages[p];
            QCOMPARE(page.kind, int(CMD_FIRMWARE_PAGE_HEADER));
            QCOMPARE(page.page, p);
            // The header carries the index of the last page, not the number of pages: 5000 bytes
            // give five pages and the value 4.
            QCOMPARE(page.lastPage, lengths.size() - 1);
            QCOMPARE(page.bytes, data.mid(offset, lengths[p]));
            QCOMPARE(page.crc, pageCrc(reinterpret_cast<const std::uint8_t*>(page.bytes.constData()), lengths[p]));
            offset += lengths[p];
        }
        for (const auto& args : progress)
            QVERIFY2(args.at(0).toInt() < 100, "progress reached 100 before the device confirmed");

        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"completed: QVN firmware update successful"});
        QCOMPARE(progress.last().at(0).toInt(), 100);
        // A firmware image stays held after success, unlike a tempo map, so the restart below
        // needs no new file.
        QVERIFY(mFiles->hasSource());
        QVERIFY(!mOut->isTransferring());

        // "Update" sends the same image again from its first page.
        mBus->clear();
        mFiles->restartFirmwareUpload();
        QVERIFY(waitForPages(1));
        QCOMPARE(sentPages(mBus->messages()).at(0).bytes, data.left(lengths[0]));
    }

    void tempoMapPages_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("3000 bytes") << (3000 - 224) / 4 << QList<int>{1024, 1024, 952};
        QTest::newRow("four whole pages") << (4096 - 224) / 4 << QList<int>{1024, 1024, 1024, 1024};
        QTest::newRow("one short page") << 3 << QList<int>{236};
    }
    void tempoMapPages()
    {
        QFETCH(int, items);
        QFETCH(QList<int>, lengths);
        connectDevice();
        const QByteArray image = tempoMapImage(items);
        QCOMPARE(image.size(), 224 + 4 * items);

        QVERIFY(mFiles->startTempoMapUpload(image));
        for (int p = 0; p < lengths.size(); ++p) {
            QVERIFY(waitForPages(p + 1));
            deviceAnswers(MSG_ACK, p + 1 < lengths.size() ? CMD_REQUEST_NEXT_PAGE : CMD_FIRMWARE_TRANSFER_COMPLETE);
        }
        QTRY_COMPARE(mEndings, QStringList{"completed: Tempo Map transfer successful"});
        QVERIFY(!mFiles->hasSource());

        const QList<SentPage> pages = sentPages(mBus->messages());
        QCOMPARE(pages.size(), lengths.size());
        QByteArray sent;
        for (int p = 0; p < pages.size(); ++p) {
            QCOMPARE(pages[p].kind, int(CMD_TEMPOMAP_PAGE_HEADER));
            QCOMPARE(pages[p].page, p);
            QCOMPARE(pages[p].lastPage, lengths.size() - 1);
            QCOMPARE(pages[p].bytes.size(), lengths[p]);
            sent += pages[p].bytes;
        }
        QCOMPARE(sent, image);
        for (const auto& message : mBus->messages())
            if (message[7] != CMD_TEMPOMAP_PAGE_HEADER)
                QCOMPARE(int(message[7]), int(CMD_TEMPOMAP_PAGE_DATA));
    }

    void refusedTempoMapUpload()
    {
        connectDevice();
        QVERIFY(mFiles->startTempoMapUpload(tempoMapImage(10)));
        QVERIFY(waitForPages(1));
        deviceAnswers(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"failed: Tempo Map transfer failed: the Quavrint Sync refused the tempo "
                                           "maps it received as a whole.\nSync again to send them once more."});
        QVERIFY(!mFiles->hasSource());

        // Refused before the last page: the device ended the transfer there.
        mEndings.clear();
        mBus->clear();
        QVERIFY(mFiles->startTempoMapUpload(tempoMapImage(500))); // three pages
        QVERIFY(waitForPages(1));
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(2));
        deviceAnswers(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"failed: Tempo Map transfer failed: the Quavrint Sync ended the transfer "
                                           "at page 2 of 3.\nSync again to send them once more."});
    }

    void refusedPageIsSentAgain()
    {
        LogCapture log;
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(2048));
        QVERIFY(waitForPages(1));
        // A refusal with the next-page code refuses the page just sent.
        deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(2));
        const QList<SentPage> pages = sentPages(mBus->messages());
        // The copy has the same number, bytes and checksum as the first sending; nothing has moved
        // on in the source.
        QCOMPARE(pages[1].page, 0);
        QCOMPARE(pages[1].bytes, pages[0].bytes);
        QCOMPARE(pages[1].crc, pages[0].crc);
        QVERIFY(log.contains(" resent page:  0"));
        QVERIFY(log.contains("Received next page request NACK"));
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(3));
        QCOMPARE(sentPages(mBus->messages()).at(2).page, 1);
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"completed: QVN firmware update successful"});
    }

    // An answer lost on the way (a late cycle of a busy JACK server): at the
    // time-out the page goes again, and the transfer goes on.
    void unansweredPageIsSentAgain()
    {
        LogCapture log;
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(2048));
        QVERIFY(waitForPages(1));
        QTRY_COMPARE_WITH_TIMEOUT(sentPages(mBus->messages()).size(), 2, DeviceFacts::kPageTimeoutMs + 2000);
        const QList<SentPage> pages = sentPages(mBus->messages());
        QCOMPARE(pages[1].page, 0);
        QCOMPARE(pages[1].bytes, pages[0].bytes);
        QVERIFY(log.contains("No answer to page 0 in time: sent again, 1 of 2"));
        QVERIFY(mEndings.isEmpty());
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(3));
        QCOMPARE(sentPages(mBus->messages()).at(2).page, 1);
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"completed: QVN firmware update successful"});
    }

    // After a time-out the page went twice, and the device answers each copy
    // it got, the first one late: both answers are this page's, and the
    // page counts as taken if either copy was.
    void theAnswersToBothCopiesOfAPageAreItsOwn_data()
    {
        QTest::addColumn<QList<int>>("answers"); // one per copy, in order
        QTest::addColumn<QList<int>>("order");   // the pages sent
        QTest::newRow("both taken") << QList<int>{MSG_ACK, MSG_ACK} << QList<int>{0, 0, 1};
        QTest::newRow("the late one refused") << QList<int>{MSG_NACK, MSG_ACK} << QList<int>{0, 0, 1};
        QTest::newRow("both refused") << QList<int>{MSG_NACK, MSG_NACK} << QList<int>{0, 0, 0};
        QTest::newRow("one copy lost") << QList<int>{MSG_ACK} << QList<int>{0, 0, 1};
    }
    void theAnswersToBothCopiesOfAPageAreItsOwn()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, order);
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        QTRY_COMPARE_WITH_TIMEOUT(sentPages(mBus->messages()).size(), 2, DeviceFacts::kPageTimeoutMs + 2000);
        for (int answer : answers) {
            deviceAnswers(std::uint8_t(answer), CMD_REQUEST_NEXT_PAGE);
            // The late answer comes after what it made the utility send.
            waitForPages(3, 300);
        }
        QVERIFY(waitForPages(int(order.size()), DeviceFacts::kPageTimeoutMs + 3000));
        QTest::qWait(300);
        QCOMPARE(pageOrder(), order);
        QVERIFY(mEndings.isEmpty());
    }

    // One answer after a time-out and a copy: a copy or an answer was lost
    // (a busy asynchronous server), as a device that answered pages at once
    // shows; the wait is not lengthened, or each loss would cost more. On the
    // first page it may be a late device's answer: the wait grows for the
    // copy's answer, and goes back when that does not come.
    void aLostAnswerLeavesTheWaitAsItWas_data()
    {
        QTest::addColumn<bool>("paceKnown");
        QTest::newRow("the device's pace known") << true;
        QTest::newRow("on the first page") << false;
    }
    void aLostAnswerLeavesTheWaitAsItWas()
    {
        QFETCH(bool, paceKnown);
        LogCapture log;
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        if (paceKnown) {
            deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
            QVERIFY(waitForPages(2));
        }
        const int sent = paceKnown ? 2 : 1;
        QVERIFY(waitForPages(sent + 1, DeviceFacts::kPageTimeoutMs + 2000));
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(sent + 2, DeviceFacts::kMaxPageTimeoutMs + 2000));
        QCOMPARE(pageOrder(), paceKnown ? (QList<int>{0, 1, 1, 2}) : (QList<int>{0, 0, 1}));
        if (paceKnown)
            QCOMPARE(log.startingWith("The device answered page"), QStringList());
        else
            QVERIFY(log.contains(QStringLiteral("Not every copy was answered: pages wait %1 ms for their answer again")
                                     .arg(DeviceFacts::kPageTimeoutMs)));
    }

    // A device or link that repeats its answers: each page is answered once
    // for the utility, so no page is skipped and none is sent twice.
    void repeatedAnswersSkipNoPage()
    {
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        // Two refusals of one sending: only the first counts, and page 0 goes again once.
        deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
        deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
        QVERIFY(waitForPages(2));
        // page is the number of pages on the bus before each pair of answers. With 2 there, the
        // pair sends page 1; with 3 there, it sends page 2. The repeat in each pair must not send
        // another.
        for (int page = 2; page <= 3; ++page) {
            deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
            deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
            QVERIFY(waitForPages(page + 1));
        }
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        QTRY_COMPARE(mEndings, QStringList{"completed: QVN firmware update successful"});
        // Gives the repeated completion time to come through; a second ending would be seen here.
        QTest::qWait(50);
        QCOMPARE(pageOrder(), (QList<int>{0, 0, 1, 2}));
        QCOMPARE(mEndings.size(), 1);
    }

    // A program that ends right after a transfer may still have answers
    // queued for the manager (repeats from the MIDI system): they own their
    // buffers, which must not go with the dropped events.
    void answersStillQueuedAtTheEndAreFreed()
    {
#ifdef QVN_LEAK_CHECK
        connectDevice();
        // These answers are queued for the manager, and the event loop does not run again before
        // the manager is deleted with them still waiting.
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_VERSION);
        delete mTalk;
        // Keeps cleanup() from deleting it a second time.
        mTalk = nullptr;
        // Returns 0 when nothing has leaked. This form of the check can be called in a running
        // program and does not end it.
        QCOMPARE(__lsan_do_recoverable_leak_check(), 0);
#else
        QSKIP("needs a LeakSanitizer build");
#endif
    }

    // On ports that keep time, an answer that arrived no later than the page's
    // last packet went out is the answer to the page before, handed over
    // once more by the MIDI system: it is not taken, whatever comes.
    void anAnswerFromBeforeThePageWentOutIsARepeat_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("acknowledged") << int(MSG_ACK);
        QTest::newRow("refused") << int(MSG_NACK);
    }
    void anAnswerFromBeforeThePageWentOutIsARepeat()
    {
        QFETCH(int, type);
        const auto setClock = [this](std::uint64_t clock) {
            // The lock is needed because the worker that sends the pages uses the bus from its own
            // thread.
            std::lock_guard<std::mutex> guard(mBus->lock);
            mBus->keepsTime = true;
            mBus->clock = clock;
        };
        setClock(10);
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        LogCapture log;
        for (std::uint64_t page = 1; page <= 3; ++page) {
            // The clock stands at page * 10 while the page is sent: page 1 goes out at 10, page 2
            // at 20, page 3 at 30.
            const std::uint64_t wentOut = page * 10;
            const std::uint8_t code = page == 3 ? CMD_FIRMWARE_TRANSFER_COMPLETE : CMD_REQUEST_NEXT_PAGE;
            // Stamped with the very time the page went out, which still counts as before it.
            // Neither a refusal nor an acknowledgement may have an effect.
            mTalk->deviceSendsAt(DeviceMessages::answer(std::uint8_t(type), code, {0x7F, 0x7F, 0x00, 0x00}),
                                 wentOut);
            QTest::qWait(100);
            QCOMPARE(int(sentPages(mBus->messages()).size()), int(page));
            QVERIFY(mEndings.isEmpty());
            // The clock has to move on before the real answer, because that answer makes the
            // worker send the next page straight away.
            setClock(wentOut + 10); // the next page goes out later
            // One tick later than the page, at 11, 21 and 31, is enough for the answer to be
            // taken.
            mTalk->deviceSendsAt(DeviceMessages::answer(MSG_ACK, code, {0x7F, 0x7F, 0x00, 0x00}), wentOut + 1);
            if (page < 3)
                QVERIFY(waitForPages(int(page) + 1));
        }
        QTRY_COMPARE(mEndings, QStringList{"completed: QVN firmware update successful"});
        QCOMPARE(pageOrder(), (QList<int>{0, 1, 2}));
        const QString repeat = QStringLiteral("ignored: it arrived before the last packet of the page went out");
        QCOMPARE(log.lines().filter(repeat).size(), 3);
    }

    // Refusals of one page are counted in a row; the fifth ends the transfer.
    void refusalsInARow_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QString>("ending");
        QTest::newRow("firmware, four refusals and then accepted") << true << 4 << "completed: QVN firmware update successful";
        QTest::newRow("firmware, five refusals")
            << true << 5 << "failed: QVN firmware update failed: the Quavrint Sync refused page 2 of 2 5 times";
        QTest::newRow("tempo maps, five refusals")
            << false << 5 << "failed: Tempo Map transfer failed: the Quavrint Sync refused page 2 of 2 5 times";
    }
    void refusalsInARow()
    {
        QFETCH(bool, firmware);
        QFETCH(int, refusals);
        QFETCH(QString, ending);
        connectDevice();
        QSignalSpy progress(mOut, &TransferOutManager::setProgressValue);
        if (firmware) {
            mFiles->startFirmwareUpload(firmwareImage(1500));
        } else {
            QVERIFY(mFiles->startTempoMapUpload(tempoMapImage(300)));
        }
        // Page 1 is refused four times; the count starts afresh with page 2.
        QVERIFY(waitForPages(1));
        for (int i = 0; i < 4; ++i) {
            deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
            QVERIFY(waitForPages(2 + i));
        }
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        for (int i = 0; i < refusals; ++i) {
            QVERIFY(waitForPages(6 + i));
            deviceAnswers(MSG_NACK, CMD_REQUEST_NEXT_PAGE);
        }
        if (refusals < DeviceFacts::kMaxPageRefusals) {
            QVERIFY(waitForPages(6 + refusals));
            deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        }
        QTRY_COMPARE(mEndings, QStringList{ending});
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(sentPages(mBus->messages()).size(), 5 + qMin(refusals + 1, DeviceFacts::kMaxPageRefusals));
        QCOMPARE(mFiles->hasSource(), firmware);
    }

    void endings_data()
    {
        QTest::addColumn<int>("answerType");
        QTest::addColumn<int>("answerCode");
        QTest::addColumn<QString>("text");
        QTest::newRow("time-out") << 0 << 0 << "QVN transfer timed out";
        QTest::newRow("refused completion") << int(MSG_NACK) << int(CMD_FIRMWARE_TRANSFER_COMPLETE)
                                            << "QVN firmware update failed: the Quavrint Sync refused the image it "
                                               "received as a whole.\nIt stays in its firmware loader: run the "
                                               "update again.";
        QTest::newRow("page asked beyond the end") << int(MSG_ACK) << int(CMD_REQUEST_NEXT_PAGE)
                                                   << "QVN transfer failed: there is no data to send";
    }
    void endings()
    {
        QFETCH(int, answerType);
        QFETCH(int, answerCode);
        QFETCH(QString, text);
        connectDevice();
        QSignalSpy progress(mOut, &TransferOutManager::setProgressValue);
        mFiles->startFirmwareUpload(firmwareImage(1000));
        QVERIFY(waitForPages(1));
        if (answerType)
            deviceAnswers(std::uint8_t(answerType), std::uint8_t(answerCode));
        QTRY_VERIFY_WITH_TIMEOUT(!mEndings.isEmpty(), kTimedOutMs);
        QCOMPARE(mEndings, QStringList{"failed: " + text});
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(!mOut->isTransferring());

        // A late answer changes nothing; the image stays held for another try.
        deviceAnswers(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QTest::qWait(2300);
        QCOMPARE(mEndings, QStringList{"failed: " + text});
        QVERIFY(mFiles->hasSource());
        mBus->clear();
        mFiles->restartFirmwareUpload();
        QVERIFY(waitForPages(1));
        QCOMPARE(sentPages(mBus->messages()).at(0).bytes, FirmwareFiles::dataOf(1000));
        mOut->abortTransfer("stopped by the test");
        QCOMPARE(mEndings.last(), QString("failed: stopped by the test"));
    }

    // For a send that failed or a MIDI system that went away: the transfer
    // ends at once with the text, from any thread, and only once.
    void abortEndsTheTransferAtOnce()
    {
        mOut->abortTransfer("nothing runs");
        QVERIFY(mEndings.isEmpty());
        connectDevice();
        QSignalSpy progress(mOut, &TransferOutManager::setProgressValue);
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        std::thread other([this] { mOut->abortTransfer("the MIDI system went away"); });
        other.join();
        QTRY_COMPARE(mEndings, QStringList{"failed: the MIDI system went away"});
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(!mOut->isTransferring());
        QVERIFY(mFiles->hasSource());
        // The time-out was stopped, and the device's late answer is not taken.
        deviceAnswers(MSG_ACK, CMD_REQUEST_NEXT_PAGE);
        QTest::qWait(DeviceFacts::kPageTimeoutMs + 300);
        QCOMPARE(mEndings.size(), 1);
        QCOMPARE(sentPages(mBus->messages()).size(), 1);
    }

    // The port service could not send a message of the transfer: it ends at
    // once, saying why, instead of waiting for an answer that cannot come.
    void aFailedSendEndsTheTransfer_data()
    {
        QTest::addColumn<bool>("midiSystemGone");
        QTest::addColumn<QString>("ending");
        // When the whole MIDI system is gone, the text says just that; the reason given by the
        // port appears only in the other case.
        QTest::newRow("the server went away") << true << "failed: The transfer failed: the MIDI system went away";
        QTest::newRow("the server takes nothing")
            << false
            << "failed: QVN firmware update failed: a message could not be sent to the Quavrint Sync (no room)";
    }
    void aFailedSendEndsTheTransfer()
    {
        QFETCH(bool, midiSystemGone);
        QFETCH(QString, ending);
        // A failed send outside a transfer, such as that of a connect request, must not announce
        // an ending.
        mOut->sendFailed("no room", midiSystemGone);
        QVERIFY(mEndings.isEmpty());
        connectDevice();
        mFiles->startFirmwareUpload(firmwareImage(3000));
        QVERIFY(waitForPages(1));
        // Reported from another thread, as a port service may do it. The join keeps the captured
        // locals alive for as long as the thread uses them.
        std::thread worker([&] { mOut->sendFailed("no room", midiSystemGone); });
        worker.join();
        QTRY_COMPARE(mEndings, QStringList{ending});
        QVERIFY(!mOut->isTransferring());
        QVERIFY(mFiles->hasSource());
    }

    void headerOnlyImageHasNothingToSend()
    {
        QSignalSpy progress(mOut, &TransferOutManager::setProgressValue);
        connectDevice();
        // The image check refuses it; started all the same, it ends at once.
        const QByteArray empty = FirmwareFiles::image(QByteArray());
        QVERIFY(!mFiles->checkFirmwareImage(FirmwareFiles::write(mDir->path(), "empty.bin", empty)));
        mFiles->startFirmwareUpload(empty);
        // The transfer ends inside the call that starts it, so the ending is there without
        // waiting. Even so the progress goes to 100, and not even a page header is sent.
        QCOMPARE(mEndings, QStringList{"failed: QVN transfer failed: there is no data to send"});
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QVERIFY(mBus->messages().empty());
        QVERIFY(!mOut->isTransferring());
    }

    void notConnectedSendsTheHeaderOnly()
    {
        mFiles->startFirmwareUpload(firmwareImage(100));
        QTRY_VERIFY_WITH_TIMEOUT(!mEndings.isEmpty(), kTimedOutMs);
        QCOMPARE(mEndings, QStringList{"failed: QVN transfer timed out"});
        // The header, sent again at each time-out but the last.
        const QList<SentPage> pages = sentPages(mBus->messages());
        QCOMPARE(pages.size(), 1 + DeviceFacts::kPageTimeoutResends);
        for (const SentPage& page : pages)
            QVERIFY(page.packetNumbers.isEmpty());
    }

    void lastPageIndex_data()
    {
        QTest::addColumn<qint64>("dataBytes");
        QTest::addColumn<int>("index");
        QTest::newRow("one byte") << qint64(1) << 0;
        QTest::newRow("one page") << qint64(1024) << 0;
        QTest::newRow("a page and a byte") << qint64(1025) << 1;
        QTest::newRow("four pages") << qint64(4096) << 3;
        QTest::newRow("3000 bytes") << qint64(3000) << 2;
    }
    void lastPageIndex()
    {
        QFETCH(qint64, dataBytes);
        QFETCH(int, index);
        QCOMPARE(UploadPages::lastPageIndex(dataBytes), index);

        // The value cuts the bytes so: every page whole but the last, each
        // with its own checksum; a firmware image loses its header only.
        const QByteArray data = FirmwareFiles::dataOf(int(dataBytes));
        const UploadPages pages = UploadPages::firmware(firmwareImage(int(dataBytes)));
        QCOMPARE(pages.kind(), UploadPages::Kind::Firmware);
        QCOMPARE(pages.totalBytes(), int(dataBytes));
        QCOMPARE(pages.lastPageIndex(), index);
        QCOMPARE(pages.pageCount(), index + 1);
        QByteArray joined;
        for (int p = 0; p < pages.pageCount(); ++p) {
            const UploadPages::Page page = pages.page(p);
            QCOMPARE(page.index, p);
            QCOMPARE(pages.bytesBefore(p), int(joined.size()));
            QCOMPARE(page.length, p < index ? UploadPages::kPageSize : int(dataBytes) - p * UploadPages::kPageSize);
            QCOMPARE(page.crc, pageCrc(page.bytes, page.length));
            joined.append(reinterpret_cast<const char*>(page.bytes), page.length);
        }
        QCOMPARE(joined, data);
        QVERIFY(UploadPages::tempoMaps(QByteArray()).isEmpty());
        QVERIFY(UploadPages::firmware(firmwareImage(0)).isEmpty());
    }
};

QTEST_MAIN(TransferOutTest)
#include "tst_transferout.moc"
