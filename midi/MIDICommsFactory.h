#pragma once

#include "midi/MIDISink.h"

#include <functional>

class MIDIComms;

// How the port service is made, with the sink its owner gives it. Tests and
// tools replace the maker (an in-process link to the emulated device, say);
// by default it is the platform binding.
namespace MIDICommsFactory {

typedef std::function<MIDIComms*(const MIDISink& sink)> Maker;

MIDIComms* create(const MIDISink& sink);
// Installs a maker; an empty one restores the default. Returns the previous one.
Maker setMaker(Maker maker);

} // namespace MIDICommsFactory
