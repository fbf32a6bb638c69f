// The emulated device without any transport: what it answers, what it keeps,
// and each of its faults.
#include "emulator/DeviceEmulator.h"
#include "emulator/EmulatorCommandLine.h"
#include "emulator/EmulatorStateDir.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// One whole SysEx frame, its opening F0 and closing F7 included. Being a plain vector, it can be
// compared with QCOMPARE and altered byte by byte in the damage tests.
typedef DeviceEmulator::Message Message;
typedef std::vector<Message> Messages;
// The fault enum travels through a test data column, and QTest::addColumn and QFETCH need a type
// known to the meta-type system. The declaration has to stand outside any namespace and before the
// first use.
Q_DECLARE_METATYPE(DeviceEmulatorOptions::PageFault)

namespace {

// Takes ints so that the tests can write 0xF0 beside a plain 0 without casts; each value is
// narrowed to one byte.
Message bytes(std::initializer_list<int> values)
{
    Message message;
    for (int value : values)
        message.push_back(std::uint8_t(value));
    return message;
}

// Builds the short frame that carries nothing but a command code. The fixed array is copied into a
// Message so that it can go through the same send() as longer frames.
Message command(std::uint8_t code)
{
    const SysEx::ShortCommand c = SysEx::shortCommand(code);
    return Message(c.begin(), c.end());
}

// Serves both directions: it builds the answers expected from the device and those the tests send
// in the utility's place. The four data bytes are zero, so a comparison also fails if the device
// puts anything else there.
Message answer(std::uint8_t type, std::uint8_t code)
{
    const std::uint8_t none[4] = {0, 0, 0, 0};
    const SysEx::AckMessage a = SysEx::packetAnswer(type, code, none);
    return Message(a.begin(), a.end());
}

// The device answers within the call: the returned frames are its complete reaction to this one
// frame, and an empty list means it kept silent.
Messages send(DeviceEmulator& device, const Message& message)
{
    return device.receive(message.data(), int(message.size()));
}

// Feeds the frames in order and joins whatever each of them brought back. Comparing the result
// with a single answer therefore also proves that the device was silent during the rest of the
// page.
Messages send(DeviceEmulator& device, const Messages& messages)
{
    Messages out;
    for (const Message& message : messages) {
        const Messages answers = send(device, message);
        out.insert(out.end(), answers.begin(), answers.end());
    }
    return out;
}

// Repeatable test data. The factor 7 is odd, so 256 successive bytes take all 256 values, those
// with the top bit set included. The shift by 8 makes later blocks differ: with seed 0, byte 0 is
// 0, byte 256 is 1 and byte 1024 is 4, so mixing up two pages shows. A seed moves the whole run;
// seed 3 starts at 39.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return data;
}

// A page as the utility sends it: header, then its packets.
Messages uploadPage(std::uint8_t headerKind, std::uint8_t packetKind, int page, int lastPage, const QByteArray& data)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(data.constData());
    // The CRC covers the raw page bytes, before they are packed into packets, and the header
    // carries it ahead of the data.
    const SysEx::PageHeaderMessage header =
        SysEx::pageHeader(headerKind, std::uint16_t(page), std::uint16_t(lastPage), pageCrc(raw, int(data.size())));
    Messages messages{Message(header.begin(), header.end())};
    TransferBuffer buffer;
    buffer.append(raw, int(data.size()));
    std::uint16_t counter = 0;
    std::uint8_t packet[SysEx::kMaxPacketSize];
    // Each call takes the next piece out of the buffer and moves the counter on; a length of 0
    // ends the loop. The packet array is reused, so its bytes are copied into the list before the
    // next round.
    while (const int length = SysEx::buildNextPacket(buffer, packetKind, counter, MSG_COMMAND, packet))
        messages.emplace_back(packet, packet + length);
    return messages;
}

// The device takes this kind of page in normal mode only; in boot mode it stays silent.
Messages tempoMapPage(int page, int lastPage, const QByteArray& data)
{
    return uploadPage(CMD_TEMPOMAP_PAGE_HEADER, CMD_TEMPOMAP_PAGE_DATA, page, lastPage, data);
}

// Same layout as a tempo map page, with other codes. The device takes it in boot mode only.
Messages firmwarePage(int page, int lastPage, const QByteArray& data)
{
    return uploadPage(CMD_FIRMWARE_PAGE_HEADER, CMD_FIRMWARE_PAGE_DATA, page, lastPage, data);
}

// One downloaded page as the utility reads it.
struct DownloadedPage
{
    // Keeps what arrived rather than a verdict: the packet numbers stand in order of arrival,
    // unsorted and with repeats, so that a late, missing or doubled packet can be seen.
    SysEx::PageHeader header;
    QByteArray data;
    QList<int> packetNumbers;
    // Starts out true and is cleared by the first payload that does not decode, so a reply without
    // packets also reads as well formed.
    bool wellFormed = true;
};

// Expects the frames of exactly one page: the header first, then nothing but packets. An empty
// list, or one that does not begin with a tempo map page header, gives a page without data or
// packet numbers. The CRC is read but not checked here; the tests compare it themselves.
DownloadedPage readPage(const Messages& messages)
{
    DownloadedPage page;
    if (messages.empty())
        return page;
    const Message& header = messages.front();
    if (header[SysEx::kCodeOffset] != CMD_TEMPOMAP_PAGE_HEADER
        || !SysEx::parsePageHeader(header.data(), int(header.size()), page.header))
        return page;
    for (std::size_t i = 1; i < messages.size(); ++i) {
        const Message& packet = messages[i];
        std::uint16_t number = 0;
        SysEx::parsePacketNumber(packet.data(), int(packet.size()), number);
        page.packetNumbers << number;
        TransferBuffer payload;
        // A malformed packet is marked, yet whatever was decoded from it is still appended, so the
        // data of a damaged page can be looked at too.
        if (SysEx::decodePayload(packet.data(), int(packet.size()), payload) != SysEx::PayloadStatus::WellFormed)
            page.wellFormed = false;
        page.data.append(reinterpret_cast<const char*>(payload.data()), payload.size());
    }
    return page;
}

// The packet numbers of a page of count packets. The final one carries LAST_PACKET_ID instead of
// its running number, hence one number fewer in the loop: numbered(4) gives 0, 1, 2 and
// LAST_PACKET_ID.
QList<int> numbered(int count, int first = 0)
{
    QList<int> numbers;
    for (int i = first; i < first + count - 1; ++i)
        numbers << i;
    numbers << SysEx::LAST_PACKET_ID;
    return numbers;
}

} // namespace

class EmulatorTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected column holds the complete answer in hex; an empty one means that the device
    // must not answer. In the mode rows the first byte after the code 23 tells the modes apart, 00
    // for normal and 01 for boot.
    void answersRequests_data()
    {
        QTest::addColumn<bool>("boot");
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("expected");

        auto hex = [](const char* text) { return QByteArray::fromHex(text); };
        QTest::newRow("connect") << false << int(CMD_CONNECT) << hex("f00040700103002100000000f7");
        QTest::newRow("connect in boot mode") << true << int(CMD_CONNECT) << hex("f00040700103002100000000f7");
        QTest::newRow("normal mode") << false << int(CMD_REQUEST_BOOTMODE) << hex("f00040700103002300000000f7");
        QTest::newRow("boot mode") << true << int(CMD_REQUEST_BOOTMODE) << hex("f00040700103002301000000f7");
        // A version travels as five bytes, the major number and then two digits each for the other
        // parts: 1.01.03 becomes 01 00 01 00 03.
        QTest::newRow("firmware 1.01.03") << false << int(CMD_REQUEST_FIRMWARE_VERSION)
                                          << hex("f00040700103001600000000" "0100010003" "f7");
        QTest::newRow("hardware 1.00.00") << true << int(CMD_REQUEST_HARDWARE_VERSION)
                                          << hex("f00040700103001400000000" "0100000000" "f7");
        QTest::newRow("clearing is not answered") << false << int(CMD_CLEAR_TEMPOMAPS) << QByteArray();
        QTest::newRow("no tempo maps in boot mode") << true << int(CMD_REQUEST_TEMPOMAP) << QByteArray();
        QTest::newRow("unknown command") << false << 0x30 << QByteArray();
    }

    void answersRequests()
    {
        QFETCH(bool, boot);
        QFETCH(int, request);
        QFETCH(QByteArray, expected);

        DeviceEmulatorOptions options;
        options.bootMode = boot;
        DeviceEmulator device(options);
        const Messages answers = send(device, command(std::uint8_t(request)));
        QByteArray got;
        for (const Message& message : answers)
            got.append(reinterpret_cast<const char*>(message.data()), int(message.size()));
        // Compared as spaced hex so that a failure prints readable bytes. All answers were joined
        // before, so a surplus frame fails as well.
        QCOMPARE(got.toHex(' '), expected.toHex(' '));
    }

    // Four ways not to be a command for this device: a differing fifth byte, a universal identity
    // request, a frame that ends before its code, and one cut short after its code. None is
    // answered, but all four are recorded, because recording does not depend on understanding a
    // frame.
    void ignoresForeignAndShortMessages()
    {
        DeviceEmulator device;
        for (const Message& message : {bytes({0xF0, 0x00, 0x40, 0x70, 0x02, 0x02, 0x00, 0x20, 0, 0, 0, 0, 0xF7}),
                                       bytes({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}),
                                       bytes({0xF0, 0x00, 0x40, 0x70, 0x01, 0x02, 0x00, 0xF7}),
                                       bytes({0xF0, 0x00, 0x40, 0x70, 0x01, 0x02, 0x00, 0x18, 0x00, 0xF7})})
            QVERIFY(send(device, message).empty());
        QCOMPARE(device.received().size(), std::size_t(4));
    }

    void versionsFromOptions()
    {
        DeviceEmulatorOptions options;
        QVERIFY(DeviceEmulatorOptions::parseVersion("2.13.07", options.firmware));
        DeviceEmulator device(options);
        const Messages answers = send(device, command(CMD_REQUEST_FIRMWARE_VERSION));
        QCOMPARE(answers.size(), std::size_t(1));
        // Skips the 12 bytes before the version and the closing F7. 2.13.07 leaves 2, then 1 and
        // 3, then 0 and 7; unlike the default version, it has a different digit in each place, so
        // swapped digits would show.
        QCOMPARE(Message(answers[0].begin() + 12, answers[0].end() - 1), bytes({2, 1, 3, 0, 7}));
    }

    // 1500 bytes make a page of 1024 and one of 476. The header's lastPage is the index of the
    // last page, not a count, hence 1 for two pages.
    void downloadsPageByPage()
    {
        DeviceEmulator device;
        const QByteArray image = pattern(1500);
        device.setTempoMapImage(image);

        const DownloadedPage first = readPage(send(device, command(CMD_REQUEST_TEMPOMAP)));
        QCOMPARE(first.header.page, std::uint16_t(0));
        QCOMPARE(first.header.lastPage, std::uint16_t(1));
        QCOMPARE(first.header.crc, pageCrc(reinterpret_cast<const std::uint8_t*>(image.constData()), 1024));
        // 37 packets for 1024 bytes and 17 for 476 fit 28 bytes to a packet: 36 full ones carry
        // 1008 bytes and the last takes the remaining 16, while 17 times 28 is exactly 476.
        QCOMPARE(first.packetNumbers, numbered(37));
        QVERIFY(first.wellFormed);
        QCOMPARE(first.data, image.left(1024));

        // The next page only after the utility's answer.
        const DownloadedPage second = readPage(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)));
        QCOMPARE(second.header.page, std::uint16_t(1));
        QCOMPARE(second.header.lastPage, std::uint16_t(1));
        QCOMPARE(second.packetNumbers, numbered(17));
        QCOMPARE(second.data, image.mid(1024));

        // The answer to the last page closes the download. A further request for a page then
        // brings nothing, which shows that the device has left the transfer.
        QVERIFY(send(device, answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)).empty());
        QVERIFY(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)).empty());
    }

    void blankDeviceSendsNineEmptySlots()
    {
        DeviceEmulator device;
        const DownloadedPage page = readPage(send(device, command(CMD_REQUEST_TEMPOMAP)));
        QCOMPARE(page.header.lastPage, std::uint16_t(0));
        QCOMPARE(page.data, DeviceEmulator::blankTempoMap());
        // The first bytes are written out because the line above compares the device with its own
        // function, and a change to that function would pass there unnoticed.
        QCOMPARE(page.data.left(8).toHex(' '), QByteArray("51 56 4e 02 e0 00 09 00"));
    }

    // Both kinds of upload run through the same steps. They end with the same code,
    // CMD_FIRMWARE_TRANSFER_COMPLETE, for tempo maps too.
    void uploadsWithOneRefusedPage_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::newRow("tempo map") << false;
        QTest::newRow("firmware") << true;
    }

    void uploadsWithOneRefusedPage()
    {
        QFETCH(bool, firmware);
        QTemporaryDir state;
        DeviceEmulatorOptions options;
        // Firmware pages are ignored outside boot mode and tempo map pages inside it, so the mode
        // has to follow the kind of upload.
        options.bootMode = firmware;
        options.refusePage = 1;
        options.stateDir = state.path();
        DeviceEmulator device(options);
        // 1524 bytes split into pages of 1024 and 500. The refused page is the last one, so the
        // test shows that the transfer stays open after the refusal and completes when the same
        // page comes again.
        const QByteArray data = pattern(1524, 3);
        auto page = [&](int number) {
            const QByteArray bytes = data.mid(number * 1024, 1024);
            return send(device, firmware ? firmwarePage(number, 1, bytes) : tempoMapPage(number, 1, bytes));
        };

        QCOMPARE(page(0), Messages{answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)});
        QCOMPARE(page(1), Messages{answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)});
        QCOMPARE(page(1), Messages{answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});

        QFile stored(QDir(state.path()).filePath(firmware ? EmulatorStateDir::kFirmwareFile
                                                          : EmulatorStateDir::kTempoMapFile));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The stored file must equal both pages joined. Had the refused first attempt been kept,
        // the 500 bytes of page 1 would stand in it twice.
        QCOMPARE(stored.readAll(), data);
        QCOMPARE(firmware ? device.firmwareImage() : device.tempoMapImage(), data);
    }

    void refusesDamagedPages_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("wrong CRC") << "crc";
        QTest::newRow("packet missing") << "gap";
        QTest::newRow("malformed payload") << "payload";
        QTest::newRow("wrong payload length") << "length";
    }

    // Each row spoils one thing in an otherwise correct page of 200 bytes. The device must answer
    // once for the whole page, with a refusal, and still accept the intact page afterwards, so
    // nothing of the damaged attempt may linger.
    void refusesDamagedPages()
    {
        QFETCH(QString, damage);
        DeviceEmulator device;
        const QByteArray data = pattern(200);
        Messages messages = tempoMapPage(0, 0, data);
        if (damage == "crc")
            messages[0][20] ^= 0x01;
        else if (damage == "gap")
            messages.erase(messages.begin() + 2);
        else if (damage == "payload")
            messages[1].insert(messages[1].end() - 1, 0x81);
        else
            messages[1][SysEx::kLengthOffset] -= 1;
        QCOMPARE(send(device, messages), Messages{answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)});
        // The same page again, intact.
        QCOMPARE(send(device, tempoMapPage(0, 0, data)), Messages{answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});
        QCOMPARE(device.tempoMapImage(), data);
    }

    // An upload has to begin with page 0. Page 1 of 1 alone is refused with the completion code
    // rather than the next-page code, so the answer refuses the whole transfer and does not ask
    // for this page again. The held image must not change.
    void uploadWithoutItsFirstPageFails()
    {
        DeviceEmulator device;
        const QByteArray before = device.tempoMapImage();
        QCOMPARE(send(device, tempoMapPage(1, 1, pattern(100))),
                 Messages{answer(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});
        QCOMPARE(device.tempoMapImage(), before);
    }

    void ignoresUploadsOfTheOtherMode_data()
    {
        QTest::addColumn<bool>("boot");
        QTest::newRow("firmware in normal mode") << false;
        QTest::newRow("tempo map in boot mode") << true;
    }

    // The wrong kind of page gets no answer at all, not even a refusal, and leaves both images as
    // they were at the start.
    void ignoresUploadsOfTheOtherMode()
    {
        QFETCH(bool, boot);
        DeviceEmulatorOptions options;
        options.bootMode = boot;
        DeviceEmulator device(options);
        const QByteArray data = pattern(64);
        QVERIFY(send(device, boot ? tempoMapPage(0, 0, data) : firmwarePage(0, 0, data)).empty());
        QVERIFY(device.firmwareImage().isEmpty());
        QCOMPARE(device.tempoMapImage(), DeviceEmulator::blankTempoMap());
    }

    void clearingLeavesABlankImage()
    {
        QTemporaryDir state;
        DeviceEmulatorOptions options;
        options.stateDir = state.path();
        options.tempoMap = pattern(400);
        DeviceEmulator device(options);
        QCOMPARE(device.tempoMapImage(), pattern(400));
        send(device, command(CMD_CLEAR_TEMPOMAPS));
        QCOMPARE(device.tempoMapImage(), DeviceEmulator::blankTempoMap());
        QCOMPARE(DeviceEmulator(options).tempoMapImage(), pattern(400)); // the option still wins at start
        options.tempoMap.clear();
        // With the option empty, the image can only come from the state directory. It is there
        // because starting a device with a tempo map option also stores that map.
        QCOMPARE(DeviceEmulator(options).tempoMapImage(), pattern(400));
    }

    void stateSurvivesARestart()
    {
        QTemporaryDir state;
        DeviceEmulatorOptions options;
        options.stateDir = state.path();
        const QByteArray image = pattern(300, 5);
        {
            DeviceEmulator device(options);
            send(device, tempoMapPage(0, 0, image));
        }
        DeviceEmulator restarted(options);
        QCOMPARE(restarted.tempoMapImage(), image);
        QCOMPARE(readPage(send(restarted, command(CMD_REQUEST_TEMPOMAP))).data, image);
    }

    // The record exists twice, in memory and as a file with one line of hex for each frame. Frames
    // the device does not understand are kept, those sent while it is unplugged are not. The file
    // is read while the device is still alive, so each line must have been written out by then.
    void recordsWhatItIsSent()
    {
        QTemporaryDir state;
        DeviceEmulatorOptions options;
        options.stateDir = state.path();
        DeviceEmulator device(options);
        send(device, command(CMD_CONNECT));
        send(device, command(CMD_REQUEST_BOOTMODE));
        device.setPluggedIn(false);
        QVERIFY(send(device, command(CMD_CONNECT)).empty()); // unplugged: heard by nobody
        device.setPluggedIn(true);
        send(device, bytes({0xF0, 0x7E, 0xF7}));

        const Messages expected{command(CMD_CONNECT), command(CMD_REQUEST_BOOTMODE), bytes({0xF0, 0x7E, 0xF7})};
        QCOMPARE(device.received(), expected);
        QFile log(QDir(state.path()).filePath(EmulatorStateDir::kReceivedFile));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("f0 00 40 70 01 02 00 20 00 00 00 00 f7 \n"
                                           "f0 00 40 70 01 02 00 22 00 00 00 00 f7 \n"
                                           "f0 7e f7 \n"));
        device.clearReceived();
        QVERIFY(device.received().empty());
    }

    // Silence concerns the answers only: both requests still land in the record.
    void neverAnswering()
    {
        DeviceEmulatorOptions options;
        options.neverAnswer = true;
        DeviceEmulator device(options);
        QVERIFY(send(device, command(CMD_CONNECT)).empty());
        QVERIFY(send(device, command(CMD_REQUEST_TEMPOMAP)).empty());
        QCOMPARE(device.received().size(), std::size_t(2));
    }

    void answeringTheConnectRequestOnly()
    {
        DeviceEmulatorOptions options;
        options.connectOnly = true;
        DeviceEmulator device(options);
        QCOMPARE(send(device, command(CMD_CONNECT)), Messages{answer(MSG_ACK, CMD_CONFIRM_CONNECTED)});
        QVERIFY(send(device, command(CMD_REQUEST_BOOTMODE)).empty());
        QVERIFY(send(device, command(CMD_REQUEST_FIRMWARE_VERSION)).empty());
        QVERIFY(send(device, tempoMapPage(0, 0, pattern(10))).empty());
    }

    // The named page is still answered; silence begins after it and covers everything, the connect
    // request included, not just the rest of the transfer.
    void silentAfterAnUploadedPage()
    {
        DeviceEmulatorOptions options;
        options.silentAfterPage = 0;
        DeviceEmulator device(options);
        QCOMPARE(send(device, tempoMapPage(0, 1, pattern(1024))), Messages{answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)});
        QVERIFY(send(device, tempoMapPage(1, 1, pattern(10))).empty());
        QVERIFY(send(device, command(CMD_CONNECT)).empty());

        options.silentAfterPage = -1; // setting the options anew speaks again
        device.setOptions(options);
        QCOMPARE(send(device, command(CMD_CONNECT)).size(), std::size_t(1));
    }

    // The page itself is intact and the only one, so the refusal falls on the completion. The new
    // data must not replace the held maps.
    void refusingTheCompletion()
    {
        DeviceEmulatorOptions options;
        options.refuseCompletion = true;
        options.tempoMap = pattern(300, 2);
        DeviceEmulator device(options);
        QCOMPARE(send(device, tempoMapPage(0, 0, pattern(100))),
                 Messages{answer(MSG_NACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});
        QCOMPARE(device.tempoMapImage(), pattern(300, 2)); // the held maps stay
    }

    // The same option in the other direction: page 0 of a download still goes out, and the request
    // for the next page is then left unanswered.
    void silentAfterASentPage()
    {
        DeviceEmulatorOptions options;
        options.silentAfterPage = 0;
        options.tempoMap = pattern(2000);
        DeviceEmulator device(options);
        QCOMPARE(readPage(send(device, command(CMD_REQUEST_TEMPOMAP))).header.page, std::uint16_t(0));
        QVERIFY(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)).empty());
    }

    // The refusal is spent by the first attempt and stays spent across later transfers, as the
    // second complete upload shows. Only setOptions() arms it again, even with unchanged options.
    void refusingAPageOnlyOnce()
    {
        DeviceEmulatorOptions options;
        options.refusePage = 0;
        DeviceEmulator device(options);
        const Messages page = tempoMapPage(0, 0, pattern(50));
        QCOMPARE(send(device, page), Messages{answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)});
        QCOMPARE(send(device, page), Messages{answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});
        QCOMPARE(send(device, page), Messages{answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)});
        device.setOptions(options); // armed again
        QCOMPARE(send(device, page), Messages{answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)});
    }

    void malformedDownloadPacketOnce()
    {
        DeviceEmulatorOptions options;
        options.malformedDownload = true;
        options.tempoMap = pattern(1100);
        DeviceEmulator device(options);

        const Messages first = send(device, command(CMD_REQUEST_TEMPOMAP));
        const DownloadedPage damaged = readPage(first);
        QVERIFY(!damaged.wellFormed);
        // The end of the packet's payload is a top-bit byte other than F7.
        QCOMPARE(first[1][first[1].size() - 2], std::uint8_t(0x81));

        // The utility refuses the packet and answers the page: the page again.
        QVERIFY(send(device, answer(MSG_NACK, CMD_TEMPOMAP_PAGE_DATA)).empty());
        const DownloadedPage again = readPage(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)));
        QCOMPARE(again.header.page, std::uint16_t(0));
        QVERIFY(again.wellFormed);
        QCOMPARE(again.data, options.tempoMap.left(1024));
        const DownloadedPage last = readPage(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)));
        QCOMPARE(last.header.page, std::uint16_t(1));
        QCOMPARE(last.data, options.tempoMap.mid(1024));
        // A new download from the beginning is intact, so the fault is used up for the device and
        // not merely for one transfer.
        QVERIFY(readPage(send(device, command(CMD_REQUEST_TEMPOMAP))).wellFormed);
    }

    // The blank image is a single page, so its answer is the completion code. The device resends
    // after a refusal until kMaxDownloadRepeats is reached and then falls silent. The ten rounds
    // have to exceed that limit, or the count would not show a bound.
    void repeatsARefusedDownloadABoundedNumberOfTimes()
    {
        DeviceEmulator device;
        send(device, command(CMD_REQUEST_TEMPOMAP));
        int repeats = 0;
        for (int i = 0; i < 10; ++i) {
            send(device, answer(MSG_NACK, CMD_TEMPOMAP_PAGE_DATA));
            if (!send(device, answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)).empty())
                ++repeats;
        }
        QCOMPARE(repeats, DeviceEmulator::kMaxDownloadRepeats);
    }

    // A download page damaged the first time or every time it is sent; sent
    // again after the utility refused it (the refusal, then the page's answer).
    void damagedDownloadPage_data()
    {
        QTest::addColumn<bool>("always");
        QTest::newRow("once") << false;
        QTest::newRow("always") << true;
    }
    void damagedDownloadPage()
    {
        QFETCH(bool, always);
        DeviceEmulatorOptions options;
        options.tempoMap = pattern(2500);
        options.downloadFault = DeviceEmulatorOptions::PageFault::MissingPacket;
        options.downloadFaultPage = 1;
        options.downloadFaultAlways = always;
        // Packet numbers run on from page to page instead of starting at 0 again. The first page
        // has 37 packets, and its last one uses up number 36 although it carries LAST_PACKET_ID,
        // so page 1 starts at 37.
        options.packetsAcrossDownload = true;
        DeviceEmulator device(options);
        const DownloadedPage first = readPage(send(device, command(CMD_REQUEST_TEMPOMAP)));
        QCOMPARE(first.packetNumbers, numbered(37));
        const DownloadedPage damaged = readPage(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)));
        QCOMPARE(damaged.header.page, std::uint16_t(1));
        QList<int> gap = numbered(37, 37);
        // The list holds 37 to 72 and then LAST_PACKET_ID; without its second entry, 38 is the
        // missing packet.
        gap.removeAt(1);
        QCOMPARE(damaged.packetNumbers, gap);
        // The header still carries the CRC of the intact 1024 bytes, so the receiver has a true
        // value to judge the incomplete data by.
        QCOMPARE(damaged.header.crc, pageCrc(reinterpret_cast<const std::uint8_t*>(options.tempoMap.constData()) + 1024, 1024));

        QVERIFY(send(device, answer(MSG_NACK, CMD_TEMPOMAP_PAGE_DATA)).empty());
        const DownloadedPage again = readPage(send(device, answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)));
        QCOMPARE(again.header.page, std::uint16_t(1));
        // The repeated page starts at 37 again: sending it anew takes back the running number as
        // well, so the utility sees the same numbers as at the first attempt.
        QCOMPARE(again.packetNumbers, always ? gap : numbered(37, 37));
        QCOMPARE(again.data == options.tempoMap.mid(1024, 1024), !always);
    }

    // The page has 100 bytes and thus four packets, 0, 1, 2 and the last. The columns tell how
    // each fault shows: in the order of the packets, in the data or in the header's CRC. Only the
    // CRC fault leaves the data whole.
    void damagePage_data()
    {
        QTest::addColumn<DeviceEmulatorOptions::PageFault>("fault");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<bool>("sameData");
        QTest::addColumn<bool>("sameCrc");
        typedef DeviceEmulatorOptions::PageFault Fault;
        const int last = SysEx::LAST_PACKET_ID;
        QTest::newRow("byte") << Fault::AlteredByte << QList<int>{0, 1, 2, last} << false << true;
        QTest::newRow("crc") << Fault::WrongCrc << QList<int>{0, 1, 2, last} << true << false;
        QTest::newRow("repeat") << Fault::RepeatedPacket << QList<int>{0, 1, 1, 2, last} << false << true;
        QTest::newRow("drop") << Fault::MissingPacket << QList<int>{0, 2, last} << false << true;
        // Packet 1 comes after the one marked as last, so nothing is missing in the end, but the
        // data joined in order of arrival is wrong.
        QTest::newRow("late") << Fault::LatePacket << QList<int>{0, 2, last, 1} << false << true;
    }
    void damagePage()
    {
        QFETCH(DeviceEmulatorOptions::PageFault, fault);
        QFETCH(QList<int>, numbers);
        QFETCH(bool, sameData);
        QFETCH(bool, sameCrc);
        const QByteArray data = pattern(100);
        Messages page = tempoMapPage(0, 0, data);
        DeviceEmulator::damagePage(page, fault);
        const DownloadedPage read = readPage(page);
        QCOMPARE(read.packetNumbers, numbers);
        // All these faults leave the single packets decodable. That sets them apart from
        // malformedDownload, which breaks a payload.
        QVERIFY(read.wellFormed);
        QCOMPARE(read.data == data, sameData);
        // Compares the header with the CRC of the original data, not of the damaged data, so it
        // tells whether the fault touched the header.
        QCOMPARE(read.header.crc == pageCrc(reinterpret_cast<const std::uint8_t*>(data.constData()), 100), sameCrc);
    }

    void pageAnswerFaults()
    {
        DeviceEmulatorOptions options;
        options.refuseEveryPage = true;
        DeviceEmulator refusing(options);
        const Messages page = tempoMapPage(0, 0, pattern(50));
        for (int i = 0; i < 6; ++i)
            QCOMPARE(send(refusing, page), Messages{answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)});

        options = DeviceEmulatorOptions();
        options.repeatPageAnswers = true;
        DeviceEmulator repeating(options);
        QCOMPARE(send(repeating, tempoMapPage(0, 1, pattern(1024))),
                 (Messages{answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE), answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)}));
        QCOMPARE(send(repeating, tempoMapPage(1, 1, pattern(50))),
                 (Messages{answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE),
                           answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE)}));

        // Unsolicited: the first download page, whole, before each answer; a
        // refusal too.
        options = DeviceEmulatorOptions();
        options.unsolicitedPages = true;
        options.refusePage = 1;
        DeviceEmulator unsolicited(options);
        const QByteArray held = unsolicited.tempoMapImage();
        for (const auto& [upload, expected] :
             {std::make_pair(tempoMapPage(0, 1, pattern(1024)), answer(MSG_ACK, CMD_REQUEST_NEXT_PAGE)),
              std::make_pair(tempoMapPage(1, 1, pattern(50)), answer(MSG_NACK, CMD_REQUEST_NEXT_PAGE)),
              std::make_pair(tempoMapPage(1, 1, pattern(50)), answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE))}) {
            const Messages answers = send(unsolicited, upload);
            QCOMPARE(answers.back(), expected);
            const DownloadedPage read = readPage(Messages(answers.begin(), answers.end() - 1));
            QCOMPARE(read.header.page, std::uint16_t(0));
            QCOMPARE(read.data, held.left(1024));
            QCOMPARE(read.packetNumbers.last(), int(SysEx::LAST_PACKET_ID));
            QVERIFY(read.wellFormed);
        }
        QCOMPARE(unsolicited.tempoMapImage(), pattern(1024) + pattern(50));
    }

    void pageFaultsOnTheCommandLine()
    {
        EmulatorCommandLine commandLine;
        QCOMPARE(commandLine.parse({"quavrint-emulator", "--damage-download", "late", "--damage-page", "2",
                                    "--damage-always", "--packets-across", "--refuse-every-page",
                                    "--repeat-page-answers", "--unsolicited-pages"}),
                 EmulatorCommandLine::Action::Serve);
        const DeviceEmulatorOptions& o = commandLine.options();
        QCOMPARE(o.downloadFault, DeviceEmulatorOptions::PageFault::LatePacket);
        QCOMPARE(o.downloadFaultPage, 2);
        QVERIFY(o.downloadFaultAlways && o.packetsAcrossDownload && o.refuseEveryPage && o.repeatPageAnswers
                && o.unsolicitedPages);
        for (const char* name : {"byte", "crc", "repeat", "drop", "late"}) {
            DeviceEmulatorOptions::PageFault fault;
            QVERIFY(DeviceEmulatorOptions::parsePageFault(name, fault));
            QCOMPARE(DeviceEmulatorOptions::pageFaultName(fault), QString(name));
        }
        QCOMPARE(commandLine.parse({"quavrint-emulator", "--damage-download", "wobble"}),
                 EmulatorCommandLine::Action::Error);
        QVERIFY2(commandLine.error().contains("--damage-download"), qPrintable(commandLine.error()));
        for (const char* name : {"--damage-download", "--damage-page", "--damage-always", "--packets-across",
                                 "--refuse-every-page", "--repeat-page-answers", "--unsolicited-pages"})
            QVERIFY2(commandLine.helpText().contains(QLatin1String(name)), name);
    }

    // The second round shows that the burst is not used up by the first connect request. The
    // proper answer must come last, after all of the foreign frames.
    void burstBeforeEveryConnectAnswer()
    {
        DeviceEmulatorOptions options;
        options.foreignBurst = true;
        DeviceEmulator device(options);
        for (int round = 0; round < 2; ++round) {
            const Messages answers = send(device, command(CMD_CONNECT));
            const Messages burst = DeviceEmulator::foreignBurst();
            QCOMPARE(answers.size(), burst.size() + 1);
            QCOMPARE(Messages(answers.begin(), answers.end() - 1), burst);
            QCOMPARE(answers.back(), answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        }
        // At least one foreign frame has to be longer than 256 bytes. Every frame is still
        // complete, from F0 to F7.
        bool tooLong = false;
        for (const Message& message : DeviceEmulator::foreignBurst()) {
            QCOMPARE(message.front(), std::uint8_t(0xF0));
            QCOMPARE(message.back(), std::uint8_t(0xF7));
            tooLong = tooLong || message.size() > 256;
        }
        QVERIFY(tooLong);
    }

    void quittingAfterSomeSeconds()
    {
        DeviceEmulatorOptions options;
        options.quitAfterSeconds = 1;
        DeviceEmulator device(options);
        QVERIFY(device.isPluggedIn());
        // The macro keeps processing events while it waits, which the device's timer needs in
        // order to fire. The 3 seconds leave a slow machine some room beyond the 1 second set.
        QTRY_VERIFY_WITH_TIMEOUT(!device.isPluggedIn(), 3000);
        QVERIFY(send(device, command(CMD_CONNECT)).empty());
        // An ordinary unplugging can be undone with this call, as in recordsWhatItIsSent(); after
        // the timed quit it has no effect.
        device.setPluggedIn(true); // gone for good
        QVERIFY(!device.isPluggedIn());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("check");

        const int serve = int(EmulatorCommandLine::Action::Serve);
        const int error = int(EmulatorCommandLine::Action::Error);
        QTest::newRow("defaults") << QStringList() << serve << "firmware 1.01.03 hardware 1.00.00";
        QTest::newRow("boot and versions") << QStringList{"--boot", "--firmware", "1.02.00", "--hardware", "2.00.01"}
                                           << serve << "boot firmware 1.02.00 hardware 2.00.01";
        QTest::newRow("faults") << QStringList{"--refuse-page", "2", "--silent-after-page", "3", "--refuse-completion",
                                               "--never-answer",
                                               "--connect-only", "--malformed-download", "--foreign-burst",
                                               "--quit-after", "4", "--latency", "50"}
                                << serve
                                << "refuse 2 silent 3 refuse-completion never connect-only malformed burst quit 4 "
                                   "latency 50 "
                                   "firmware 1.01.03 hardware 1.00.00";
        QTest::newRow("runaway download") << QStringList{"--announce-pages", "16384", "--endless-page", "1",
                                                        "--page-answer-delay", "2200"} << serve
                                          << "announce 16384 endless 1 page-delay 2200 firmware 1.01.03 hardware 1.00.00";
        QTest::newRow("list") << QStringList{"--list-ports"} << int(EmulatorCommandLine::Action::ListPorts) << "";
        QTest::newRow("help") << QStringList{"--help"} << int(EmulatorCommandLine::Action::Help) << "";
        QTest::newRow("bad version") << QStringList{"--firmware", "1.1.3"} << error << "--firmware";
        QTest::newRow("byte too large") << QStringList{"--hardware", "200.00.00"} << error << "--hardware";
        QTest::newRow("negative page") << QStringList{"--refuse-page", "-1"} << error << "--refuse-page";
        QTest::newRow("not a number") << QStringList{"--latency", "soon"} << error << "--latency";
        QTest::newRow("unknown option") << QStringList{"--loud"} << error << "loud";
        QTest::newRow("stray argument") << QStringList{"extra"} << error << "extra";
        QTest::newRow("missing tempo map") << QStringList{"--tempomap", "/nonexistent/map.qvn"} << error
                                           << "/nonexistent/map.qvn";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, check);

        EmulatorCommandLine commandLine;
        QCOMPARE(int(commandLine.parse(QStringList{"quavrint-emulator"} + arguments)), action);
        if (action == int(EmulatorCommandLine::Action::Error)) {
            QVERIFY2(commandLine.error().contains(check), qPrintable(commandLine.error()));
            return;
        }
        if (check.isEmpty())
            return;
        const DeviceEmulatorOptions& o = commandLine.options();
        QStringList seen;
        if (o.bootMode)
            seen << "boot";
        if (o.refusePage >= 0)
            seen << "refuse" << QString::number(o.refusePage);
        if (o.silentAfterPage >= 0)
            seen << "silent" << QString::number(o.silentAfterPage);
        if (o.refuseCompletion)
            seen << "refuse-completion";
        if (o.neverAnswer)
            seen << "never";
        if (o.connectOnly)
            seen << "connect-only";
        if (o.malformedDownload)
            seen << "malformed";
        if (o.foreignBurst)
            seen << "burst";
        if (o.quitAfterSeconds)
            seen << "quit" << QString::number(o.quitAfterSeconds);
        if (o.latencyMs)
            seen << "latency" << QString::number(o.latencyMs);
        if (o.announcedPages)
            seen << "announce" << QString::number(o.announcedPages);
        if (o.endlessPage >= 0)
            seen << "endless" << QString::number(o.endlessPage);
        if (o.pageAnswerDelayMs)
            seen << "page-delay" << QString::number(o.pageAnswerDelayMs);
        seen << "firmware" << DeviceEmulatorOptions::versionText(o.firmware) << "hardware"
             << DeviceEmulatorOptions::versionText(o.hardware);
        QCOMPARE(seen.join(' '), check);
    }

    void commandLineTempoMapAndHelp()
    {
        QTemporaryDir dir;
        QFile map(QDir(dir.path()).filePath("map.qvn"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(pattern(240));
        // Closed before parsing, since the parser reads the file by its name and the written bytes
        // could otherwise still sit in the buffer.
        map.close();
        EmulatorCommandLine commandLine;
        QCOMPARE(commandLine.parse({"quavrint-emulator", "--tempomap", map.fileName(), "--state", dir.path()}),
                 EmulatorCommandLine::Action::Serve);
        QCOMPARE(commandLine.options().tempoMap, pattern(240));
        QCOMPARE(commandLine.options().stateDir, dir.path());
        const QString help = commandLine.helpText();
        // The names come from the constants the state directory uses, so renaming a file without
        // updating the help text fails here.
        for (const char* name : {EmulatorStateDir::kTempoMapFile, EmulatorStateDir::kFirmwareFile,
                                 EmulatorStateDir::kReceivedFile, "--refuse-page", "--quit-after", "--reopen"})
            QVERIFY2(help.contains(QLatin1String(name)), name);
    }

    // The record of what arrived stays bounded under a flood: at its limit it
    // becomes the previous one, and nothing beyond the two is kept.
    void receivedRecordIsBounded()
    {
        QTemporaryDir dir;
        const qint64 limit = 1000;
        DeviceEmulatorOptions options;
        options.keepReceived = false; // as the program runs it
        DeviceEmulator device(options);
        // The device has no state directory here. The file record is written through this separate
        // object, whose small limit is reached quickly.
        EmulatorStateDir state(dir.path(), limit);
        const QByteArray message = QByteArray::fromHex("f0 00 40 70 01 02 00 20 00 00 00 00 f7");
        for (int i = 0; i < 500; ++i) {
            device.receive(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()));
            state.appendReceived(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()));
        }
        QVERIFY(device.received().empty());
        const QFileInfo current(QDir(dir.path()).filePath(EmulatorStateDir::kReceivedFile));
        const QFileInfo previous(QDir(dir.path()).filePath(EmulatorStateDir::kPreviousReceivedFile));
        // A 13-byte frame makes a line of 40 bytes: three characters for each byte and the line
        // end. 25 lines fill the limit of 1000, so 500 frames fill the record 20 times over. The
        // current one may not be empty even then, which means that a full record is set aside only
        // when the next line arrives.
        QVERIFY(current.size() > 0 && current.size() <= limit);
        // Within one line of the limit: the record is turned over when the next line would no
        // longer fit, not earlier.
        QVERIFY(previous.size() > limit - 40 && previous.size() <= limit);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter("received").size(), 2);
        // Every line of the record is a whole message.
        QFile file(current.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Turning over must not cut a line in two. fromHex() skips the spaces, so a whole line
        // gives back exactly the frame that was sent; the empty piece after the last line end is
        // passed over.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                QCOMPARE(QByteArray::fromHex(line), message);
    }
};

// Runs with a QCoreApplication: quittingAfterSomeSeconds() needs an event loop, but no test needs
// a display.
QTEST_GUILESS_MAIN(EmulatorTest)
#include "tst_emulator.moc"
