/*
 * Copies the message in; a null pointer makes it empty.
 */
#include "midi/CLongMsg.h"

void CLongMsg::setMsg(const std::uint8_t* bytes, std::uint32_t length)
{
    if (!bytes)
        length = 0;
    mBytes.assign(bytes, bytes + length);
}
