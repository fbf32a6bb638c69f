#include "transfer/TransferSink.h"

#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

namespace TransferSink {

MIDISink to(TransferInManager& in, TransferOutManager& out)
{
    MIDISink sink;
    sink.received = [&in](const std::uint8_t* bytes, std::uint32_t length) { in.decodeMessage(bytes, int(length)); };
    sink.sendFailed = [&out](const QString& reason, bool midiSystemGone) { out.sendFailed(reason, midiSystemGone); };
    return sink;
}

} // namespace TransferSink
