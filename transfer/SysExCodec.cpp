/*
 * Converts between 8-bit data and messages whose numbers and payload use 7-bit bytes. Everything
 * rests on the group: up to four data bytes become one lead byte with their top bits, followed by
 * their lower seven bits. Checksums and packet payloads both go through it. The builders call
 * writeFraming first and then put their own fields over the bytes it has zeroed. buildNextPacket
 * continues from the buffer's read position, so calling it repeatedly walks through a page, and
 * decodePayload does the reverse for one message.
 */
#include "transfer/SysExCodec.h"

#include "transfer/TransferBuffer.h"

#include <stdexcept>

namespace SysEx {

void encode14(std::uint16_t value, std::uint8_t out[2])
{
    // Larger values are held at this limit instead of losing their upper bits.
    if (value > LAST_PACKET_ID)
        value = LAST_PACKET_ID;
    out[0] = std::uint8_t((value >> 7) & 0x7F);
    out[1] = std::uint8_t(value & 0x7F);
}

std::uint16_t decode14(const std::uint8_t in[2])
{
    // Both bytes are taken as 7-bit numbers: 2 and 44 give 2 * 128 + 44 = 300.
    return std::uint16_t(in[0] * 128 + in[1]);
}

// Takes at most four bytes and writes n + 1. The first byte's top bit goes to bit 3 of the lead
// byte, the fourth's to bit 0: 80 01 FF 00 becomes 0A 00 01 7F 00.
int packGroup(const std::uint8_t* in, int n, std::uint8_t* out)
{
    out[0] = 0;
    for (int i = 0; i < n; ++i) {
        if (in[i] & 0x80)
            out[0] |= std::uint8_t(1 << (3 - i));
        out[i + 1] = std::uint8_t(in[i] & 0x7F);
    }
    return n + 1;
}

// The length includes the lead byte, so a lead byte alone yields no data. Short groups use the
// same bit positions as full ones.
int unpackGroup(const std::uint8_t* group, int length, std::uint8_t* out)
{
    for (int i = 0; i < length - 1; ++i) {
        out[i] = group[i + 1];
        if (group[0] & (1 << (3 - i)))
            out[i] |= 0x80;
    }
    return length > 0 ? length - 1 : 0;
}

void encode32(std::uint32_t value, std::uint8_t out[5])
{
    // Shifting fixes the order as most significant byte first, whatever the machine's own byte
    // order.
    const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 8), std::uint8_t(value)};
    packGroup(bytes, 4, out);
}

std::uint32_t decode32(const std::uint8_t in[5])
{
    std::uint8_t bytes[4];
    unpackGroup(in, 5, bytes);
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16)
        | (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

bool isOwnMessage(const std::uint8_t* message, int length)
{
    if (!message || length < int(kPrefix.size()))
        return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        if (message[i] != kPrefix[i])
            return false;
    return true;
}

static void writeFraming(std::uint8_t* out, std::uint8_t type, std::uint8_t code)
{
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        out[i] = kPrefix[i];
    out[kTypeOffset] = type;
    // A placeholder that buildNextPacket replaces once it knows the payload's size.
    out[kLengthOffset] = 0x00;
    out[kCodeOffset] = code;
    out[8] = out[9] = out[10] = out[11] = 0x00;
}

ShortCommand shortCommand(std::uint8_t code)
{
    ShortCommand message{};
    writeFraming(message.data(), MSG_COMMAND, code);
    message[12] = kEnd;
    return message;
}

PageHeaderMessage pageHeader(std::uint8_t kind, std::uint16_t page, std::uint16_t lastPage,
                             std::uint32_t crc)
{
    PageHeaderMessage message{};
    writeFraming(message.data(), MSG_COMMAND, kind);
    encode14(page, &message[12]);
    encode14(lastPage, &message[14]);
    encode32(crc, &message[16]);
    message[21] = kEnd;
    return message;
}

AckMessage packetAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t packetBytes8to11[4])
{
    AckMessage message{};
    writeFraming(message.data(), type, code);
    // Echoes these bytes of the answered packet over the zeros from writeFraming, so it must come
    // after that call.
    for (int i = 0; i < 4; ++i)
        message[std::size_t(8 + i)] = packetBytes8to11[i];
    message[12] = kEnd;
    return message;
}

int buildNextPacket(TransferBuffer& page, std::uint8_t kind, std::uint16_t& counter,
                    std::uint8_t messageType, std::uint8_t* out)
{
    if (page.atEnd())
        return 0;
    // The last packet of a page carries LAST_PACKET_ID in place of its running number. The
    // caller's counter is changed with it and is not reset here for the next page.
    if (page.remaining() <= kBytesPerPacket)
        counter = LAST_PACKET_ID;
    writeFraming(out, messageType, kind);
    encode14(counter, &out[8]);
    int length = kPayloadOffset;
    for (int group = 0; group < kGroupsPerPacket; ++group) {
        std::uint8_t bytes[4];
        int taken = 0;
        // readByte throws at the end of the page, and taken keeps what was read before that. With
        // six bytes left, a group of four and one of two are packed, making 5 + 3 = 8 payload
        // bytes.
        try {
            while (taken < 4) {
                const std::uint8_t byte = page.readByte();
                bytes[taken] = byte;
                ++taken;
            }
        } catch (const std::out_of_range&) {
            // the end of the page data
        }
        if (taken == 0)
            break;
        length += packGroup(bytes, taken, &out[length]);
    }
    out[kLengthOffset] = std::uint8_t(length - kPayloadOffset);
    out[length++] = kEnd;
    ++counter;
    return length;
}

bool parsePageHeader(const std::uint8_t* message, int length, PageHeader& header)
{
    // The checksum's five bytes end at index 20, so 21 bytes are enough and the end byte is not
    // required.
    if (!message || length < 21)
        return false;
    header.page = decode14(&message[12]);
    header.lastPage = decode14(&message[14]);
    header.crc = decode32(&message[16]);
    return true;
}

bool parsePacketNumber(const std::uint8_t* message, int length, std::uint16_t& number)
{
    if (!message || length < kPayloadOffset)
        return false;
    number = decode14(&message[kPacketOffset]);
    return true;
}

PayloadStatus decodePayload(const std::uint8_t* message, int length, TransferBuffer& out)
{
    std::uint8_t group[5];
    int groupLength = 0;
    std::uint8_t data[4];
    for (int i = kPayloadOffset; i < length; ++i) {
        const std::uint8_t byte = message[i];
        if (byte & 0x80) {
            // Any byte with its top bit set ends the payload. The group begun before it is still
            // decoded, so data is appended even when the result is Malformed.
            if (groupLength > 0)
                out.append(data, unpackGroup(group, groupLength, data));
            return byte == kEnd ? PayloadStatus::WellFormed : PayloadStatus::Malformed;
        }
        group[groupLength++] = byte;
        if (groupLength == 5) {
            out.append(data, unpackGroup(group, groupLength, data));
            groupLength = 0;
        }
    }
    // The message stopped without an end byte; the buffer still receives the partial group, so the
    // caller must look at the status before using the data.
    if (groupLength > 0)
        out.append(data, unpackGroup(group, groupLength, data));
    return PayloadStatus::Truncated;
}

} // namespace SysEx
