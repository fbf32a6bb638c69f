#pragma once

#include "emulator/DeviceEmulatorOptions.h"
#include "emulator/EmulatorStateDir.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// The Quavrint Sync as the utility meets it, with no transport: every message
// the utility sends goes in, the device's answers come out, in order. It
// answers the connect request, the boot-mode and version requests, sends its
// tempo-map image as pages on request (waiting for the utility's answer after
// each page), clears its tempo maps, and takes paged uploads of tempo maps (in
// normal mode) and firmware (in boot mode), checking each page's CRC. In boot
// mode it ignores everything about tempo maps, in normal mode firmware pages.
//
// Every member is safe to call from any thread; state is read as a copy.
class DeviceEmulator
{
public:
    typedef std::vector<std::uint8_t> Message;

    static constexpr int kPageSize = 1024;
    // A download page the utility refused (a packet of it, or the whole
    // page) is sent again, at most this often per request.
    static constexpr int kMaxDownloadRepeats = 3;

    explicit DeviceEmulator(const DeviceEmulatorOptions& options = DeviceEmulatorOptions());

    // One message from the utility; returns what the device sends back.
    std::vector<Message> receive(const std::uint8_t* bytes, int length);

    DeviceEmulatorOptions options() const;
    // How much later than it is made `message` reaches the utility: the
    // latency, and an answer to an uploaded page the page answer delay too.
    std::chrono::milliseconds delayOf(const Message& message) const;
    // Everything but the state directory and the first tempo map, which are
    // taken at construction. Faults that act once are armed again.
    void setOptions(const DeviceEmulatorOptions& options);

    QByteArray tempoMapImage() const;
    void setTempoMapImage(const QByteArray& image);
    // The data of the last completed firmware upload; empty before one.
    QByteArray firmwareImage() const;

    // What the device sends, unasked, before each answer to an uploaded
    // page: its first tempo-map page with the unsolicited-pages fault, else
    // nothing.
    std::vector<Message> unaskedPages() const;

    // Every message the utility sent while plugged in, in order.
    std::vector<Message> received() const;
    void clearReceived();

    // An unplugged device hears nothing and its ports are gone. Unplugged
    // for good once quitAfterSeconds have passed since construction or the
    // last setOptions.
    bool isPluggedIn() const;
    void setPluggedIn(bool pluggedIn);

    // Nine empty slots: what a device without tempo maps holds.
    static QByteArray blankTempoMap();
    // The foreign and malformed messages of the burst fault.
    static std::vector<Message> foreignBurst();
    // Damages one download page, its header first, then its packets: one
    // data byte altered in well-formed packets, the header's checksum
    // altered, the second packet sent twice, left out, or sent after the
    // last one.
    static void damagePage(std::vector<Message>& page, DeviceEmulatorOptions::PageFault fault);

private:
    struct Upload
    {
        bool inPage = false;
        std::uint8_t headerKind = 0;
        std::uint16_t page = 0;
        std::uint16_t lastPage = 0;
        std::uint32_t crc = 0;
        std::uint16_t nextPacket = 0;
        bool damaged = false;
        std::vector<std::uint8_t> bytes;
        std::map<std::uint16_t, std::vector<std::uint8_t>> pages;
    };
    struct Download
    {
        bool active = false;
        int page = 0;
        int repeats = 0;
        bool refused = false; // the utility refused a packet of this round
    };
    // Where the packets of a download page start when numbered across it.
    int firstPacketOf(int page) const;
    // The pages a download announces, and the bytes of one of them.
    int downloadPages() const;
    QByteArray downloadPageBytes(int page) const;
    std::vector<Message> downloadPage(int number, std::uint16_t first) const;
    std::vector<Message> unaskedPagesLocked() const;

    bool pluggedInLocked() const;
    void armOptions(const DeviceEmulatorOptions& options);
    void answerCommand(std::uint8_t code, const std::uint8_t* bytes, int length, std::vector<Message>& out);
    void answerAcknowledgement(std::uint8_t type, std::uint8_t code, std::vector<Message>& out);
    void startDownload(std::vector<Message>& out);
    void sendDownloadPage(std::vector<Message>& out);
    void uploadHeader(std::uint8_t kind, const std::uint8_t* bytes, int length);
    void uploadPacket(std::uint8_t kind, const std::uint8_t* bytes, int length, std::vector<Message>& out);
    void finishUploadPage(std::vector<Message>& out);
    void completeUpload(std::vector<Message>& out);

    mutable std::mutex mLock;
    DeviceEmulatorOptions mOptions;
    EmulatorStateDir mState;
    QByteArray mTempoMap;
    QByteArray mFirmware;
    std::vector<Message> mReceived;
    bool mPluggedIn = true;
    std::chrono::steady_clock::time_point mUnplugAt{};
    bool mSilent = false;
    bool mRefusedOnce = false;
    bool mMalformedSent = false;
    bool mDamageSent = false;
    Upload mUpload;
    Download mDownload;
};
