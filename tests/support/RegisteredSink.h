#pragma once

#include "midi/MIDISink.h"

// A sink that hands each message to the transfer managers registered at that
// moment (none: nothing): suites make their decoders around services that
// outlive them, as the fixtures' services do.
namespace RegisteredSink {

MIDISink make();

} // namespace RegisteredSink
