#pragma once

#include "common/Singleton.h"
#include "midi/MIDISink.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <mutex>

// The MIDI port service: lists ports by name, keeps at most one input and one
// output open, sends System Exclusive messages and hands received ones to the
// sink its owner gave it. Every operation does nothing (or answers a fixed
// value) unless a binding overrides it. Constructing a service registers it
// as the one instance; destroying it clears the registration.
class MIDIComms : public Singleton<MIDIComms>
{
public:
    explicit MIDIComms(MIDISink sink = MIDISink());
    ~MIDIComms() override;

    virtual void openInput(int port);
    virtual void openOutput(int port);
    virtual void closeInput();
    virtual void closeOutput();
    virtual void sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool rethrow);
    virtual bool isInputOpen();
    virtual bool isOutputOpen();
    virtual void inputPortNames(QVector<QString>& names);
    virtual void outputPortNames(QVector<QString>& names);
    // The back end's own name of port `port` of the list above, before it
    // is shortened for the menus: what tells two devices of one name apart
    // ("QuavrintSYNC:…" and "QuavrintSYNC-01:…" on JACK). Empty beyond the
    // list; the name listed where the back end gives no other.
    virtual QString inputPortRawName(int port);
    virtual QString outputPortRawName(int port);
    // Each port of the lists above: its name as listed, the back end's own
    // name, and whether it is one of the device's ports (PortName's rule;
    // where the service knows no back end, a port listed as the device's
    // name is). Two devices attached show as two such ports each way.
    struct PortInfo
    {
        QString shown;
        QString raw;
        bool device = false;
    };
    virtual QVector<PortInfo> inputPorts();
    virtual QVector<PortInfo> outputPorts();
    virtual void openPortsByName(QString inputName, QString outputName);
    virtual bool isDevicePresent();
    virtual bool canPollDevice();
    // Beyond the operations above: whether the MIDI system under the ports
    // went away (a JACK server that stopped), so that a transfer can say so.
    virtual bool isMidiSystemGone();
    // Also beyond them: whether there was no MIDI system to start on (no
    // ALSA sequencer, no JACK server), so that the user can be told what is
    // missing rather than that the device's ports are.
    virtual bool isWithoutMidiSystem();
    // Also beyond them, for a service whose ports keep time (JACK's cycles):
    // the number of the last message sent (0 where none is kept), and
    // whether message `number` had gone out of the output before a message
    // that arrived at `arrival` (arrivalOfMessage). A JACK server that falls
    // behind can hand the same answer over twice; one that came before the
    // page it would answer had even gone out is such a repeat.
    virtual std::uint64_t lastSentNumber();
    virtual bool wentOutBefore(std::uint64_t number, std::uint64_t arrival);
    // On the thread that decodes received messages, during a delivery: when
    // the message arrived, in the ports' time; 0 where they keep none.
    static std::uint64_t arrivalOfMessage();

    // Sends through the registered service, if there is one. The look-up and
    // the send happen under the hand-over lock that withdrawing a service also
    // takes, so a send racing with the destruction of the service sends nothing
    // and never reaches a destroyed object. Safe from any thread. Returns
    // what lastSentNumber() says after the send (0 when nothing was sent).
    static std::uint64_t sendToDevice(const std::uint8_t* bytes, std::uint32_t length);

    // Runs `make` under the hand-over lock. Constructing a service registers
    // it before the binding's own members exist; made this way, no sender
    // meets it until its construction has finished. MIDICommsFactory::create
    // makes every service through here.
    static MIDIComms* construct(const std::function<MIDIComms*()>& make);

protected:
    // Where received messages and send failures go (see MIDISink).
    const MIDISink& sink() const { return mSink; }

    // Makes this service unreachable for senders: after it returns no send is
    // running on this object and none can start. Bindings call it first in
    // their destructor, before closing any port (closing may wait for a
    // receive callback that is itself waiting to send).
    void withdraw();

    // The lock every send holds for the copy and the hand-over to the port.
    static std::mutex& sendLock();

private:
    const MIDISink mSink;
};
