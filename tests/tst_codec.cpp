// The message format: 7-bit encodings, the messages both sides build, the
// packets of a page, the bounded parsers and TransferBuffer.
#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <QTest>

#include <stdexcept>
#include <vector>

typedef std::vector<std::uint8_t> Bytes;
// Lets a QVariant hold Bytes, which the test tables need for addColumn() and QFETCH.
Q_DECLARE_METATYPE(Bytes)

static Bytes hex(const char* text)
{
    Bytes bytes;
    // The spaces only group the digits for the reader and are taken out before the conversion.
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    for (char c : raw)
        bytes.push_back(std::uint8_t(c));
    return bytes;
}

// All packets of one page, as the worker would send them.
static std::vector<Bytes> packetsOf(const Bytes& page, std::uint8_t kind)
{
    TransferBuffer buffer;
    buffer.append(page.data(), int(page.size()));
    std::uint16_t counter = 0;
    std::vector<Bytes> packets;
    // One array serves all rounds, so each packet is copied out before the next one is built. The
    // buffer and the counter live outside the loop because a page's packets continue from one
    // another; a length of 0 ends the page.
    std::uint8_t out[SysEx::kMaxPacketSize];
    int length;
    while ((length = SysEx::buildNextPacket(buffer, kind, counter, MSG_COMMAND, out)) > 0)
        packets.emplace_back(out, out + length);
    return packets;
}

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// fills a table. Expected bytes are written out as hex, so a builder and its parser are held to a
// fixed format and cannot merely agree with each other.
class CodecTest : public QObject
{
    Q_OBJECT

private slots:
    void encode14_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<Bytes>("bytes");
        QTest::newRow("0") << 0 << hex("00 00");
        // The high seven bits come first: 300 = 2 × 128 + 44, which gives 02 2C.
        QTest::newRow("300") << 300 << hex("02 2C");
        QTest::newRow("16383") << 16383 << hex("7F 7F");
        // The first value beyond 14 bits becomes the largest one; without the clamp it would wrap
        // to 00 00.
        QTest::newRow("16384 clamps") << 16384 << hex("7F 7F");
        QTest::newRow("65535 clamps") << 65535 << hex("7F 7F");
    }
    void encode14()
    {
        QFETCH(int, value);
        QFETCH(Bytes, bytes);
        std::uint8_t out[2];
        SysEx::encode14(std::uint16_t(value), out);
        QCOMPARE(Bytes(out, out + 2), bytes);
        QCOMPARE(int(SysEx::decode14(out)), qMin(value, 0x3FFF));
    }

    void groups_data()
    {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<Bytes>("group");
        // A group starts with a byte that collects the top bits of the data, bit 3 for the first
        // data byte down to bit 0 for the fourth. Here the first and third bytes have theirs set,
        // so it is 8 + 2 = 0A, and the data follows with seven bits each.
        QTest::newRow("four bytes") << hex("81 02 FF 7F") << hex("0A 01 02 7F 7F");
        // Short groups keep the same bit places: the first byte's top bit is bit 3 even when it is
        // alone.
        QTest::newRow("one byte") << hex("90") << hex("08 10");
        QTest::newRow("two bytes") << hex("80 80") << hex("0C 00 00");
        QTest::newRow("three low") << hex("01 02 03") << hex("00 01 02 03");
    }
    void groups()
    {
        QFETCH(Bytes, data);
        QFETCH(Bytes, group);
        std::uint8_t packed[5];
        QCOMPARE(SysEx::packGroup(data.data(), int(data.size()), packed), int(data.size()) + 1);
        // Only the bytes that the group fills are compared; the rest of the array was never set.
        QCOMPARE(Bytes(packed, packed + group.size()), group);
        std::uint8_t unpacked[4];
        QCOMPARE(SysEx::unpackGroup(group.data(), int(group.size()), unpacked), int(data.size()));
        QCOMPARE(Bytes(unpacked, unpacked + data.size()), data);
    }

    void encode32()
    {
        std::uint8_t out[5];
        SysEx::encode32(0x89ABCDEF, out);
        // The same scheme as a group of four, highest byte first. All of 89, AB, CD and EF have
        // the top bit set, so the leading byte is 0F.
        QCOMPARE(Bytes(out, out + 5), hex("0F 09 2B 4D 6F"));
        QCOMPARE(SysEx::decode32(out), 0x89ABCDEFu);
    }

    void isOwnMessage_data()
    {
        QTest::addColumn<Bytes>("message");
        QTest::addColumn<bool>("own");
        QTest::newRow("device") << hex("F0 00 40 70 01 03 00 21 00 00 00 00 F7") << true;
        // Differs from the row above only in the fifth byte, so that byte must take part in the
        // check.
        QTest::newRow("other device id") << hex("F0 00 40 70 02 03 00 21 00 00 00 00 F7") << false;
        QTest::newRow("other maker") << hex("F0 7E 7F 06 01 F7") << false;
        // Ends just before the fifth byte, so the length has to be tested before that byte is
        // read.
        QTest::newRow("four bytes") << hex("F0 00 40 70") << false;
    }
    void isOwnMessage()
    {
        QFETCH(Bytes, message);
        QFETCH(bool, own);
        QCOMPARE(SysEx::isOwnMessage(message.data(), int(message.size())), own);
    }

    void builtMessages()
    {
        const SysEx::ShortCommand connect = SysEx::shortCommand(CMD_CONNECT);
        QCOMPARE(Bytes(connect.begin(), connect.end()), hex("F0 00 40 70 01 02 00 20 00 00 00 00 F7"));

        // The page number and last page take two bytes each after the twelve-byte start, then the
        // checksum takes five: 300 becomes 02 2C and 2 becomes 00 02. With the closing F7 that
        // makes 22 bytes.
        const SysEx::PageHeaderMessage header = SysEx::pageHeader(CMD_TEMPOMAP_PAGE_HEADER, 300, 2, 0x89ABCDEF);
        QCOMPARE(Bytes(header.begin(), header.end()),
                 hex("F0 00 40 70 01 02 00 18 00 00 00 00 02 2C 00 02 0F 09 2B 4D 6F F7"));
        SysEx::PageHeader parsed;
        QVERIFY(SysEx::parsePageHeader(header.data(), int(header.size()), parsed));
        QCOMPARE(int(parsed.page), 300);
        QCOMPARE(int(parsed.lastPage), 2);
        QCOMPARE(parsed.crc, 0x89ABCDEFu);

        // The four bytes are passed through unchanged to positions 8 to 11 of the answer, so the
        // sender can tell which packet is meant. 7F 7F is packet number 0x3FFF.
        const std::uint8_t packetBytes[4] = {0x7F, 0x7F, 0x00, 0x00};
        const SysEx::AckMessage ack = SysEx::packetAnswer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE, packetBytes);
        QCOMPARE(Bytes(ack.begin(), ack.end()), hex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7"));
    }

    void tooShortForItsKind()
    {
        // Twenty bytes: the last checksum byte and the closing F7 are gone.
        const Bytes header = hex("F0 00 40 70 01 02 00 18 00 00 00 00 00 00 00 00 0F 09 2B 4D");
        SysEx::PageHeader parsed;
        QVERIFY(!SysEx::parsePageHeader(header.data(), int(header.size()), parsed));
        const Bytes packet = hex("F0 00 40 70 01 02 00 19 00 00 00");
        // Starts at 1 so that a parser writing 0 on failure would be noticed; a refused message
        // must leave the number alone.
        std::uint16_t number = 1;
        QVERIFY(!SysEx::parsePacketNumber(packet.data(), int(packet.size()), number));
        QCOMPARE(int(number), 1);
    }

    void pagePackets_data()
    {
        QTest::addColumn<int>("pageBytes");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<int>>("payloadLengths");
        // A packet carries up to 28 page bytes as seven groups of four, each packed into five: 35
        // payload bytes. The last packet is numbered 0x3FFF instead of counting on, even if it is
        // the only one.
        QTest::newRow("28 bytes") << 28 << QList<int>{0x3FFF} << QList<int>{35};
        // The one byte left over needs its own group, with a leading byte, hence a payload of 2.
        QTest::newRow("29 bytes") << 29 << QList<int>{0, 0x3FFF} << QList<int>{35, 2};
        QTest::newRow("30 bytes") << 30 << QList<int>{0, 0x3FFF} << QList<int>{35, 3};
        QList<int> numbers, lengths;
        // 1024 = 36 × 28 + 16, so 36 full packets are followed by one of four groups, 20 bytes.
        for (int i = 0; i < 36; ++i) {
            numbers << i;
            lengths << 35;
        }
        numbers << 0x3FFF;
        lengths << 20;
        QTest::newRow("1024 bytes") << 1024 << numbers << lengths;
    }
    void pagePackets()
    {
        QFETCH(int, pageBytes);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, payloadLengths);
        Bytes page(std::size_t(pageBytes), 0);
        // Since 37 is odd, 256 bytes in a row take each value once, so both states of the top bit
        // go through the packing.
        for (int i = 0; i < pageBytes; ++i)
            page[std::size_t(i)] = std::uint8_t(i * 37 + 0x80);
        const std::vector<Bytes> packets = packetsOf(page, CMD_FIRMWARE_PAGE_DATA);
        QCOMPARE(int(packets.size()), numbers.size());

        TransferBuffer decoded;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Bytes& packet = packets[i];
            QCOMPARE(Bytes(packet.begin(), packet.begin() + 5), hex("F0 00 40 70 01"));
            QCOMPARE(Bytes(packet.begin() + 10, packet.begin() + 12), hex("00 00"));
            QCOMPARE(int(packet[5]), int(MSG_COMMAND));
            QCOMPARE(int(packet[7]), int(CMD_FIRMWARE_PAGE_DATA));
            std::uint16_t number = 0;
            QVERIFY(SysEx::parsePacketNumber(packet.data(), int(packet.size()), number));
            QCOMPARE(int(number), numbers.at(int(i)));
            QCOMPARE(int(packet[6]), payloadLengths.at(int(i)));
            // Twelve bytes before the payload, the payload itself, and the closing F7.
            QCOMPARE(int(packet.size()), 12 + payloadLengths.at(int(i)) + 1);
            QCOMPARE(int(packet.back()), 0xF7);
            // Between the first and last byte of a system exclusive message, MIDI allows only
            // values below 0x80.
            for (std::size_t b = 1; b + 1 < packet.size(); ++b)
                QVERIFY(packet[b] < 0x80);
            // Each call adds to the same buffer, so the comparison after the loop also proves the
            // order of the packets and the joins between them.
            QCOMPARE(SysEx::decodePayload(packet.data(), int(packet.size()), decoded),
                     SysEx::PayloadStatus::WellFormed);
        }
        QCOMPARE(Bytes(decoded.data(), decoded.data() + decoded.size()), page);
        // A full packet is 12 + 35 + 1 = 48 bytes, which ties the constant to the layout.
        if (pageBytes == 1024)
            QCOMPARE(int(packets[0].size()), SysEx::kMaxPacketSize);
    }

    void decodePayload_data()
    {
        QTest::addColumn<Bytes>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<Bytes>("decoded");
        // Byte 6 announces 7 payload bytes: a group of five for four data bytes, then a group of
        // two for the last.
        QTest::newRow("well formed")
            << hex("F0 00 40 70 01 02 07 19 00 00 00 00 0A 01 02 7F 7F 08 10 F7") << int(SysEx::PayloadStatus::WellFormed)
            << hex("81 02 FF 7F 90");
        // Decoding stops at the stray byte, but the four bytes of the group before it stay in the
        // buffer.
        QTest::newRow("0x81 before the end")
            << hex("F0 00 40 70 01 02 07 19 00 00 00 00 0A 01 02 7F 7F 81 08 10 F7") << int(SysEx::PayloadStatus::Malformed)
            << hex("81 02 FF 7F");
        // Only 3 of the 7 announced bytes arrived. The group is decoded as far as it goes: 0A
        // still restores the top bit of the first byte.
        QTest::newRow("message cut short")
            << hex("F0 00 40 70 01 02 07 19 00 00 00 00 0A 01 02") << int(SysEx::PayloadStatus::Truncated)
            << hex("81 02");
        QTest::newRow("no payload") << hex("F0 00 40 70 01 02 00 19 00 00 00 00 F7") << int(SysEx::PayloadStatus::WellFormed)
                                    << Bytes();
    }
    void decodePayload()
    {
        QFETCH(Bytes, message);
        QFETCH(int, status);
        QFETCH(Bytes, decoded);
        TransferBuffer out;
        QCOMPARE(int(SysEx::decodePayload(message.data(), int(message.size()), out)), status);
        QCOMPARE(Bytes(out.data(), out.data() + out.size()), decoded);
    }

    void pageCrc_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<uint>("crc");
        QTest::newRow("abcd") << QByteArray("abcd") << 0xA62F1C36u;
        // With fewer than four bytes nothing is fed in, and the result is the start value.
        QTest::newRow("no whole word") << QByteArray("abc") << 0xFFFFFFFFu;
        QTest::newRow("tail not covered") << QByteArray("abcdXY") << 0xA62F1C36u;
    }
    void pageCrc()
    {
        QFETCH(QByteArray, page);
        QFETCH(uint, crc);
        // The leading :: is needed because the test slot of the same name hides the function.
        QCOMPARE(::pageCrc(reinterpret_cast<const std::uint8_t*>(page.constData()), page.size()), crc);
    }

    void pageCrcCovers255WordsOf1022Bytes()
    {
        Bytes page(1022);
        for (std::size_t i = 0; i < page.size(); ++i)
            page[i] = std::uint8_t(i * 13);
        // 1022 = 255 × 4 + 2, so bytes 1020 and 1021 lie outside the last whole word. Changing
        // them must not matter, while byte 1019, the last one covered, must.
        const std::uint32_t crc = ::pageCrc(page.data(), 1022);
        QCOMPARE(::pageCrc(page.data(), 1020), crc);
        page[1021] ^= 0xFF;
        page[1020] ^= 0xFF;
        QCOMPARE(::pageCrc(page.data(), 1022), crc);
        page[1019] ^= 0x01;
        QVERIFY(::pageCrc(page.data(), 1022) != crc);
    }

    void rawConstructorStops_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("taken");
        // Taking ends at the first byte with the top bit set, so the 01 behind F7 is left out
        // although the length includes it.
        QTest::newRow("top-bit byte") << hex("23 00 F7 01") << 4 << 2;
        QTest::newRow("end of message") << hex("23 00 01 F7") << 2 << 2;
        QTest::newRow("nothing") << hex("F7") << 1 << 0;
        // No byte here ends the copy early; the limit of 2048 does.
        QTest::newRow("3000 bytes") << Bytes(3000, 0x11) << 3000 << 2048;
    }
    void rawConstructorStops()
    {
        QFETCH(Bytes, bytes);
        QFETCH(int, length);
        QFETCH(int, taken);
        const TransferBuffer buffer(bytes.data(), length);
        QCOMPARE(buffer.size(), taken);
        QCOMPARE(buffer.readPos(), 0);
        for (int i = 0; i < taken; ++i)
            QCOMPARE(buffer.at(i), bytes[std::size_t(i)]);
    }

    void bufferReading()
    {
        TransferBuffer buffer;
        buffer.append(0x21);
        buffer.append(0x05);
        QCOMPARE(buffer.size(), 2);
        QCOMPARE(buffer.remaining(), 2);
        QCOMPARE(int(buffer.readByte()), 0x21);
        QCOMPARE(int(buffer.readByte()), 0x05);
        QVERIFY(buffer.atEnd());
        // A read past the end throws and must not move the read position, which the next line
        // checks.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, buffer.readByte());
        QCOMPARE(buffer.readPos(), 2);
        // Index 2 equals the size and is the first one out of range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, buffer.at(2));
        // The argument does not count as content: size and read position are both back at 0.
        buffer.reset(1024);
        QCOMPARE(buffer.size(), 0);
        QCOMPARE(buffer.readPos(), 0);
        QVERIFY(buffer.atEnd());
    }
};

// No application object is created, as nothing tested here needs an event loop.
QTEST_APPLESS_MAIN(CodecTest)
#include "tst_codec.moc"
