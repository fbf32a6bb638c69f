#pragma once

#include <QByteArray>
#include <QVector>
#include <cstdint>

// One run of whole bars: held as one 32-bit word whose little-endian bytes are
// the stored item: time signature (numerator << 4 | denominator exponent),
// repeat count, tempo in hundredths of a quarter-note beat per minute.
typedef std::uint32_t TempoMapItem;
typedef QVector<TempoMapItem> TempoMap;

namespace TempoMapItems {

constexpr int kItemBytes = 4;
// Bars one item holds at most: a longer run takes several items.
constexpr int kMaxRepeats = 255;

inline TempoMapItem pack(std::uint8_t timeSig, std::uint8_t repeats, std::uint16_t tempo)
{
    return TempoMapItem(timeSig) | (TempoMapItem(repeats) << 8) | (TempoMapItem(tempo) << 16);
}

inline std::uint8_t timeSignatureByte(std::uint8_t numerator, std::uint8_t exponent)
{
    return std::uint8_t(((numerator & 0x0F) << 4) | (exponent & 0x0F));
}

inline std::uint8_t timeSignature(TempoMapItem item) { return std::uint8_t(item & 0xFF); }
inline std::uint8_t numerator(TempoMapItem item) { return std::uint8_t((item >> 4) & 0x0F); }
inline std::uint8_t denominatorExponent(TempoMapItem item) { return std::uint8_t(item & 0x0F); }
inline std::uint8_t repeats(TempoMapItem item) { return std::uint8_t((item >> 8) & 0xFF); }
inline std::uint16_t tempo(TempoMapItem item) { return std::uint16_t(item >> 16); }

// The four stored bytes of an item, in stored order.
void toBytes(TempoMapItem item, std::uint8_t out[kItemBytes]);
TempoMapItem fromBytes(const std::uint8_t in[kItemBytes]);

// Items of a whole map as stored (4 bytes each), and back; a trailing
// partial item is ignored.
QByteArray toByteArray(const TempoMap& map);
TempoMap fromByteArray(const char* data, int length);

} // namespace TempoMapItems
