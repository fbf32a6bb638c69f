#pragma once

#include "midi/MessagePump.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"

#include <QString>

#include <cstdint>

class DeviceEmulator;

// The emulated device on real MIDI: a virtual input and a virtual output
// port, both named "QuavrintSYNC", on clients of that name. What arrives goes
// to the device; its answers leave from a thread of their own, after the
// device's latency.
class EmulatorPorts : private CMIDIReceiver
{
public:
    // The longest message taken; a longer one is broken.
    static constexpr std::uint32_t kLongestSysEx = 1024;

    EmulatorPorts(DeviceEmulator& device, bool verbose);
    ~EmulatorPorts() override;

    // Throws MIDIDeviceError when the ports cannot be made.
    void open();
    RtMidi::Api api() const { return mIn.api(); }
    // False once the MIDI system went away (a JACK server that stopped).
    bool isAlive() const { return mIn.isAlive() && mOut.isAlive(); }
    std::string goneReason() const { return mIn.isAlive() ? mOut.goneReason() : mIn.goneReason(); }
    // The name the utility finds the device under: "QuavrintSYNC", or the
    // server's "QuavrintSYNC-01" for a second emulated device on one JACK
    // server.
    QString clientName() const;

private:
    void receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;
    void sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;
    void send(const MessagePump::Message& message);

    DeviceEmulator& mDevice;
    bool mVerbose;
    CMIDIOutDevice mOut;
    CMIDIInDevice mIn;
    MessagePump mPump;
};
