#include "midi/CMIDIOutDevice.h"

#include "midi/CLongMsg.h"
#include "midi/MIDIBackend.h"

#include <thread>

CMIDIOutDevice::CMIDIOutDevice(const std::string& clientName, MIDIBackend::JackClient when)
    : mPort(clientName, "output", when)
{
}

void CMIDIOutDevice::open(unsigned int port, const std::string& ownPortName)
{
    mPort.open(port, ownPortName);
    if (api() == RtMidi::UNIX_JACK)
        mPort.whileOpen([this](RtMidiOut&) { mSettled = std::chrono::steady_clock::now() + kJackSettle; });
}

void CMIDIOutDevice::sendMsg(const CLongMsg& message)
{
    mPort.whileOpen([&](RtMidiOut& midi) {
        std::this_thread::sleep_until(mSettled);
        if (message.length() == 0)
            throw MIDIDeviceError("empty System Exclusive message");
        midi.sendMessage(message.msg(), message.length());
    });
}
