/*
 * Logs incoming System Exclusive bytes and passes them by direct call to the registered decoder,
 * while a broken message goes no further than the log.
 */
#include "midi/SysExReceivePath.h"

#include "common/Log.h"
#include "transfer/TransferInManager.h"

namespace SysExReceivePath {

void handOver(const std::uint8_t* bytes, std::uint32_t count)
{
    QVN_LOG << " << receive " << count;
    QVN_LOG << Log::hexLine(bytes, int(count));
    if (count == 0)
        return;
    if (TransferInManager* decoder = TransferInManager::instance())
        decoder->decodeMessage(bytes, int(count));
}

void reportBroken()
{
    QVN_LOG << "SYSEX ERROR!!!";
}

} // namespace SysExReceivePath
