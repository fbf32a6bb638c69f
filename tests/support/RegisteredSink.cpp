#include "support/RegisteredSink.h"

#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

namespace RegisteredSink {

MIDISink make()
{
    MIDISink sink;
    sink.received = [](const std::uint8_t* bytes, std::uint32_t length) {
        if (TransferInManager* decoder = TransferInManager::instance())
            decoder->decodeMessage(bytes, int(length));
    };
    sink.sendFailed = [](const QString& reason, bool midiSystemGone) {
        if (TransferOutManager* transfer = TransferOutManager::instance())
            transfer->sendFailed(reason, midiSystemGone);
    };
    return sink;
}

} // namespace RegisteredSink
