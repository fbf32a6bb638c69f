/*
 * Builds the byte sequences a device would send, so that a test can feed them to the decoder.
 * Single answers share one envelope, F0 to F7, which version fills through answer. A download cuts
 * an image into pages and uses the transfer code's own header and packet builders, so its framing
 * follows theirs.
 */
#include "support/DeviceMessages.h"

#include "transfer/PageCrc.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

namespace DeviceMessages {

Message fromHex(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Message(raw.begin(), raw.end());
}

Message answer(std::uint8_t type, std::uint8_t code, const Message& extra)
{
    Message message = {0xF0, 0x00, 0x40, 0x70, 0x01, type, 0x00, code};
    // Without extra bytes the body is four zeros, making 13 bytes in all; version's nine make 18.
    if (extra.empty()) {
        message.insert(message.end(), {0x00, 0x00, 0x00, 0x00});
    } else {
        message.insert(message.end(), extra.begin(), extra.end());
    }
    message.push_back(0xF7);
    return message;
}

Message version(std::uint8_t code, int a, int b, int c, int d, int e)
{
    return answer(MSG_ACK, code,
                  {0x00, 0x00, 0x00, 0x00, std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d),
                   std::uint8_t(e)});
}

std::vector<std::vector<Message>> download(const QByteArray& image, const DownloadOptions& options)
{
    std::vector<std::vector<Message>> pages;
    // Rounds up: with 1024-byte pages, 1025 bytes make two pages, and an empty image still makes
    // one, whose header gives 0 as the last page index.
    const int pageCount = qMax(1, int((image.size() + options.pageSize - 1) / options.pageSize));
    std::uint16_t running = 0; // packets sent so far in the download
    for (int p = 0; p < pageCount; ++p) {
        const QByteArray page = image.mid(p * options.pageSize, options.pageSize);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.constData());
        std::vector<Message> messages;
        const SysEx::PageHeaderMessage header = SysEx::pageHeader(
            CMD_TEMPOMAP_PAGE_HEADER, std::uint16_t(p), std::uint16_t(pageCount - 1), pageCrc(bytes, int(page.size())));
        messages.emplace_back(header.begin(), header.end());
        TransferBuffer buffer;
        buffer.append(bytes, int(page.size()));
        // When numbering runs on, a page starts at the count of packets before it: after a
        // 30-packet page 0, page 1 starts at 30.
        std::uint16_t counter = options.numberPacketsPerPage ? 0 : running;
        std::uint8_t out[SysEx::kMaxPacketSize];
        int length;
        while ((length = SysEx::buildNextPacket(buffer, CMD_TEMPOMAP_PAGE_DATA, counter, MSG_COMMAND, out)) > 0) {
            messages.emplace_back(out, out + length);
            ++running;
        }
        pages.push_back(messages);
    }
    return pages;
}

} // namespace DeviceMessages
