// Everything the device sends: acknowledgements handed on, the tempo-map
// download collected page by page and answered with the exact bytes.
#include "support/DeviceMessages.h"
#include "support/LogCapture.h"
#include "support/RecordingComms.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"

#include <QSignalSpy>
#include <QTest>

using DeviceMessages::Message;

Q_DECLARE_METATYPE(Message)

namespace {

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
        mComms->openPortsByName("QuavrintSYNC", "QuavrintSYNC");
        mIn = new TransferInManager;
    }
    void cleanup()
    {
        delete mIn;
        delete mComms;
    }

    void acknowledgementsAreHandedOn_data()
    {
        QTest::addColumn<Message>("message");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<QString>("line");
        QTest::addColumn<Message>("body");
        QTest::newRow("connected") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 21 00 00 00 00 F7") << true
                                   << "Received : ACK id : 0x21" << DeviceMessages::fromHex("21 00 00 00 00");
        QTest::newRow("refused page") << DeviceMessages::fromHex("F0 00 40 70 01 04 00 02 00 00 00 00 F7") << false
                                      << "Received : ACK ERROR id : 0x2" << DeviceMessages::fromHex("02 00 00 00 00");
        QTest::newRow("version") << DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 1, 0, 0, 3) << true
                                 << "Received : ACK id : 0x16"
                                 << DeviceMessages::fromHex("16 00 00 00 00 01 01 00 00 03");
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
        QTest::newRow("other device") << DeviceMessages::fromHex("F0 00 40 70 02 03 00 21 00 00 00 00 F7");
        QTest::newRow("other type") << DeviceMessages::fromHex("F0 00 40 70 01 05 00 21 00 00 00 00 F7");
        QTest::newRow("other command") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 20 00 00 00 00 F7");
        QTest::newRow("too short") << DeviceMessages::fromHex("F0 00 40 70 01 03 00");
        QTest::newRow("ack without code") << DeviceMessages::fromHex("F0 00 40 70 01 03 00 F7");
        QTest::newRow("short header") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 18 00 00 00 00 00 00 F7");
        QTest::newRow("short packet") << DeviceMessages::fromHex("F0 00 40 70 01 02 00 19 7F 7F F7");
    }
    void othersAreIgnored()
    {
        QFETCH(Message, message);
        QSignalSpy acks(mIn, &TransferInManager::sigOnSysExCommandAck);
        QSignalSpy nacks(mIn, &TransferInManager::sigOnSysExCommandNack);
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        feed(message);
        QCOMPARE(acks.count() + nacks.count() + maps.count(), 0);
        QVERIFY(mBus->messages().empty());
    }

    void onePageDownload()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const QByteArray image = imageOf(236);
        feedPage(DeviceMessages::download(image)[0]);
        QCOMPARE(maps.count(), 1);
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
        const auto sent = mBus->messages();
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0], DeviceMessages::fromHex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7"));
        QVERIFY(log.contains(" incoming page header ID:  0  total pages:  0  page CRC:  "
                             + QString::number(pageCrc(reinterpret_cast<const std::uint8_t*>(image.constData()), 236))));
        QVERIFY(log.contains(" page packetID:  0"));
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
        const QByteArray image = imageOf(2500);
        DeviceMessages::DownloadOptions options;
        options.numberPacketsPerPage = perPage;
        const auto pages = DeviceMessages::download(image, options);
        QCOMPARE(int(pages.size()), 3);
        for (int p = 0; p < 3; ++p) {
            feedPage(pages[std::size_t(p)]);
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

    void damagedPackets()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const QByteArray image = imageOf(1500);
        auto pages = DeviceMessages::download(image);
        // A top-bit byte inside the payload of page 0's second packet.
        std::vector<Message> damaged = pages[0];
        damaged[2][20] = 0x81;
        feedPage(damaged);
        const auto sent = mBus->messages();
        QCOMPARE(int(sent.size()), 2);
        QCOMPARE(sent[0], DeviceMessages::fromHex("F0 00 40 70 01 04 00 19 00 01 00 00 F7"));
        QCOMPARE(sent[1], DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7"));
        QVERIFY(log.contains(" <<<< SYSEX ERROR"));

        // The download ends with the damaged page never sent again: not taken.
        feedPage(pages[1]);
        QCOMPARE(maps.count(), 0);
        QVERIFY(!log.startingWith("<<TEMPOMAP DOWNLOAD NOT TAKEN: page 0 is damaged").isEmpty());

        // The device sends the whole download again, page 0 twice: taken.
        feedPage(damaged);
        feedPage(pages[0]);
        feedPage(pages[1]);
        QCOMPARE(maps.count(), 1);
        const auto received = maps.at(0).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
    }

    void missingPageIsNotTaken()
    {
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const auto pages = DeviceMessages::download(imageOf(2100));
        feedPage(pages[0]);
        feedPage(pages[2]);
        QCOMPARE(maps.count(), 0);
    }

    void lastPacketWithoutPacketZero()
    {
        // A lone last packet ends the current page with what it carries: the
        // page is sent again without its header and replaces itself.
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        const QByteArray image = imageOf(20);
        const auto pages = DeviceMessages::download(image);
        QCOMPARE(int(pages[0].size()), 2);
        feedPage(pages[0]);
        feed(pages[0][1]);
        QCOMPARE(maps.count(), 2);
        const auto received = maps.at(1).at(0).value<TempoMapImage>();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(received->data()), received->size()), image);
    }

    void crcMismatchIsLogged()
    {
        LogCapture log;
        QSignalSpy maps(mIn, &TransferInManager::sigTempoMapReceived);
        auto page = DeviceMessages::download(imageOf(100))[0];
        page[0][17] ^= 0x01; // the announced CRC
        feedPage(page);
        QCOMPARE(maps.count(), 1);
        QVERIFY(!log.startingWith(" page CRC mismatch on page 0").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TransferInTest)
#include "tst_transferin.moc"
