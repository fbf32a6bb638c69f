#pragma once

#include <array>
#include <cstdint>

class TransferBuffer;

// The device's System Exclusive protocol: framing, codes, 7-bit encodings and
// the messages both sides build. Every parser is bounded by the length of the
// received message and says when a message is too short for its kind.

enum SysExMessageType : std::uint8_t {
    MSG_COMMAND = 0x02,
    MSG_ACK = 0x03,
    MSG_NACK = 0x04,
};

enum SysExCommand : std::uint8_t {
    CMD_FIRMWARE_PAGE_DATA = 0x01,
    CMD_REQUEST_NEXT_PAGE = 0x02,
    CMD_FIRMWARE_PAGE_HEADER = 0x03,
    CMD_FIRMWARE_TRANSFER_COMPLETE = 0x04,
    CMD_REQUEST_HARDWARE_VERSION = 0x13,
    CMD_HARDWARE_VERSION = 0x14,
    CMD_REQUEST_FIRMWARE_VERSION = 0x15,
    CMD_FIRMWARE_VERSION = 0x16,
    CMD_REQUEST_TEMPOMAP = 0x17,
    CMD_TEMPOMAP_PAGE_HEADER = 0x18,
    CMD_TEMPOMAP_PAGE_DATA = 0x19,
    CMD_CONNECT = 0x20,
    CMD_CONFIRM_CONNECTED = 0x21,
    CMD_REQUEST_BOOTMODE = 0x22,
    CMD_CONFIRM_BOOTMODE = 0x23,
    CMD_CLEAR_TEMPOMAPS = 0x24,
};

namespace SysEx {

constexpr std::uint16_t LAST_PACKET_ID = 0x3FFF;

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kDeviceId = 0x01;
constexpr std::array<std::uint8_t, 5> kPrefix = {0xF0, 0x00, 0x40, 0x70, 0x01};

// Offsets of the framing.
constexpr int kTypeOffset = 5;
constexpr int kLengthOffset = 6;
constexpr int kCodeOffset = 7;
constexpr int kPacketOffset = 8;
constexpr int kPayloadOffset = 12;

constexpr int kShortCommandSize = 13;
constexpr int kPageHeaderSize = 22;
constexpr int kAckSize = 13;
// A full data packet: 12 framing bytes, 7 groups of 5, the end byte.
constexpr int kMaxPacketSize = 48;
constexpr int kBytesPerPacket = 28;
constexpr int kGroupsPerPacket = 7;

typedef std::array<std::uint8_t, kShortCommandSize> ShortCommand;
typedef std::array<std::uint8_t, kPageHeaderSize> PageHeaderMessage;
typedef std::array<std::uint8_t, kAckSize> AckMessage;

// 14-bit value, high 7 bits first; values above 0x3FFF are sent as 0x3FFF.
void encode14(std::uint16_t value, std::uint8_t out[2]);
std::uint16_t decode14(const std::uint8_t in[2]);

// n data bytes (1 to 4) as n + 1 bytes: the top bits first, data byte i
// contributing bit 3 - i. Returns n + 1.
int packGroup(const std::uint8_t* in, int n, std::uint8_t* out);
// A group of `length` bytes back to length - 1 data bytes. Returns that count.
int unpackGroup(const std::uint8_t* group, int length, std::uint8_t* out);

// A 32-bit value, most significant byte first, as one 5-byte group.
void encode32(std::uint32_t value, std::uint8_t out[5]);
std::uint32_t decode32(const std::uint8_t in[5]);

// The first five bytes are the device's prefix.
bool isOwnMessage(const std::uint8_t* message, int length);

ShortCommand shortCommand(std::uint8_t code);
PageHeaderMessage pageHeader(std::uint8_t kind, std::uint16_t page, std::uint16_t lastPage,
                             std::uint32_t crc);
// The 13-byte answer to a received packet: prefix, type, 0x00, code, then
// bytes 8 to 11 of the packet answered.
AckMessage packetAnswer(std::uint8_t type, std::uint8_t code, const std::uint8_t packetBytes8to11[4]);

// Builds the next data packet of the page into `out` (at least kMaxPacketSize
// bytes) and returns its length, 0 when the page is used up. `counter` is the
// packet number, 0 before the page's first packet; the packet built when 28
// bytes or fewer remain is numbered LAST_PACKET_ID.
int buildNextPacket(TransferBuffer& page, std::uint8_t kind, std::uint16_t& counter,
                    std::uint8_t messageType, std::uint8_t* out);

struct PageHeader
{
    std::uint16_t page = 0;
    std::uint16_t lastPage = 0;
    std::uint32_t crc = 0;
};

// False when the message is too short for a page header.
bool parsePageHeader(const std::uint8_t* message, int length, PageHeader& header);
// False when the message is too short to carry bytes 8 to 11.
bool parsePacketNumber(const std::uint8_t* message, int length, std::uint16_t& number);

enum class PayloadStatus {
    WellFormed, // ended by 0xF7
    Malformed,  // ended by another top-bit byte
    Truncated,  // the message ended before any top-bit byte
};

// Decodes the grouped payload from offset 12 onward and appends the data
// bytes to `out`; never reads beyond `length`.
PayloadStatus decodePayload(const std::uint8_t* message, int length, TransferBuffer& out);

} // namespace SysEx
