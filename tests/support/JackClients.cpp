#include "support/JackClients.h"

#include "midi/PortName.h"
#include "midi/RtMidiComms.h"
#include "support/RegisteredSink.h"

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace JackClients {

namespace {

std::unique_ptr<RtMidiComms> until(int timeoutMs, const std::function<bool(RtMidiComms&)>& ready)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Through the factory's hand-over, as the window makes it.
        std::unique_ptr<RtMidiComms> made(
            static_cast<RtMidiComms*>(MIDIComms::construct([] { return new RtMidiComms(RegisteredSink::make()); })));
        if (ready(*made))
            return made;
        made.reset();
        if (deadline.hasExpired())
            return nullptr;
        QThread::msleep(100);
    }
}

} // namespace

std::unique_ptr<RtMidiComms> service(int timeoutMs)
{
    return until(timeoutMs, [](RtMidiComms& made) { return made.api() != RtMidi::RTMIDI_DUMMY; });
}

std::unique_ptr<RtMidiComms> connectedService(int timeoutMs)
{
    return until(timeoutMs, [](RtMidiComms& made) {
        made.openPortsByName(PortName::kDevice, PortName::kDevice);
        return made.isInputOpen() && made.isOutputOpen();
    });
}

} // namespace JackClients
