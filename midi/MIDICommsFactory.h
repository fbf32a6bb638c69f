#pragma once

#include <functional>

class MIDIComms;

// How the main window makes its port service. Tests and tools replace the
// maker (an in-process link to the emulated device, say); by default it is
// the platform binding.
namespace MIDICommsFactory {

typedef std::function<MIDIComms*()> Maker;

MIDIComms* create();
// Installs a maker; an empty one restores the default. Returns the previous one.
Maker setMaker(Maker maker);

} // namespace MIDICommsFactory
