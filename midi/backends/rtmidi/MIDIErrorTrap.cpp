#include "midi/backends/rtmidi/MIDIErrorTrap.h"

#include "midi/MIDIDiagnostics.h"

void MIDIErrorTrap::callback(RtMidiError::Type type, const std::string& text, void* trap)
{
    auto* self = static_cast<MIDIErrorTrap*>(trap);
    if (type != RtMidiError::DEBUG_WARNING && self->mCaller.load() == std::this_thread::get_id())
        self->mError = text;
    else
        MIDIDiagnostics::report(text);
}
