/*
 * Computes the CRC of a page byte by byte through a 256-entry table built on the first call.
 */
#include "transfer/PageCrc.h"

#include <array>

namespace {

std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : (v << 1);
        table[i] = v;
    }
    return table;
}

} // namespace

std::uint32_t pageCrc(const std::uint8_t* page, int length)
{
    static const std::array<std::uint32_t, 256> table = makeTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    const int words = length / 4;
    for (int w = 0; w < words; ++w) {
        const std::uint8_t* word = page + 4 * w;
        // Counts down so that the high byte goes first: 01 02 03 04 in memory are fed as 04 03 02
        // 01.
        for (int b = 3; b >= 0; --b)
            crc = (crc << 8) ^ table[((crc >> 24) ^ word[b]) & 0xFF];
    }
    return crc;
}
