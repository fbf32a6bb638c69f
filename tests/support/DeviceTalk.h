#pragma once

#include "support/DeviceMessages.h"
#include "support/RecordingComms.h"

#include <memory>

class FileManager;
class TransferInManager;
class TransferOutManager;

// The device talk without the window: a recording port service with both
// device ports open, the upload source and the two transfer managers, wired
// as the window wires them. Made in a test's init, deleted in its cleanup.
class DeviceTalk
{
public:
    DeviceTalk();
    ~DeviceTalk();

    DeviceTalk(const DeviceTalk&) = delete;
    DeviceTalk& operator=(const DeviceTalk&) = delete;

    // What the device sends, decoded as on the MIDI input thread.
    void deviceSends(const DeviceMessages::Message& message);
    // The same, arriving at `arrival` of ports that keep time (the bus's
    // keepsTime), as a JACK input hands it over.
    void deviceSendsAt(const DeviceMessages::Message& message, std::uint64_t arrival);
    // The connect request and the device's confirmation; then the record of
    // what was sent is cleared. False when the manager never got connected.
    bool connectDevice();

    std::shared_ptr<RecordingComms::Bus> bus;
    RecordingComms* comms;
    FileManager* files;
    TransferOutManager* out;
    TransferInManager* in;
};
