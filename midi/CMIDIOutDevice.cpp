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
    mPort.send(message.msg(), message.length());
}
