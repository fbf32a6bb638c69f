#include "midi/SysExReceivePath.h"

#include "common/Log.h"
#include "midi/MIDISink.h"

namespace SysExReceivePath {

void handOver(const MIDISink& sink, const std::uint8_t* bytes, std::uint32_t count)
{
    QVN_LOG << " << receive " << count;
    QVN_LOG << Log::hexLine(bytes, int(count));
    if (count == 0 || !sink.received)
        return;
    sink.received(bytes, count);
}

void reportBroken()
{
    QVN_LOG << "SYSEX ERROR!!!";
}

} // namespace SysExReceivePath
