#pragma once

#include <cstdint>

// The checksum of one page of an upload: the MSB-first CRC-32 (polynomial
// 0x04C11DB7, start 0xFFFFFFFF, no reflection, no final complement) over the
// first floor(length / 4) little-endian 32-bit words of the page, each word
// fed most significant byte first. Bytes after the last whole word are not
// covered.
std::uint32_t pageCrc(const std::uint8_t* page, int length);
