#pragma once

#include "emulator/InCyclePageAnswer.h"
#include "midi/MessagePump.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

class DeviceEmulator;

// The emulated device on real MIDI: a virtual input and a virtual output
// port, both named "QuavrintSYNC", on clients of that name. What arrives goes
// to the device; its answers leave from a thread of their own, after the
// device's latency. On JACK an uploaded page the device is sure to take is
// answered in the cycle that brought it (InCyclePageAnswer), so that a page
// takes two cycles of the server rather than three.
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
    // Whether the device's options leave an intact page of an upload no
    // answer but the request for the next page, at once.
    bool answersPagesAtOnce() const;
    // At the answer that ends an upload: its time a page, to the log.
    void logUploadTime();


    DeviceEmulator& mDevice;
    bool mVerbose;
    CMIDIOutDevice mOut;
    CMIDIInDevice mIn;
    MessagePump mPump;
    // On the input's thread: the upload's last header, and whether pages are
    // answered in the cycle (until the device once answered otherwise).
    SysEx::PageHeader mHeader;
    std::uint8_t mHeaderKind = 0;
    bool mInCycle = false;
    InCyclePageAnswer mCycleAnswer;
    // What the device sends unasked before each answer in this upload, and
    // whether the cycle can send it too.
    std::vector<InCyclePageAnswer::Message> mUnasked;
    bool mUnaskedInCycle = true;
    // Since the upload's first page came, and how many pages had been
    // answered in the cycle then: its time a page is logged at its end.
    std::chrono::steady_clock::time_point mUploadStart{};
    std::uint64_t mAnsweredBefore = 0;
    // Of each page of the upload: how many copies came, and whether the
    // device took one.
    std::vector<int> mCopies;
    std::vector<bool> mTaken;
};
