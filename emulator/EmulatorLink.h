#pragma once

#include "midi/MessagePump.h"
#include "midi/DeliveryGate.h"
#include "midi/MIDICommsFactory.h"
#include "midi/MIDIComms.h"

#include <QString>

#include <atomic>
#include <mutex>

class DeviceEmulator;

// A port service wired straight to an emulated device that lives outside it,
// so the device keeps its state while the connection poll re-creates the
// service. The lists hold a port that leads nowhere, "Midi Through Port-0",
// and, while the device is plugged in, its two ports "QuavrintSYNC".
// Messages sent to the device are answered at once; the answers arrive, after
// the device's latency, on a thread of the link's own through the same receive
// path and log lines as the platform's input thread. Answers longer than the
// longest message the RtMidi service takes arrive broken, as they would there.
class EmulatorLink : public MIDIComms
{
public:
    static inline const QString kThroughPort = QStringLiteral("Midi Through Port-0");

    explicit EmulatorLink(DeviceEmulator& device, MIDISink sink = MIDISink());
    ~EmulatorLink() override;

    // For MIDICommsFactory::setMaker: each service made is a link to `device`.
    static MIDICommsFactory::Maker maker(DeviceEmulator& device);

    void openInput(int port) override;
    void openOutput(int port) override;
    void closeInput() override;
    void closeOutput() override;
    void sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool rethrow) override;
    bool isInputOpen() override;
    bool isOutputOpen() override;
    void inputPortNames(QVector<QString>& names) override;
    void outputPortNames(QVector<QString>& names) override;
    void openPortsByName(QString inputName, QString outputName) override;
    bool isDevicePresent() override;
    bool canPollDevice() override;

    // The receive path, on the link's thread.
    void onSysExReceived(const std::uint8_t* bytes, std::uint32_t count);

    // Waits until every answer sent so far has been delivered (tests).
    bool waitForDeliveries(int timeoutMs);

private:
    enum Port { Closed, Through, Device };

    QVector<QString> portNames() const;
    Port portAt(int number) const;
    void deliver(const MessagePump::Message& message);

    DeviceEmulator& mDevice;
    std::atomic<Port> mInput{Closed};
    std::atomic<Port> mOutput{Closed};
    std::mutex mSendLock;
    DeliveryGate mGate; // held while an answer is handed to the receive path
    MessagePump mPump; // last: its thread goes first
};
