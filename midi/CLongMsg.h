#pragma once

#include <cstdint>
#include <vector>

// One System Exclusive message to send, F0 to F7. Holds its own copy of the
// bytes, so the caller's storage may be reused as soon as it is set.
class CLongMsg
{
public:
    // Throws std::bad_alloc when memory runs out.
    void setMsg(const std::uint8_t* bytes, std::uint32_t length);

    const std::uint8_t* msg() const { return mBytes.data(); }
    std::uint32_t length() const { return std::uint32_t(mBytes.size()); }

private:
    std::vector<std::uint8_t> mBytes;
};
