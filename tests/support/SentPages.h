#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

// The pages of an upload as they went out: each page header with the data
// packets that followed it, decoded.
struct SentPage
{
    int kind = 0; // the header's code: 0x03 firmware, 0x18 tempo map
    int page = -1;
    int lastPage = -1;
    std::uint32_t crc = 0;
    QByteArray bytes;
    QList<int> packetNumbers;
    bool wellFormed = true;
};

QList<SentPage> sentPages(const std::vector<std::vector<std::uint8_t>>& messages);

// Runs the event loop until `count` pages went out and the last of them is
// whole (its last packet sent), or `timeoutMs` passed; returns the pages.
QList<SentPage> waitForPages(const std::function<std::vector<std::vector<std::uint8_t>>()>& messages, int count,
                             int timeoutMs = 5000);
