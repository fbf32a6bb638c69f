#include "midi/CMIDIOutDevice.h"

#include "midi/CLongMsg.h"
#include "midi/MIDIBackend.h"

CMIDIOutDevice::CMIDIOutDevice(const std::string& clientName)
    : mPort(MIDIBackend::createOutput(clientName), "output")
{
}

void CMIDIOutDevice::open(unsigned int port, const std::string& ownPortName)
{
    mPort.open(port, ownPortName);
}

void CMIDIOutDevice::sendMsg(const CLongMsg& message)
{
    mPort.whileOpen([&](RtMidiOut& midi) {
        if (message.length() == 0)
            throw MIDIDeviceError("empty System Exclusive message");
        midi.sendMessage(message.msg(), message.length());
    });
}
