#include "midi/MIDICommsFactory.h"

#include "midi/RtMidiComms.h"

namespace MIDICommsFactory {

namespace {
Maker& currentMaker()
{
    static Maker maker;
    return maker;
}

MIDIComms* createDefault(const MIDISink& sink)
{
    return new RtMidiComms(sink);
}
} // namespace

MIDIComms* create(const MIDISink& sink)
{
    const Maker& maker = currentMaker();
    return MIDIComms::construct([&] { return maker ? maker(sink) : createDefault(sink); });
}

Maker setMaker(Maker maker)
{
    // Copied out before the overwrite, so a caller can put it back later.
    Maker previous = currentMaker();
    currentMaker() = std::move(maker);
    return previous;
}

} // namespace MIDICommsFactory
