#pragma once

#include "emulator/DeviceEmulator.h"
#include "emulator/DeviceEmulatorOptions.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class EmulatorProcess;
class JackServer;

// The emulated device for an end-to-end test, over either transport: in this
// process through the in-process link (fast), or as quavrint-emulator on a
// JACK server of the test's own (the real transport). Either way the window's
// port service is made by MIDICommsFactory, as for real hardware.
class EmulatedDevice
{
public:
    enum class Transport { InProcess, Jack };

    explicit EmulatedDevice(Transport transport);
    ~EmulatedDevice();

    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    // Plugs the device in with `options`; false (see output()) when it did not start.
    bool start(const DeviceEmulatorOptions& options = DeviceEmulatorOptions());
    // Unplugs it: its ports go away. The state stays for plugIn().
    void unplug();
    // Plugs it in again, with the state it had.
    bool plugIn();

    Transport transport() const { return mTransport; }
    // Over an asynchronous JACK server, which may lose or repeat the MIDI of
    // a client whose cycle came late: the utility then asks again.
    bool overAsynchronousJack() const;
    QByteArray tempoMapImage() const;
    QByteArray firmwareImage() const;
    // Every message the utility sent it so far, in order.
    std::vector<DeviceEmulator::Message> received() const;
    QString output() const;

    // A data column "transport" with a row for each transport.
    static void addTransportRows();

    // The JACK server all JACK devices of this test program share, started by
    // the first device and by plugIn() when it was stopped; stop it in
    // cleanupTestCase.
    static void stopJack();

private:
    QStringList commandLine() const;
    bool startJack();

    Transport mTransport;
    DeviceEmulatorOptions mOptions;
    QTemporaryDir mDir;
    std::unique_ptr<DeviceEmulator> mEmulator;
    std::unique_ptr<EmulatorProcess> mProcess;
    // Processes that went away, kept so that their state directory lives on.
    std::vector<std::unique_ptr<EmulatorProcess>> mRetired;
    QString mError;
};

Q_DECLARE_METATYPE(EmulatedDevice::Transport)
