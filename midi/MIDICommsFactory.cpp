/*
 * Holds one process-wide maker and runs it through MIDIComms::construct(); while the maker is
 * empty, create() builds an RtMidiComms.
 */
#include "midi/MIDICommsFactory.h"

#include "midi/RtMidiComms.h"

namespace MIDICommsFactory {

namespace {
Maker& currentMaker()
{
    static Maker maker;
    return maker;
}

MIDIComms* createDefault()
{
    return new RtMidiComms();
}
} // namespace

MIDIComms* create()
{
    const Maker& maker = currentMaker();
    return MIDIComms::construct(maker ? maker : Maker(&createDefault));
}

Maker setMaker(Maker maker)
{
    // Copied out before the overwrite, so a caller can put it back later.
    Maker previous = currentMaker();
    currentMaker() = std::move(maker);
    return previous;
}

} // namespace MIDICommsFactory
