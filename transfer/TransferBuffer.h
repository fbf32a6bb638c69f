#pragma once

#include <cstdint>
#include <vector>

// A growable byte sequence with a read position: one acknowledgement body,
// one page, or a downloaded tempo-map image.
class TransferBuffer
{
public:
    static constexpr int kReserve = 128;
    // The most bytes taken from a received message by the raw constructor.
    static constexpr int kMaxRawBytes = 2048;

    TransferBuffer();
    // Takes bytes from `bytes` onward until a byte with bit 7 set, 2048 bytes,
    // or the end of the `length` bytes available, whichever comes first; the
    // stopping byte is not taken.
    TransferBuffer(const std::uint8_t* bytes, int length);
    ~TransferBuffer();

    TransferBuffer(const TransferBuffer&) = default;
    TransferBuffer& operator=(const TransferBuffer&) = default;

    void append(std::uint8_t byte);
    void append(const std::uint8_t* bytes, int count);
    // Throws std::out_of_range beyond the end.
    std::uint8_t at(int index) const;
    int size() const { return int(mBytes.size()); }
    // Throws std::out_of_range at the end and leaves the read position as it was.
    std::uint8_t readByte();
    bool atEnd() const { return mReadPos >= size(); }
    int remaining() const { return size() - mReadPos; }
    void reset(int capacity);

    const std::uint8_t* data() const { return mBytes.data(); }
    int readPos() const { return mReadPos; }

    // For a received message: when it arrived, in the port service's time
    // (MIDIComms::arrivalOfMessage); 0 when that keeps none.
    std::uint64_t arrival() const { return mArrival; }
    void setArrival(std::uint64_t arrival) { mArrival = arrival; }

private:
    std::vector<std::uint8_t> mBytes;
    std::int32_t mReadPos = 0;
    std::uint64_t mArrival = 0;
};
