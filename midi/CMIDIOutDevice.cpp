#include "midi/CMIDIOutDevice.h"

#include "midi/CLongMsg.h"
#include "midi/MIDIBackend.h"

CMIDIOutDevice::CMIDIOutDevice(const std::string& clientName, MIDIBackend::JackClient when)
    : mPort(clientName, "output", when)
{
}

void CMIDIOutDevice::open(unsigned int port, const std::string& ownPortName)
{
    mPort.open(port, ownPortName);
}

void CMIDIOutDevice::sendMsg(const CLongMsg& message)
{
    mPort.whileOpen([&](RtMidiOut& midi) {
        if (api() == RtMidi::UNIX_JACK)
            MIDIBackend::waitForJackGraph();
        if (message.length() == 0)
            throw MIDIDeviceError("empty System Exclusive message");
        midi.sendMessage(message.msg(), message.length());
    });
}
