/*
 * Turns the recorded messages of an upload back into pages that a test can compare with its input.
 * A page header opens a page, and the data packets after it add their numbers and decoded bytes to
 * the page opened last. Waiting decodes the whole recording afresh at each check, so nothing is
 * kept between calls.
 */
#include "support/SentPages.h"

#include "transfer/SysExCodec.h"
#include "transfer/TransferBuffer.h"

#include <QTest>

QList<SentPage> sentPages(const std::vector<std::vector<std::uint8_t>>& messages)
{
    QList<SentPage> pages;
    for (const auto& message : messages) {
        // Twelve bytes reach up to the payload, so positions 5 and 7 exist below.
        if (message.size() < 12 || message[5] != MSG_COMMAND)
            continue;
        const int code = message[7];
        if (code == CMD_FIRMWARE_PAGE_HEADER || code == CMD_TEMPOMAP_PAGE_HEADER) {
            SysEx::PageHeader header;
            SentPage page;
            page.kind = code;
            // A header that does not parse still opens a page, with page and lastPage left at -1.
            if (SysEx::parsePageHeader(message.data(), int(message.size()), header)) {
                page.page = header.page;
                page.lastPage = header.lastPage;
                page.crc = header.crc;
            }
            pages << page;
        } else if ((code == CMD_FIRMWARE_PAGE_DATA || code == CMD_TEMPOMAP_PAGE_DATA) && !pages.isEmpty()) {
            SentPage& page = pages.last();
            std::uint16_t number = 0;
            SysEx::parsePacketNumber(message.data(), int(message.size()), number);
            page.packetNumbers << number;
            TransferBuffer data;
            if (SysEx::decodePayload(message.data(), int(message.size()), data) != SysEx::PayloadStatus::WellFormed)
                page.wellFormed = false;
            page.bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
        }
    }
    return pages;
}

QList<SentPage> waitForPages(const std::function<std::vector<std::vector<std::uint8_t>>()>& messages, int count,
                             int timeoutMs)
{
    // The caller checks the pages it gets; a time-out shows there.
    (void)QTest::qWaitFor(
        [&] {
            const QList<SentPage> sent = sentPages(messages());
            // With `count` at least 1, the size test also guards last().
            return sent.size() >= count && !sent.last().packetNumbers.isEmpty()
                && sent.last().packetNumbers.last() == SysEx::LAST_PACKET_ID;
        },
        timeoutMs);
    return sentPages(messages());
}
