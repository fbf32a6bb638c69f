#include "midi/backends/jack/JackPort.h"

#ifdef QVN_HAVE_JACK

#include "midi/MIDIDeviceError.h"
#include "midi/backends/jack/JackClientRegistry.h"

std::unique_ptr<PortBackEnd> JackPort::start(const MIDIBackend::Opening& opening)
{
    std::shared_ptr<JackMidiClient> client = opening.when == MIDIBackend::JackClient::Shared
                                                 ? JackClientRegistry::shared(opening.clientName)
                                                 : JackClientRegistry::own(opening.clientName);
    if (!client)
        return nullptr;
    return std::unique_ptr<PortBackEnd>(new JackPort(std::move(client), opening.direction, opening.receive));
}

JackPort::JackPort(std::shared_ptr<JackMidiClient> client, Direction direction, Receive receive)
    : mDirection(direction)
    , mReceive(std::move(receive))
    , mClient(std::move(client))
{
}

JackPort::~JackPort()
{
    close();
}

std::vector<std::string> JackPort::peers() const
{
    return mDirection == Direction::Input ? mClient->sources() : mClient->destinations();
}

unsigned int JackPort::portCount()
{
    return unsigned(peers().size());
}

std::string JackPort::portName(unsigned int port)
{
    const std::vector<std::string> names = peers();
    return port < names.size() ? names[port] : std::string();
}

void JackPort::open(unsigned int port, const std::string& ownName)
{
    // The list may have changed since the owner looked: the name is the port.
    const std::vector<std::string> names = peers();
    if (port >= names.size())
        throw MIDIDeviceError("JACK port " + std::to_string(port) + " went away");
    openTo(ownName, names[port]);
}

void JackPort::openVirtual(const std::string& ownName)
{
    openTo(ownName, std::string());
}

void JackPort::openTo(const std::string& ownName, const std::string& peer)
{
    if (mDirection == Direction::Input)
        mInput = mClient->openInput(ownName, peer, mReceive);
    else
        mOutput = mClient->openOutput(ownName, peer);
}

void JackPort::close()
{
    mInput.reset();
    mOutput.reset();
}

std::uint64_t JackPort::send(const std::uint8_t* bytes, std::size_t length)
{
    return mOutput ? mOutput->send(bytes, length) : 0;
}

bool JackPort::wentOutBefore(std::uint64_t number, std::uint64_t cycle) const
{
    if (const JackMidiClient::Output* output = mOutput.get())
        return output->wentOutBefore(number, cycle);
    return true;
}

bool JackPort::answerInCycle(CycleAnswerer* answerer, PortBackEnd* output)
{
    if (!mInput)
        return false;
    if (!answerer) {
        mInput->answerInCycle(nullptr, nullptr);
        return true;
    }
    // Only an output of this very client is written in the same cycle.
    auto* on = dynamic_cast<JackPort*>(output);
    if (!on || !on->mOutput || on->mClient != mClient)
        return false;
    mInput->answerInCycle(answerer, on->mOutput.get());
    return true;
}

bool JackPort::openedAfter(unsigned int port)
{
    return mClient->openedAfter(portName(port));
}

bool JackPort::isAlive() const
{
    return mClient->isAlive();
}

std::string JackPort::goneReason() const
{
    return mClient->goneReason();
}

std::string JackPort::clientName() const
{
    return mClient->name();
}

#else // no JACK: the devices use RtMidi's back ends only

std::unique_ptr<PortBackEnd> JackPort::start(const MIDIBackend::Opening&)
{
    return nullptr;
}

JackPort::~JackPort() = default;
unsigned int JackPort::portCount() { return 0; }
std::string JackPort::portName(unsigned int) { return std::string(); }
void JackPort::open(unsigned int, const std::string&) {}
void JackPort::openVirtual(const std::string&) {}
void JackPort::close() {}
std::uint64_t JackPort::send(const std::uint8_t*, std::size_t) { return 0; }
bool JackPort::wentOutBefore(std::uint64_t, std::uint64_t) const { return true; }
bool JackPort::answerInCycle(CycleAnswerer*, PortBackEnd*) { return false; }
bool JackPort::openedAfter(unsigned int) { return false; }
bool JackPort::isAlive() const { return true; }
std::string JackPort::goneReason() const { return std::string(); }
std::string JackPort::clientName() const { return std::string(); }

#endif // QVN_HAVE_JACK
