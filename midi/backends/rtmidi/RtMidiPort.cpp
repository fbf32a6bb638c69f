#include "midi/backends/rtmidi/RtMidiPort.h"

#include "midi/MIDIDiagnostics.h"
#include "midi/MIDIDeviceError.h"
#include "midi/NoThreadCancel.h"

#include <iostream>
#include <mutex>
#include <sstream>

namespace {

// RtMidi prints to std::cerr until an error callback is set, which can only
// happen after construction; while a device is being made, what it prints is
// caught here and logged instead.
class CerrCapture
{
public:
    CerrCapture()
        : mGuard(lock())
        , mPrevious(std::cerr.rdbuf(mText.rdbuf()))
    {
    }
    ~CerrCapture()
    {
        std::cerr.rdbuf(mPrevious);
        std::string line;
        while (std::getline(mText, line))
            MIDIDiagnostics::report(line);
    }
    // Whether the library printed anything so far.
    bool complained() const { return !MIDIDiagnostics::trimmed(mText.str()).empty(); }

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> mGuard;
    std::stringstream mText;
    std::streambuf* mPrevious;
};

// An RtMidi object on `api`; null when it did not start cleanly.
template <typename Midi>
std::unique_ptr<Midi> make(RtMidi::Api api, const std::string& clientName)
{
    MIDIDiagnostics::routeLibraryOutput();
    CerrCapture capture;
    try {
        auto midi = std::make_unique<Midi>(api, clientName);
        if (!capture.complained())
            return midi;
    } catch (const RtMidiError&) {
        // printed, and so logged, by RtMidi itself
    } catch (const std::exception& e) {
        MIDIDiagnostics::report(e.what());
    }
    return nullptr;
}

} // namespace

std::unique_ptr<PortBackEnd> RtMidiPort::start(RtMidi::Api api, const MIDIBackend::Opening& opening)
{
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    if (opening.direction == Direction::Input)
        in = make<RtMidiIn>(api, opening.clientName);
    else
        out = make<RtMidiOut>(api, opening.clientName);
    if (!in && !out)
        return nullptr;
    return std::unique_ptr<PortBackEnd>(new RtMidiPort(api, opening.receive, std::move(in), std::move(out)));
}

RtMidiPort::RtMidiPort(RtMidi::Api api, Receive receive, std::unique_ptr<RtMidiIn> in, std::unique_ptr<RtMidiOut> out)
    : mApi(api)
    , mReceive(std::move(receive))
    , mIn(std::move(in))
    , mOut(std::move(out))
    , mMidi(mIn ? static_cast<RtMidi*>(mIn.get()) : mOut.get())
{
    mMidi->setErrorCallback(&MIDIErrorTrap::callback, &mTrap);
    if (mIn) {
        // RtMidi drops System Exclusive input unless told otherwise (and a
        // bare ignoreTypes() drops everything); timing and active sensing
        // stay ignored.
        mIn->ignoreTypes(false, true, true);
        mIn->setCallback(&RtMidiPort::onMessage, this);
    }
}

RtMidiPort::~RtMidiPort() = default;

unsigned int RtMidiPort::portCount()
{
    unsigned int count = 0;
    try {
        mTrap.run([&] { count = mMidi->getPortCount(); });
    } catch (const MIDIDeviceError&) {
        count = 0;
    }
    return count;
}

std::string RtMidiPort::portName(unsigned int port)
{
    std::string name;
    try {
        mTrap.run([&] { name = mMidi->getPortName(port); });
    } catch (const MIDIDeviceError&) {
        name.clear();
    }
    return name;
}

template <typename Step>
void RtMidiPort::runOrClose(Step&& step)
{
    try {
        mTrap.run(step);
    } catch (const MIDIDeviceError&) {
        mMidi->closePort();
        throw;
    }
}

void RtMidiPort::open(unsigned int port, const std::string& ownName)
{
    runOrClose([&] { mMidi->openPort(port, ownName); });
    if (!mMidi->isPortOpen())
        throw MIDIDeviceError(std::string("MIDI ") + (mIn ? "input" : "output")
                              + " port " + std::to_string(port) + " could not be opened");
}

void RtMidiPort::openVirtual(const std::string& ownName)
{
    // RtMidi does not count virtual ports as open; the owner does.
    runOrClose([&] { mMidi->openVirtualPort(ownName); });
}

void RtMidiPort::close()
{
    mMidi->closePort();
}

std::uint64_t RtMidiPort::send(const std::uint8_t* bytes, std::size_t length)
{
    if (mOut)
        mTrap.run([&] { mOut->sendMessage(bytes, length); });
    return 0;
}

void RtMidiPort::onMessage(double, std::vector<unsigned char>* message, void* self)
{
    // libjack's and ALSA's threads must not be cancelled inside our code.
    const NoThreadCancel noCancel;
    auto* port = static_cast<RtMidiPort*>(self);
    if (message && !message->empty() && port->mReceive)
        port->mReceive(message->data(), message->size(), 0);
}
