/*
 * Converts tempo map items to and from their stored bytes by shifting, so the result is the same
 * on hosts of either byte order.
 */
#include "common/TempoMapItem.h"

namespace TempoMapItems {

// Example: pack(0x42, 3, 12000) is 0x2EE00342 and is stored as 42 03 E0 2E.
void toBytes(TempoMapItem item, std::uint8_t out[kItemBytes])
{
    out[0] = std::uint8_t(item);
    out[1] = std::uint8_t(item >> 8);
    out[2] = std::uint8_t(item >> 16);
    out[3] = std::uint8_t(item >> 24);
}

TempoMapItem fromBytes(const std::uint8_t in[kItemBytes])
{
    // Each byte is widened before the shift; a plain int would overflow at << 24.
    return TempoMapItem(in[0]) | (TempoMapItem(in[1]) << 8) | (TempoMapItem(in[2]) << 16)
        | (TempoMapItem(in[3]) << 24);
}

QByteArray toByteArray(const TempoMap& map)
{
    QByteArray bytes(map.size() * kItemBytes, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    for (TempoMapItem item : map) {
        toBytes(item, out);
        out += kItemBytes;
    }
    return bytes;
}

TempoMap fromByteArray(const char* data, int length)
{
    TempoMap map;
    map.reserve(length / kItemBytes);
    const auto* in = reinterpret_cast<const std::uint8_t*>(data);
    // Stops before a partial item: 10 bytes give two items.
    for (int i = 0; i + kItemBytes <= length; i += kItemBytes)
        map.append(fromBytes(in + i));
    return map;
}

} // namespace TempoMapItems
