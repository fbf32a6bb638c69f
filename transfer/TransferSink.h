#pragma once

#include "midi/MIDISink.h"

class TransferInManager;
class TransferOutManager;

// The port service's sink for a device's transfer managers: what arrives goes
// to the decoder, a message that could not be sent ends the transfer that
// waits for its answer. Both managers must outlive the service.
namespace TransferSink {

MIDISink to(TransferInManager& in, TransferOutManager& out);

} // namespace TransferSink
