#include "midi/MIDICommsFactory.h"

#include "midi/MIDIComms.h"

namespace MIDICommsFactory {

namespace {
Maker& currentMaker()
{
    static Maker maker;
    return maker;
}

MIDIComms* createDefault()
{
    return new MIDIComms();
}
} // namespace

MIDIComms* create()
{
    const Maker& maker = currentMaker();
    return maker ? maker() : createDefault();
}

Maker setMaker(Maker maker)
{
    Maker previous = currentMaker();
    currentMaker() = std::move(maker);
    return previous;
}

} // namespace MIDICommsFactory
