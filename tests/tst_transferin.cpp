// Everything the device sends: acknowledgements handed on, the tempo-map
// download collected page by page and answered with the exact bytes.
#include "emulator/DeviceEmulator.h"
#include "support/DeviceMessages.h"
#include "support/LogCapture.h"
#include "support/RecordingComms.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"

#include <QSignalSpy>
#include <QTest>

using DeviceMessages::Message;

typedef DeviceEmulatorOptions::PageFault PageFault;
// Test data columns are stored by meta-type, so both types must be declared before the first
// addColumn() or QFETCH that names them.
Q_DECLARE_METATYPE(Message)
Q_DECLARE_METATYPE(PageFault)

namespace {

// Gives bytes 7, 138, 13 and so on. As 131 is odd, the pattern runs through all 256 values before
// it repeats, so it includes bytes with the top bit set, which SysEx cannot carry as they are, and
// a dropped or shifted byte shows up in the comparison.
QByteArray imageOf(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 131 + 7) & 0xFF);
    return image;
}

} // namespace

class TransferInTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingComms::Bus> mBus;
    RecordingComms* mComms = nullptr;
    TransferInManager* mIn = nullptr;

    void feed(const Message& message) { mIn->decodeMessage(message.data(), int(message.size())); }
    // Asks `device` for its tempo maps and hands every message of the one to
    // the other until both are quiet. Returns the page headers it sent.
    int exchange(DeviceEmulator& device)
    {
        const SysEx::ShortCommand request = SysEx::shortCommand(CMD_REQUEST_TEMPOMAP);
        mIn->tempoMapsRequested();
        std::vector<Message> toUtility = device.receive(request.data(), int(request.size()));
        int headers = 0;
        while (!toUtility.empty()) {
            std::vector<Message> next;
            for (const Message& message : toUtility) {
                if (message[SysEx::kCodeOffset] == CMD_TEMPOMAP_PAGE_HEADER)
                    ++headers;
                feed(message);
                for (const Message& answer : mBus->messages()) {
                    const std::vector<Message> more = device.receive(answer.data(), int(answer.size()));
                    next.insert(next.end(), more.begin(), more.end());
                }
                mBus->clear();
            }
            toUtility.swap(next);
        }
        return headers;
    }
    void feedPage(const std::vector<Message>& page)
    {
        for (const Message& message : page)
            feed(message);
    }

private slots:
    void init()
    {
        mBus = std::make_shared<RecordingComms::Bus>();
        mComms = new RecordingComms(mBus);
        // The port is created and opened before the manager, which is given no pointer to it but
        // sends its answers there.
        mComms->openPortsByName("QuavrintSYNC", "QuavrintSYNC");
        mIn = new TransferInManager;
    }
    void cleanup()
    {
        // Reverse order of init(): the manager goes while the port it answers through still
        // exists.
        delete mIn;
        delete mComms;
    }

    void acknowledgementsAreHandedOn_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<QString>("line");
        QTest::addColumn<Message>("body");
        // The expected body starts at the code byte: the seven bytes before it (F0 to the 00 after
        // the type) and the closing F7 are cut, which leaves 21 00 00 00 00. Type 03 is a positive
        // answer, type 04 a refusal.
        QTest::newRow("connected") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 21 00 00 00 00 F7") << true
                                   << "Received : ACK id : 0x21" << DeviceMessages::fromHex("21 00 00 00 00");
        QTest::newRow("refused page") << DeviceMessages::fromHex("F0 00 40 70 01 04 00 02 00 00 00 00 F7") << false
                                      << "Received : ACK ERROR id : 0x2" << DeviceMessages::fromHex("02 00 00 00 00");
        QTest::newRow("version") << DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 1, 0, 0, 3) << true
                                 << "Received : ACK id : 0x16"
                                 << DeviceMessages::fromHex("16 00 00 00 00 01 01 00 00 03");
        // Only a real F7 is cut from the end. Here the last byte is 01 and must stay in the body.
        QTest::newRow("no end byte") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 23 01") << true
                                     << "Received : ACK id : 0x23" << DeviceMessages::fromHex("23 01");
    }
    void acknowledgementsAreHandedOn()
    {
        QFETCH(Message, message);
        QFETCH(bool, positive);
        QFETCH(QString, line);
        QFETCH(Message, body);
        LogCapture log;
        QList<TransferBuffer*> received;
        // The receiver owns the buffers, so they are collected here and deleted at the end of the
        // test.
        auto keep = [&](TransferBuffer* buffer) { received << buffer; };
        connect(mIn, positive ? &TransferInManager::sigOnSysExCommandAck : &TransferInManager::sigOnSysExCommandNack,
                this, keep);
        feed(message);
        QCOMPARE(received.size(), 1);
        QCOMPARE(Message(received[0]->data(), received[0]->data() + received[0]->size()), body);
        QVERIFY(log.contains(line));
        qDeleteAll(received);
    }

    void othersAreIgnored_data()
    {
        QTest::addColumn<Message>("message");
        // Each row differs from a valid message in one respect. Here the fifth byte, the device,
        // is 02 where the accepted messages have 01.
        QTest::newRow("other device") << DeviceMessages::fromHex("F0 00 40 70 02 03 00 21 00 00 00 00 F7");
        QTest::newRow("other type") << DeviceMessages::fromHex("F0 00 40 70 01 05 00 21 00 00 00 00 F7");
        // Type 02 marks a command, and 0x20 is the connect request that the utility itself sends;
        // coming in, it means nothing.
        QTest::newRow("other command") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 20 00 00 00 00 F7");
        QTest::newRow("too short") << DeviceMessages::fromHex("F0 00 40 70 01 03 00");
        // F7 stands where the code should be, so there is no code to hand on even though the
        // message is as long as one with a code and no end byte.
        QTest::newRow("ack without code") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 F7");
        QTest::newRow("short header") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 18 00 00 00 00 00 00 F7");
        // The packet has its number, 7F 7F, but no payload. It must not count as the last packet
        // of a page, nor be refused.
        QTest::newRow("short packet") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 19 7F 7F F7");
    }
    void othersAreIgnored()
    {
        QFETCH(Message, message);
        QSignalSpy acks(mIn, &TransferInManager::sigOnSysExCommandAck);
        QSignalSpy nacks(mIn, &TransferInManager::sigOnSysExCommandNack);
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        feed(message);
        // None of the counts can be negative, so a sum of 0 means that none of the three signals
        // came.
        QCOMPARE(acks.count() + nacks.count() + maps.count(), 0);
        QVERIFY(mBus->messages().empty());
    }

    void onePageDownload()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        // 236 bytes fit in one page of 1024, so page 0 is also the last page and the download is
        // complete after it.
        const QByteArray image = imageOf(236);
        feedPage(DeviceMessages::download(image)[0]);
        QCOMPARE(maps.count(), 1);
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
        const auto sent = mBus->messages();
        QCOMPARE(int(sent.size()), 1);
        // Code 04 confirms the whole download, where a page with others to follow is answered with
        // 02.
        QCOMPARE(sent[0], DeviceMessages::fromHex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7"));
        // Both numbers count from 0: "total pages" is the index of the last page, which is 0 for a
        // single page.
        QVERIFY(log.contains(" incoming page header ID:  0  total pages:  0  page CRC:  "
                             + QString::number(pageCrc(reinterpret_cast<const std::uint8_t*>(image.constData()), 236))));
        QVERIFY(log.contains(" page packetID:  0"));
        // The last packet of a page carries the number 7F 7F. Read as two groups of seven bits
        // this is 127 * 128 + 127 = 16383, whatever the number of packets before it.
        QVERIFY(log.contains(" page packetID:  16383"));
        QVERIFY(log.contains("total payload received:  236"));
        QVERIFY(log.contains("<<LAST PACKET"));
        QVERIFY(log.contains("IN PAYLOAD SIZE:  236"));
        QVERIFY(log.contains("<<LAST TEMPOMAP PAGE RECEIVED"));
    }

    void multiPageDownloadKeepsEveryPage_data()
    {
        QTest::addColumn<bool>("perPage");
        QTest::newRow("packets numbered from 0 in every page") << true;
        QTest::newRow("packets numbered across the download") << false;
    }
    void multiPageDownloadKeepsEveryPage()
    {
        QFETCH(bool, perPage);
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        // 2500 bytes make three pages: 1024, 1024 and 452.
        const QByteArray image = imageOf(2500);
        DeviceMessages::DownloadOptions options;
        options.numberPacketsPerPage = perPage;
        const auto pages = DeviceMessages::download(image, options);
        QCOMPARE(int(pages.size()), 3);
        for (int p = 0; p < 3; ++p) {
            feedPage(pages[std::size_t(p)]);
            // The map is handed on once, with the last page; a page before it must not release a
            // partial image.
            QCOMPARE(maps.count(), p == 2 ? 1 : 0);
        }
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
        const auto sent = mBus->messages();
        QCOMPARE(int(sent.size()), 3);
        QCOMPARE(sent[0], DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7"));
        QCOMPARE(sent[1], DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7"));
        QCOMPARE(sent[2], DeviceMessages::fromHex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7"));
    }

    // A device that sends a refused page again, with one page damaged the
    // first time it is sent or every time: the page is refused (its answer
    // follows the refusal) and the download taken once the page comes intact;
    // refused three times, the download ends and reaches no one.
    void damagedDownloads_data()
    {
        QTest::addColumn<PageFault>("fault");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("perPage");
        const struct
        {
            PageFault fault;
            const char* name;
        } faults[] = {{PageFault::AlteredByte, "a data byte altered"},
                      {PageFault::WrongCrc, "the header's checksum altered"},
                      {PageFault::RepeatedPacket, "a packet repeated"},
                      {PageFault::MissingPacket, "a packet missing"},
                      {PageFault::LatePacket, "a packet after the last one"}};
        // Five faults, each once and always, each with both packet numberings: 20 rows.
        for (const auto& fault : faults)
            for (const bool always : {false, true})
                for (const bool perPage : {true, false})
                    QTest::addRow("%s, %s, packets numbered %s", fault.name, always ? "always" : "once",
                                  perPage ? "per page" : "across the download")
                        << fault.fault << always << perPage;
    }
    void damagedDownloads()
    {
        QFETCH(PageFault, fault);
        QFETCH(bool, always);
        QFETCH(bool, perPage);
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        QSignalSpy notTaken(mIn, &TransferInManager::sigTempoMapNotTaken);
        const QByteArray image = imageOf(2500);
        DeviceMessages::DownloadOptions options;
        options.numberPacketsPerPage = perPage;
        const auto pages = DeviceMessages::download(image, options);
        // The middle page is damaged, so that one good page has been stored before the fault and
        // another is still due after it. The damage is done to a copy; pages[1] stays intact for
        // the repeat.
        std::vector<Message> damaged = pages[1];
        DeviceEmulator::damagePage(damaged, fault);

        const Message next = DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7");
        // Type 04 refuses. The code is that of a page packet, 0x19, and the number 7F 7F is that
        // of the last packet, because these faults are judged when the page is complete.
        const Message refusal = DeviceMessages::fromHex("F0 00 40 70 01 04 00 19 7F 7F 00 00 F7");
        feedPage(pages[0]);
        // Damaged once, the page is refused in attempt 1 and taken in attempt 2, where the loop
        // ends. Damaged every time, it runs through all three attempts.
        for (int attempt = 1; attempt <= TransferInManager::kMaxPageRefusals; ++attempt) {
            // Cleared for each attempt, so the comparison sees only the answers to this sending of
            // the page.
            mBus->clear();
            const bool hit = always || attempt == 1;
            feedPage(hit ? damaged : pages[1]);
            if (!hit) {
                QCOMPARE(mBus->messages(), std::vector<Message>{next});
                break;
            }
            // A refusal is followed by the usual next-page answer, which lets the device go on and
            // send the page again. The third refusal stands alone, as the download is given up
            // there.
            const std::vector<Message> answers = attempt < TransferInManager::kMaxPageRefusals
                ? std::vector<Message>{refusal, next}
                : std::vector<Message>{refusal};
            QCOMPARE(mBus->messages(), answers);
        }
        mBus->clear();
        feedPage(pages[2]);
        if (always) {
            QCOMPARE(notTaken.count(), 1);
            // The text for the user counts pages from 1, so index 1 is "page 2 of 3"; the log
            // below calls the same page 1. Only the start is compared, as the reason in brackets
            // depends on the fault.
            QVERIFY2(notTaken.at(0).at(0).toString().startsWith("page 2 of 3 was refused 3 times ("),
                     qPrintable(notTaken.at(0).at(0).toString()));
            QCOMPARE(maps.count(), 0);
            QVERIFY(mBus->messages().empty()); // the rest of that download is not answered
        } else {
            QCOMPARE(notTaken.count(), 0);
            QCOMPARE(maps.count(), 1);
            const auto received = maps.at(0).at(0).value<TempoMapImage>();
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
        }
        QVERIFY(!log.startingWith(" page 1 refused ( 1 of 3 ):").isEmpty());
    }

    void givenUpUntilTheNextRequest()
    {
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const QByteArray image = imageOf(100);
        const auto page = DeviceMessages::download(image)[0];
        std::vector<Message> damaged = page;
        DeviceEmulator::damagePage(damaged, PageFault::WrongCrc);
        // Uses up the allowed refusals of a one-page download, so that the manager gives up.
        for (int i = 0; i < TransferInManager::kMaxPageRefusals; ++i)
            feedPage(damaged);
        mBus->clear();
        // The page is intact now but is still neither taken nor answered: giving up lasts beyond
        // the damaged page itself.
        feedPage(page);
        QCOMPARE(maps.count(), 0);
        QVERIFY(mBus->messages().empty());

        // A new request lifts the giving up and clears the refusals, so the same page is taken at
        // the first try.
        mIn->tempoMapsRequested();
        feedPage(page);
        QCOMPARE(maps.count(), 1);
        QCOMPARE(mBus->messages().size(), std::size_t(1));
    }

    // Refused when it arrives, as the protocol has it; the page's answer
    // follows, and the page sent again is taken.
    void malformedPacketIsRefusedAtOnce()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const QByteArray image = imageOf(1500);
        auto pages = DeviceMessages::download(image);
        std::vector<Message> damaged = pages[0];
        // Entry 0 of the page is the header, so entry 2 is the second packet. Its payload starts
        // after the two number bytes, at index 10, which puts index 20 well inside it.
        damaged[2][20] = 0x81; // a top-bit byte inside the second packet's payload
        feedPage(damaged);
        // The refusal names the packet itself, 00 01, the second one counted from 0, and not 7F 7F
        // as in a refusal at the end of the page. The next-page answer still waits for the page's
        // last packet.
        QCOMPARE(mBus->messages(), (std::vector<Message>{DeviceMessages::fromHex("F0 00 40 70 01 04 00 19 00 01 00 00 F7"),
                                                         DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7")}));
        QVERIFY(log.contains(" <<<< SYSEX ERROR"));
        // The whole page is fed again, not just the refused packet, and then page 1 with the
        // remaining 476 bytes.
        feedPage(pages[0]);
        feedPage(pages[1]);
        QCOMPARE(maps.count(), 1);
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
    }

    // A page taken and answered that comes again, unasked and unrefused, is
    // a repeat of the MIDI system's (an asynchronous JACK server hands a late
    // cycle over twice): answered again, the device would move on a page
    // more than it sent. A first page after the download ended, or any page
    // after a request, starts a new download.
    void aPageThatComesAgainUnaskedIsARepeat()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        QSignalSpy notTaken(mIn, &TransferInManager::sigTempoMapNotTaken);
        const QByteArray image = imageOf(2500);
        const auto pages = DeviceMessages::download(image);
        const Message next = DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7");
        const Message complete = DeviceMessages::fromHex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7");
        // Five pages arrive but only three are new: 0 is answered, its repeat is not, 1 and 2 are
        // answered, and the repeat of 2 is not, although the download has ended by then.
        for (const std::size_t p : {0, 0, 1, 2, 2})
            feedPage(pages[p]);
        QCOMPARE(mBus->messages(), (std::vector<Message>{next, next, complete}));
        QCOMPARE(notTaken.count(), 0);
        QCOMPARE(maps.count(), 1);
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
        QCOMPARE(log.startingWith(" page 0 came again unasked, ignored").size(), 1);
        QCOMPARE(log.startingWith(" page 2 came again unasked, ignored").size(), 1);

        // Both rounds start at page 0 after a finished download, first unasked and then after a
        // request. Either way all three pages are taken and answered again, which brings the count
        // of maps from 1 to 2 and then to 3.
        for (const bool asked : {false, true}) {
            mBus->clear();
            if (asked)
                mIn->tempoMapsRequested();
            for (const auto& page : pages)
                feedPage(page);
            QCOMPARE(maps.count(), asked ? 3 : 2);
            QCOMPARE(mBus->messages(), (std::vector<Message>{next, next, complete}));
        }
        QCOMPARE(notTaken.count(), 0);
    }

    // A device whose download does not end: too many pages announced, or a
    // page whose packets go on. It ends at once, refused and saying why,
    // with nothing more taken, answered or logged of what follows.
    void runawayDownloadsEndAtOnce_data()
    {
        QTest::addColumn<int>("announced");
        QTest::addColumn<int>("endlessPage");
        QTest::addColumn<bool>("packetsAcross");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("headers");
        QTest::newRow("16384 pages announced")
            << 16384 << -1 << false << "the device announces 16384 pages, more than the 64 a tempo-map image can fill"
            << 1;
        QTest::newRow("65 pages announced")
            << 65 << -1 << false << "the device announces 65 pages, more than the 64 a tempo-map image can fill" << 1;
        QTest::newRow("64 pages announced: an image that fills them") << 64 << -1 << false << QString() << 64;
        QTest::newRow("a page without a last packet")
            << 0 << 1 << false << "page 2 of 3 has more packets than 1024 bytes need" << 2;
        QTest::newRow("a page without a last packet, numbered across the download")
            << 0 << 1 << true << "page 2 of 3 has more packets than 1024 bytes need" << 2;
        QTest::newRow("a first page without a last packet")
            << 0 << 0 << false << "page 1 of 3 has more packets than 1024 bytes need" << 1;
    }
    void runawayDownloadsEndAtOnce()
    {
        QFETCH(int, announced);
        QFETCH(int, endlessPage);
        QFETCH(bool, packetsAcross);
        QFETCH(QString, reason);
        QFETCH(int, headers);
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        QSignalSpy notTaken(mIn, &TransferInManager::sigTempoMapNotTaken);
        DeviceEmulatorOptions options;
        options.tempoMap = imageOf(2500);
        options.announcedPages = announced;
        options.endlessPage = endlessPage;
        options.packetsAcrossDownload = packetsAcross;
        DeviceEmulator device(options);
        QCOMPARE(exchange(device), headers);
        if (reason.isEmpty()) {
            QCOMPARE(notTaken.count(), 0);
            QCOMPARE(maps.count(), 1);
            // The image's three pages over again.
            int size = 0;
            for (int p = 0; p < 64; ++p)
                size += p % 3 == 2 ? 2500 - 2048 : 1024;
            QCOMPARE(maps.at(0).at(0).value<TempoMapImage>()->size(), size);
            return;
        }
        QCOMPARE(maps.count(), 0);
        QCOMPARE(notTaken.count(), 1);
        QCOMPARE(notTaken.at(0).at(0).toString(), reason);
        QVERIFY(log.contains("<<TEMPOMAP DOWNLOAD NOT TAKEN: " + reason));
        // The full pages before, and the page without end up to the packet
        // numbered beyond what it needs.
        QVERIFY(log.startingWith(" page packetID: ").size() <= 2 * TransferInManager::kMaxPacketsPerPage);
    }

    // A page beyond those the download's first header announced.
    void aPageBeyondThoseAnnouncedEndsTheDownload_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("lastPage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a page after the last one it announces")
            << 3 << 2 << "the device sent page 4 where 3 pages were announced";
        QTest::newRow("more pages than the first header announced")
            << 3 << 5 << "the device sent page 4 where 3 pages were announced";
        QTest::newRow("fewer pages than the first header announced")
            << 2 << 1 << "the device sent page 3 where 2 pages were announced";
    }
    void aPageBeyondThoseAnnouncedEndsTheDownload()
    {
        QFETCH(int, page);
        QFETCH(int, lastPage);
        QFETCH(QString, reason);
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        QSignalSpy notTaken(mIn, &TransferInManager::sigTempoMapNotTaken);
        const auto pages = DeviceMessages::download(imageOf(3000));
        feedPage(pages[0]);
        feedPage(pages[1]);
        mBus->clear();
        const SysEx::PageHeaderMessage header =
            SysEx::pageHeader(CMD_TEMPOMAP_PAGE_HEADER, std::uint16_t(page), std::uint16_t(lastPage), 0);
        feed(Message(header.begin(), header.end()));
        feedPage(std::vector<Message>(pages[1].begin() + 1, pages[1].end()));
        QCOMPARE(notTaken.count(), 1);
        QCOMPARE(notTaken.at(0).at(0).toString(), reason);
        QCOMPARE(maps.count(), 0);
        QVERIFY(mBus->messages().empty());
    }

    void missingPageIsNotTaken()
    {
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        QSignalSpy notTaken(mIn, &TransferInManager::sigTempoMapNotTaken);
        const auto pages = DeviceMessages::download(imageOf(2100));
        feedPage(pages[0]);
        // 2100 bytes make three pages, and the middle one is left out. The gap is reported when
        // the last page comes in, and no partial map is handed on.
        feedPage(pages[2]);
        QCOMPARE(maps.count(), 0);
        QCOMPARE(notTaken.count(), 1);
        QCOMPARE(notTaken.at(0).at(0).toString(), QStringLiteral("page 2 of 3 never came intact"));
    }

    // A packet that belongs to no page being received (before any header,
    // or after the page's last packet) is neither taken nor answered.
    void packetsOutsideAPage()
    {
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const auto page = DeviceMessages::download(imageOf(20))[0];
        QCOMPARE(int(page.size()), 2);
        // The only packet of the page, fed before its header.
        feed(page[1]);
        QVERIFY(mBus->messages().empty());
        feedPage(page);
        // The same packet once more after the page was taken: the counts stay at the one map and
        // the one answer of the complete page.
        feed(page[1]);
        QCOMPARE(maps.count(), 1);
        QCOMPARE(mBus->messages().size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TransferInTest)
#include "tst_transferin.moc"
