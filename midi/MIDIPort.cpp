#include "midi/MIDIPort.h"

#include "midi/MIDIDeviceError.h"

MIDIPort::MIDIPort(const std::string& clientName, PortBackEnd::Direction direction, MIDIBackend::JackClient when,
                   PortBackEnd::Receive receive)
    : mDirection(direction)
    , mBackEnd(MIDIBackend::start({clientName, direction, when, std::move(receive)}))
{
}

MIDIPort::~MIDIPort()
{
    close();
}

unsigned int MIDIPort::portCount()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBackEnd ? mBackEnd->portCount() : 0;
}

std::string MIDIPort::portName(unsigned int port)
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBackEnd ? mBackEnd->portName(port) : std::string();
}

bool MIDIPort::openedAfter(unsigned int port)
{
    std::lock_guard<std::mutex> guard(mLock);
    return mBackEnd && mBackEnd->openedAfter(port);
}

void MIDIPort::open(unsigned int port, const std::string& ownPortName)
{
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
    PortBackEnd& backEnd = requireBackEnd();
    // Some back ends would open a port connected to nothing for a number
    // beyond the list.
    if (port >= backEnd.portCount())
        failLocked(std::string("MIDI ") + (mDirection == PortBackEnd::Direction::Input ? "input" : "output")
                   + " port " + std::to_string(port) + " does not exist");
    backEnd.open(port, ownPortName);
    mOpen = true;
}

void MIDIPort::openVirtual(const std::string& portName)
{
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
    requireBackEnd().openVirtual(portName);
    mOpen = true;
}

void MIDIPort::close()
{
    std::lock_guard<std::mutex> guard(mLock);
    closeLocked();
}

std::uint64_t MIDIPort::send(const std::uint8_t* bytes, std::size_t length)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mOpen)
        return 0;
    if (length == 0)
        throw MIDIDeviceError("empty System Exclusive message");
    if (mDirection != PortBackEnd::Direction::Output)
        return 0;
    return mBackEnd->send(bytes, length);
}

bool MIDIPort::answerInCycle(CycleAnswerer* answerer, MIDIPort& output)
{
    std::scoped_lock guard(mLock, output.mLock);
    if (!mBackEnd || !output.mBackEnd || mDirection != PortBackEnd::Direction::Input
        || output.mDirection != PortBackEnd::Direction::Output)
        return false;
    if (answerer && (!mOpen || !output.mOpen))
        return false;
    return mBackEnd->answerInCycle(answerer, output.mBackEnd.get());
}

void MIDIPort::closeLocked()
{
    if (mOpen.exchange(false))
        mBackEnd->close();
}

PortBackEnd& MIDIPort::requireBackEnd()
{
    if (!mBackEnd)
        throw MIDIDeviceError("no MIDI back end is available");
    return *mBackEnd;
}

void MIDIPort::failLocked(const std::string& text)
{
    closeLocked();
    throw MIDIDeviceError(text);
}
