#include "midi/MIDIBackend.h"

#include "common/Log.h"
#include "midi/backends/jack/JackPort.h"
#include "midi/backends/rtmidi/RtMidiPort.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

namespace MIDIBackend {

namespace {

std::vector<RtMidi::Api> candidates()
{
    const QByteArray wanted = qgetenv("QVN_MIDI_API").trimmed().toLower();
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<RtMidi::Api> apis;
    for (RtMidi::Api api : compiled) {
        if (api == RtMidi::RTMIDI_DUMMY)
            continue;
        // An exact match on RtMidi's short name: " JACK " was trimmed and lowered to "jack" above
        // and keeps only that back end.
        if (!wanted.isEmpty() && RtMidi::getApiName(api) != wanted.toStdString())
            continue;
        apis.push_back(api);
    }
    // An unknown name leaves the list empty rather than falling back to the others, so start()
    // then finds nothing.
    if (apis.empty() && !wanted.isEmpty()) {
        static std::once_flag once;
        std::call_once(once, [&] {
            QVN_LOG << "MIDI: QVN_MIDI_API names no back end of this build:" << QString::fromLatin1(wanted);
        });
    }
    return apis;
}

// Where each MIDI system gets its back end: a new one is a line here.
std::unique_ptr<PortBackEnd> startOn(RtMidi::Api api, const Opening& opening)
{
    switch (api) {
#ifdef QVN_HAVE_JACK
    case RtMidi::UNIX_JACK:
        return JackPort::start(opening);
#endif
    default:
        return RtMidiPort::start(api, opening);
    }
}

} // namespace

std::unique_ptr<PortBackEnd> start(const Opening& opening)
{
    for (RtMidi::Api api : candidates())
        if (std::unique_ptr<PortBackEnd> started = startOn(api, opening))
            return started;
    return nullptr;
}

std::string apiName(RtMidi::Api api)
{
    return api == RtMidi::RTMIDI_DUMMY ? std::string("none") : RtMidi::getApiName(api);
}

} // namespace MIDIBackend
