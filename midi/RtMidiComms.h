#pragma once

#include "midi/CLongMsg.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/CMIDIReceiver.h"
#include "midi/MIDIComms.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// The port service over the platform's MIDI: ALSA or JACK on Linux, CoreMIDI
// on macOS, the multimedia MIDI functions on Windows (see MIDIBackend for the
// choice and PortName for the names shown and matched).
//
// Threads: made, driven and destroyed on the GUI thread; sendSysEx is
// entered from the GUI thread, the transfer worker and the input thread, and
// sends one message at a time; the receive path runs on the back end's input
// thread.
class RtMidiComms : public MIDIComms, private CMIDIReceiver
{
public:
    // The longest System Exclusive message taken; a longer one is broken.
    static constexpr std::uint32_t kLongestSysEx = 256;
    // The name of its clients on ALSA and JACK.
    static constexpr const char* kClientName = "Quavrint Sync";

    explicit RtMidiComms(MIDISink sink = MIDISink());
    ~RtMidiComms() override;

    void openInput(int port) override;
    void openOutput(int port) override;
    void closeInput() override;
    void closeOutput() override;
    void sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool rethrow) override;
    bool isInputOpen() override;
    bool isOutputOpen() override;
    void inputPortNames(QVector<QString>& names) override;
    void outputPortNames(QVector<QString>& names) override;
    QString inputPortRawName(int port) override;
    QString outputPortRawName(int port) override;
    QVector<PortInfo> inputPorts() override;
    QVector<PortInfo> outputPorts() override;
    void openPortsByName(QString inputName, QString outputName) override;
    bool isDevicePresent() override;
    bool canPollDevice() override;
    bool isMidiSystemGone() override;
    bool isWithoutMidiSystem() override;
    std::uint64_t lastSentNumber() override;
    bool wentOutBefore(std::uint64_t number, std::uint64_t arrival) override;

    // The receive path, on the input thread: one System Exclusive message,
    // or one the input reported broken.
    void onSysExReceived(const std::uint8_t* bytes, std::uint32_t count);
    void onSysExError(const std::uint8_t* bytes, std::uint32_t count);

    // The back end in use; RtMidi::RTMIDI_DUMMY unless it started for both
    // directions.
    RtMidi::Api api() const
    {
        return mInDevice.api() == mOutDevice.api() ? mInDevice.api() : RtMidi::RTMIDI_DUMMY;
    }

private:
    void receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;
    void sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded) override;

    CMIDIOutDevice mOutDevice;
    CMIDIInDevice mInDevice;
    CLongMsg mSendMsg;
    std::atomic<std::uint64_t> mLastSent{0};
    bool mPollSupported;
    std::mutex mSendMsgLock; // mSendMsg
};
