#pragma once

#include "midi/MIDIComms.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A port service without a device: it lists the ports it is told to, opens
// them by name or number and records every message sent through it. What it
// records lives in a Bus shared by every service made from it, so that the
// window's poll can destroy and re-create the service.
class RecordingComms : public MIDIComms
{
public:
    typedef std::vector<std::uint8_t> Message;

    struct Bus
    {
        mutable std::mutex lock;
        QStringList inputs{QStringLiteral("Synth In"), QStringLiteral("QuavrintSYNC")};
        QStringList outputs{QStringLiteral("QuavrintSYNC"), QStringLiteral("Synth Out")};
        bool present = true;   // a port named "QuavrintSYNC" is listed
        bool canPoll = true;
        // False: no MIDI system runs, and a service made meanwhile lists
        // nothing, as a real one stays without the back end it did not find.
        bool midiSystem = true;
        std::vector<Message> sent;
        // Ports that keep time, as JACK's do: every message sent goes out at
        // `clock`, and wentOutBefore compares that with an arrival.
        bool keepsTime = false;
        std::uint64_t clock = 0;
        std::vector<std::uint64_t> wentOut;
        int created = 0;
        int destroyed = 0;

        std::vector<Message> messages() const;
        // Codes (byte 7) of every message sent, in order.
        QList<int> codes() const;
        void clear();
        void setPresent(bool isPresent);
        void setMidiSystem(bool running);
    };

    explicit RecordingComms(std::shared_ptr<Bus> bus);
    // For MIDICommsFactory::setMaker: every service made records on `bus`.
    static std::function<MIDIComms*(const MIDISink&)> maker(std::shared_ptr<Bus> bus);
    ~RecordingComms() override;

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
    bool isWithoutMidiSystem() override;
    std::uint64_t lastSentNumber() override;
    bool wentOutBefore(std::uint64_t number, std::uint64_t arrival) override;

    int inputPort() const { return mInput; }
    int outputPort() const { return mOutput; }

private:
    QStringList listed(bool input) const;

    std::shared_ptr<Bus> mBus;
    bool mMidiSystem = true; // as the bus said when this service was made
    int mInput = -1;
    int mOutput = -1;
};
