/*
 * Keeps bytes in a vector with a read position that readByte moves on and reset puts back to the
 * start; an index outside the contents throws instead of reading past them.
 */
#include "transfer/TransferBuffer.h"

#include <stdexcept>

TransferBuffer::TransferBuffer()
{
    mBytes.reserve(kReserve);
}

TransferBuffer::TransferBuffer(const std::uint8_t* bytes, int length)
{
    mBytes.reserve(kReserve);
    if (!bytes)
        return;
    const int limit = length < kMaxRawBytes ? length : kMaxRawBytes;
    // The end byte 0xF7 has bit 7 set, so a message tail of 16 01 F7 leaves 16 01.
    for (int i = 0; i < limit && !(bytes[i] & 0x80); ++i)
        mBytes.push_back(bytes[i]);
}

TransferBuffer::~TransferBuffer() = default;

void TransferBuffer::append(std::uint8_t byte)
{
    mBytes.push_back(byte);
}

void TransferBuffer::append(const std::uint8_t* bytes, int count)
{
    if (bytes && count > 0)
        mBytes.insert(mBytes.end(), bytes, bytes + count);
}

std::uint8_t TransferBuffer::at(int index) const
{
    if (index < 0 || index >= size())
        throw std::out_of_range("TransferBuffer::at");
    return mBytes[std::size_t(index)];
}

std::uint8_t TransferBuffer::readByte()
{
    if (atEnd())
        throw std::out_of_range("TransferBuffer::readByte");
    return mBytes[std::size_t(mReadPos++)];
}

void TransferBuffer::reset(int capacity)
{
    mBytes.clear();
    // A negative capacity would turn into a huge std::size_t, so it counts as 0.
    mBytes.reserve(capacity > 0 ? std::size_t(capacity) : 0);
    mReadPos = 0;
}
