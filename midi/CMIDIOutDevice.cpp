#include "midi/CMIDIOutDevice.h"

#include "midi/CLongMsg.h"

CMIDIOutDevice::CMIDIOutDevice(const std::string& clientName, MIDIBackend::JackClient when)
    : mPort(clientName, PortBackEnd::Direction::Output, when)
{
}

void CMIDIOutDevice::open(unsigned int port, const std::string& ownPortName)
{
    mPort.open(port, ownPortName);
}

std::uint64_t CMIDIOutDevice::sendMsg(const CLongMsg& message)
{
    // On JACK, a full ring can block the caller for about a second, then throws.
    return mPort.send(message.msg(), message.length());
}
