// The emulated device's answer within the JACK cycle: given only to the page
// promised and only when it is intact as the device checks it, so that it is
// never an answer the device itself would not give, with the pages it sends
// unasked before it; kept once, and not when the cycle has no room for it.
#include "emulator/DeviceEmulator.h"
#include "emulator/InCyclePageAnswer.h"
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <QTest>

#include <vector>

typedef DeviceEmulator::Message Message;
typedef std::vector<Message> Messages;

namespace {

// The answers of one cycle, or none taken when it has no room.
class Replies : public CycleAnswerer::Reply
{
public:
    using CycleAnswerer::Reply::send;
    bool send(const std::uint8_t* bytes, const std::size_t* lengths, std::size_t count) override
    {
        if (!room)
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            sent.emplace_back(bytes, bytes + lengths[i]);
            bytes += lengths[i];
        }
        return true;
    }
    bool room = true;
    Messages sent;
};

// A page of an upload as the utility sends it: its header, then its packets.
Messages page(std::uint8_t headerKind, std::uint16_t index, std::uint16_t lastPage, const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const SysEx::PageHeaderMessage header =
        SysEx::pageHeader(headerKind, index, lastPage, pageCrc(data, int(bytes.size())));
    Messages messages{Message(header.begin(), header.end())};
    TransferBuffer buffer;
    buffer.reset(int(bytes.size()));
    buffer.append(data, int(bytes.size()));
    const std::uint8_t dataKind =
        headerKind == CMD_FIRMWARE_PAGE_HEADER ? CMD_FIRMWARE_PAGE_DATA : CMD_TEMPOMAP_PAGE_DATA;
    std::uint16_t counter = 0;
    std::uint8_t packet[SysEx::kMaxPacketSize];
    while (int length = SysEx::buildNextPacket(buffer, dataKind, counter, MSG_COMMAND, packet))
        messages.emplace_back(packet, packet + length);
    return messages;
}

QByteArray pageBytes(char seed)
{
    QByteArray bytes(DeviceEmulator::kPageSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

Message promised()
{
    const SysEx::AckMessage answer = InCyclePageAnswer::promisedAnswer();
    return Message(answer.begin(), answer.end());
}

// What the device answers to the last of `messages`.
Messages deviceAnswers(DeviceEmulator& device, const Messages& messages)
{
    Messages answers;
    for (const Message& message : messages)
        answers = device.receive(message.data(), int(message.size()));
    return answers;
}

} // namespace

class InCyclePageAnswerTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyThePromisedIntactPageIsAnswered_data()
    {
        QTest::addColumn<bool>("firmwarePromised"); // the promise's kind
        QTest::addColumn<int>("promisedPage");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("room");
        QTest::addColumn<bool>("answered");
        // Page 1 of the tempo maps' pages 0 to 3 is sent; the device took page 0.
        QTest::newRow("promised and intact") << false << 1 << "" << true << true;
        QTest::newRow("nothing promised") << false << -1 << "" << true << false;
        QTest::newRow("another page promised") << false << 2 << "" << true << false;
        QTest::newRow("a firmware page promised") << true << 1 << "" << true << false;
        QTest::newRow("a data byte altered") << false << 1 << "byte" << true << false;
        QTest::newRow("the header's checksum altered") << false << 1 << "crc" << true << false;
        QTest::newRow("a packet left out") << false << 1 << "drop" << true << false;
        QTest::newRow("two packets swapped") << false << 1 << "swap" << true << false;
        QTest::newRow("a packet's length wrong") << false << 1 << "length" << true << false;
        QTest::newRow("a payload ended by another top-bit byte") << false << 1 << "malformed" << true << false;
        QTest::newRow("no last packet") << false << 1 << "unfinished" << true << false;
        QTest::newRow("no room in the cycle") << false << 1 << "" << false << false;
    }
    void onlyThePromisedIntactPageIsAnswered()
    {
        QFETCH(bool, firmwarePromised);
        QFETCH(int, promisedPage);
        QFETCH(QString, damage);
        QFETCH(bool, room);
        QFETCH(bool, answered);

        DeviceEmulator device;
        QCOMPARE(deviceAnswers(device, page(CMD_TEMPOMAP_PAGE_HEADER, 0, 3, pageBytes(1))), Messages{promised()});

        Messages sent = page(CMD_TEMPOMAP_PAGE_HEADER, 1, 3, pageBytes(2));
        Message& second = sent[2];
        if (damage == "byte")
            second[SysEx::kPayloadOffset + 1] ^= 0x01;
        else if (damage == "crc")
            sent[0][20] ^= 0x01;
        else if (damage == "drop")
            sent.erase(sent.begin() + 2);
        else if (damage == "swap")
            std::swap(sent[2], sent[3]);
        else if (damage == "length")
            --second[SysEx::kLengthOffset];
        else if (damage == "malformed")
            second[second.size() - 1] = 0x81;
        else if (damage == "unfinished")
            sent.pop_back();

        InCyclePageAnswer cycle;
        if (promisedPage >= 0)
            cycle.promise(firmwarePromised ? CMD_FIRMWARE_PAGE_HEADER : CMD_TEMPOMAP_PAGE_HEADER,
                          std::uint16_t(promisedPage), 3);
        Replies replies;
        replies.room = room;
        for (const Message& message : sent)
            cycle.heard(message.data(), message.size(), replies);

        QCOMPARE(replies.sent.empty(), !answered);
        if (answered)
            QCOMPARE(replies.sent, Messages{promised()});
        QCOMPARE(cycle.answered(), std::uint64_t(answered ? 1 : 0));
        QCOMPARE(cycle.settle(CMD_TEMPOMAP_PAGE_HEADER, 1), answered);
        QVERIFY(!cycle.settle(CMD_TEMPOMAP_PAGE_HEADER, 1)); // settled once
        // Whatever went in the cycle is what the device answers to the page.
        const Messages own = deviceAnswers(device, sent);
        if (answered)
            QCOMPARE(own, Messages{promised()});
        else if (!damage.isEmpty() && damage != "unfinished")
            QVERIFY(own != Messages{promised()});
    }

    // A promise holds for one copy of one page of one kind; the device
    // answering another copy of a page promises nothing anew for it, and
    // settling takes the promise, kept or not.
    void aPromiseIsKeptOnce()
    {
        InCyclePageAnswer cycle;
        Replies replies;
        cycle.promise(CMD_FIRMWARE_PAGE_HEADER, 5, 9);
        for (int copy = 0; copy < 2; ++copy)
            for (const Message& message : page(CMD_FIRMWARE_PAGE_HEADER, 5, 9, pageBytes(3)))
                cycle.heard(message.data(), message.size(), replies);
        for (const Message& message : page(CMD_TEMPOMAP_PAGE_HEADER, 5, 9, pageBytes(3)))
            cycle.heard(message.data(), message.size(), replies);
        QCOMPARE(replies.sent.size(), std::size_t(1));
        QVERIFY(!cycle.settle(CMD_TEMPOMAP_PAGE_HEADER, 5));
        cycle.promise(CMD_FIRMWARE_PAGE_HEADER, 5, 9);
        QVERIFY(cycle.settle(CMD_FIRMWARE_PAGE_HEADER, 5));

        cycle.promise(CMD_FIRMWARE_PAGE_HEADER, 6, 9);
        QVERIFY(!cycle.settle(CMD_FIRMWARE_PAGE_HEADER, 6));
        for (const Message& message : page(CMD_FIRMWARE_PAGE_HEADER, 6, 9, pageBytes(4)))
            cycle.heard(message.data(), message.size(), replies);
        QCOMPARE(replies.sent.size(), std::size_t(1));
        QCOMPARE(cycle.answered(), std::uint64_t(1));
    }

    // A device that sends its first tempo-map page unasked before each
    // answer has it sent in the cycle too, before the answer, exactly as it
    // would itself; all or nothing when the cycle lacks room, and not at all
    // when the page is too big to be kept for the cycle.
    void unaskedPagesGoBeforeTheAnswer_data()
    {
        QTest::addColumn<int>("mapBytes"); // the device's tempo maps; none: blank
        QTest::addColumn<int>("copies");   // of the unasked page given to the cycle
        QTest::addColumn<bool>("room");
        QTest::newRow("blank maps") << 0 << 1 << true;
        QTest::newRow("a full page") << DeviceEmulator::kPageSize << 1 << true;
        QTest::newRow("no room in the cycle") << DeviceEmulator::kPageSize << 1 << false;
        QTest::newRow("more than is kept for the cycle") << DeviceEmulator::kPageSize << 2 << true;
    }
    void unaskedPagesGoBeforeTheAnswer()
    {
        QFETCH(int, mapBytes);
        QFETCH(int, copies);
        QFETCH(bool, room);

        DeviceEmulatorOptions options;
        options.unsolicitedPages = true;
        DeviceEmulator device(options);
        if (mapBytes > 0)
            device.setTempoMapImage(pageBytes(9).left(mapBytes));
        const Messages unasked = device.unaskedPages();
        QVERIFY(unasked.size() > 1);
        Messages expected = unasked;
        expected.push_back(promised());
        QCOMPARE(deviceAnswers(device, page(CMD_TEMPOMAP_PAGE_HEADER, 0, 3, pageBytes(1))), expected);

        InCyclePageAnswer cycle;
        Messages given;
        for (int copy = 0; copy < copies; ++copy)
            given.insert(given.end(), unasked.begin(), unasked.end());
        const bool fits = copies == 1;
        QCOMPARE(cycle.setUnasked(given), fits);
        cycle.promise(CMD_TEMPOMAP_PAGE_HEADER, 1, 3);
        Replies replies;
        replies.room = room;
        const Messages sent = page(CMD_TEMPOMAP_PAGE_HEADER, 1, 3, pageBytes(2));
        for (const Message& message : sent)
            cycle.heard(message.data(), message.size(), replies);

        if (!room)
            QCOMPARE(replies.sent, Messages{});
        else
            QCOMPARE(replies.sent, fits ? expected : Messages{promised()});
        QCOMPARE(cycle.settle(CMD_TEMPOMAP_PAGE_HEADER, 1), room);
        QCOMPARE(deviceAnswers(device, sent), expected);
    }
};

QTEST_GUILESS_MAIN(InCyclePageAnswerTest)
#include "tst_incyclepageanswer.moc"
