#pragma once

#include "midi/MIDIBackend.h"
#include "midi/PortBackEnd.h"
#include "midi/backends/jack/JackMidiClient.h"

#include <memory>
#include <vector>

// A device's direction on JACK, through a port of a JackMidiClient of ours
// rather than RtMidi, whose JACK back end would run our receive callback
// inside the server's cycle. The client is the device's own or the process's
// shared one of its name (JackClientRegistry); the ports it lists are the
// server's, without this client's own. Messages carry the client's cycle.
class JackPort : public PortBackEnd
{
public:
    // Null when no server answers (or, without libjack, always).
    static std::unique_ptr<PortBackEnd> start(const MIDIBackend::Opening& opening);
    ~JackPort() override;

    RtMidi::Api api() const override { return RtMidi::UNIX_JACK; }
    unsigned int portCount() override;
    std::string portName(unsigned int port) override;
    void open(unsigned int port, const std::string& ownName) override;
    void openVirtual(const std::string& ownName) override;
    void close() override;
    std::uint64_t send(const std::uint8_t* bytes, std::size_t length) override;
    bool wentOutBefore(std::uint64_t number, std::uint64_t cycle) const override;
    bool answerInCycle(CycleAnswerer* answerer, PortBackEnd* output) override;
    bool openedAfter(unsigned int port) override;
    bool isAlive() const override;
    std::string goneReason() const override;
    std::string clientName() const override;

private:
    JackPort(std::shared_ptr<JackMidiClient> client, Direction direction, Receive receive);
    // What this direction connects to: sources for an input, destinations
    // for an output.
    std::vector<std::string> peers() const;
    void openTo(const std::string& ownName, const std::string& peer);

    const Direction mDirection;
    const Receive mReceive;
    std::shared_ptr<JackMidiClient> mClient;
    std::unique_ptr<JackMidiClient::Input> mInput;
    std::unique_ptr<JackMidiClient::Output> mOutput;
};
