#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/CycleAnswerer.h"

#ifdef QVN_HAVE_JACK
#include <jack/ringbuffer.h>
#include <jack/types.h>
#else
typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;
typedef struct _jack_ringbuffer jack_ringbuffer_t;
#endif

// A JACK client of ours, with its MIDI ports.
//
// JACK runs the process callback of every client in each cycle of the
// server, on a realtime thread, and the whole server waits for it (in its
// asynchronous mode the next cycle does). So the callback here only moves
// bytes between the ports' buffers and lock-free ring buffers: it takes no
// lock, waits for nothing, allocates nothing and logs nothing. Everything
// else runs on the caller's threads (opening, connecting, sending) or on a
// reader thread of each input port (handing what arrived on).
//
// The ports are kept in a fixed table that the callback reads through atomic
// pointers; a port leaves it before its ring and JACK port go, and is freed
// only once no cycle that may have seen it still runs.
//
// An input may be given an answerer (CycleAnswerer) that hears each message
// in the callback and answers on an output of the same client: the callback
// runs the inputs first, so such an answer leaves in the cycle that brought
// the message.
//
// The client is made active while it has ports, and idle (not woken by the
// server) while it has none, so that a client kept only to list the ports
// costs nothing in the server's cycles.
class JackMidiClient : public std::enable_shared_from_this<JackMidiClient>
{
public:
    // What a reader thread hands on: one whole message (a System Exclusive
    // message split over several events is put together first), with the
    // number of the process cycle that read it (its last piece).
    typedef std::function<void(const std::uint8_t* bytes, std::size_t length, std::uint64_t cycle)> Receive;

    class Port;
    class Input;
    class Output;

    // A client named `name` on the server that JACK_DEFAULT_SERVER names
    // (or the default one); null when no server answers (what libjack said
    // is logged). The devices take theirs from JackClientRegistry, which
    // also keeps the shared ones.
    static std::shared_ptr<JackMidiClient> open(const std::string& name);

    ~JackMidiClient();
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // Ports that send MIDI (what an input connects to) and ports that take
    // it (what an output connects to), in the server's order, without this
    // client's own. Empty once the server went away.
    std::vector<std::string> sources() const;
    std::vector<std::string> destinations() const;

    // False once the server has said it goes away; then why.
    bool isAlive() const { return mAlive.load(std::memory_order_acquire); }
    std::string goneReason() const;
    // The name the server gave this client ("NAME-01" when NAME was taken).
    std::string name() const;

    // A MIDI input port named `portName`, connected from `source` unless
    // that is empty (a port that others connect to). `receive` runs on the
    // port's reader thread. Throws MIDIDeviceError.
    std::unique_ptr<Input> openInput(const std::string& portName, const std::string& source, Receive receive);
    // A MIDI output port, connected to `destination` unless that is empty.
    std::unique_ptr<Output> openOutput(const std::string& portName, const std::string& destination);

    // Whether this client was opened after the client of port `portName`
    // (the server numbers its clients in the order they open); false when
    // that cannot be told.
    //
    // Why it matters: two clients that send to each other form a loop, and
    // the server runs the connection made first as a direct one (the
    // sender, as its cycle ends, wakes the receiver) and the other one a
    // cycle late. A client's way of waking another can be stale: libjack
    // drops the news that a client closed while this one was still opening,
    // and a client opened later in the same slot is then never woken, which
    // stops the whole server's cycle (every client's, for good). The client
    // opened later has a sure view of every client that was there before, so
    // the direct connection should start from it.
    bool openedAfter(const std::string& portName) const;

private:
    friend class Port;
    friend class Input;
    friend class Output;
    static constexpr int kMaxPorts = 8;

    explicit JackMidiClient(jack_client_t* client);
    static int process(std::uint32_t frames, void* self);
    static void shutdown(int status, const char* reason, void* self);
    std::vector<std::string> ports(bool sending) const;
    void attach(Port* port);
    void detach(Port* port);
    // Returns once no process cycle that began before the call still runs
    // (given a while when the server stopped cycling).
    void waitOutCycle() const;
    // An output goes: no input answers on it any more.
    void forgetAnswersOn(Output* output);

    jack_client_t* mClient;
    std::atomic<Port*> mPorts[kMaxPorts] = {};
    // Process cycles run so far; the time line of inputs and outputs.
    std::atomic<std::uint64_t> mCycles{0};
    // Set while a process cycle runs: a port detached is freed only after.
    std::atomic<bool> mInCycle{false};
    std::atomic<bool> mAlive{true};
    char mReason[256] = {};
    std::mutex mPortLock; // attaching, detaching, activation
    int mPortCount = 0;
    bool mActive = false;
};

// A port of the client; closed (unregistered) when destroyed.
class JackMidiClient::Port
{
public:
    virtual ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Connections the port has now.
    int connections() const;
    const std::string& fullName() const { return mFullName; }

protected:
    Port(std::shared_ptr<JackMidiClient> client, jack_port_t* port, std::size_t ringBytes, bool receives);
    // Leaves the client's table and waits out a cycle that may still use it.
    void detach();
    // In process cycle number `cycle` (counted from 1).
    virtual void cycle(std::uint32_t frames, std::uint64_t cycle) = 0;

    friend class JackMidiClient;
    std::shared_ptr<JackMidiClient> mClient;
    jack_port_t* mPort;
    jack_ringbuffer_t* mRing;
    std::string mFullName;
    const bool mReceives; // an input: run first in the cycle
    bool mDetached = false;
};

class JackMidiClient::Input : public Port
{
public:
    ~Input() override;

    // `answerer` hears every message of this input in the cycle that brought
    // it, before the reader does, and answers on `output` (of this client)
    // in the same cycle, until either goes; null stops it and returns once
    // no cycle uses the answerer given before.
    void answerInCycle(CycleAnswerer* answerer, Output* output);

private:
    friend class JackMidiClient;
    Input(std::shared_ptr<JackMidiClient> client, jack_port_t* port, Receive receive);
    void cycle(std::uint32_t frames, std::uint64_t cycle) override;
    void read();
    void wake();

    Receive mReceive;
    std::atomic<CycleAnswerer*> mAnswerer{nullptr};
    std::atomic<Output*> mAnswerOn{nullptr};
    std::atomic<std::uint64_t> mLost{0};
    std::uint64_t mLastPrint = 0; // the realtime thread's: the last cycle's events
    std::atomic<bool> mStopping{false};
    struct Wakeup;
    std::unique_ptr<Wakeup> mWakeup;
    std::thread mReader;
};

class JackMidiClient::Output : public Port
{
public:
    ~Output() override;
    // Queues the whole message for the next cycles; waits while the ring is
    // full. Returns the message's number on this port (counted from 1).
    // Throws MIDIDeviceError when it cannot be delivered: the server went
    // away, the port it was connected to went, or the server takes nothing
    // for a while.
    std::uint64_t send(const std::uint8_t* bytes, std::size_t length);

    // Whether message `number` had gone out in a cycle before `cycle` (of
    // an input of the same client). What arrived no later than the cycle
    // that carried a message out cannot be an answer to it.
    bool wentOutBefore(std::uint64_t number, std::uint64_t cycle) const;

    // The longest message one port buffer takes.
    static constexpr std::size_t kMaxMessage = 4096;

private:
    friend class JackMidiClient;
    friend class Input;
    // What an input's answerer answers through, in the cycle.
    class Replies : public CycleAnswerer::Reply
    {
    public:
        explicit Replies(Output& output)
            : mOutput(output)
        {
        }
        using CycleAnswerer::Reply::send;
        bool send(const std::uint8_t* bytes, const std::size_t* lengths, std::size_t count) override
        {
            return mOutput.reply(bytes, lengths, count);
        }

    private:
        Output& mOutput;
    };

    Output(std::shared_ptr<JackMidiClient> client, jack_port_t* port);
    void cycle(std::uint32_t frames, std::uint64_t cycle) override;
    void wentOut(std::uint64_t cycle);
    // On the realtime thread, by an input's answerer: the answer goes out in
    // this cycle after what was queued before it, or in the next ones while
    // the port buffer is full. False, and nothing of it taken, when the
    // answers waiting leave no room for all its messages.
    bool reply(const std::uint8_t* bytes, const std::size_t* lengths, std::size_t count);
    void sendReplies(void* buffer, std::uint32_t at);

    std::mutex mSendLock; // one writer of the ring at a time
    // An output is held back until it is first connected: JACK makes a new
    // connection take effect only from a later cycle, and what went out
    // before would be lost. Afterwards a port without connection drops.
    std::atomic<bool> mEverConnected{false};
    // Messages queued and messages gone out, and the cycle in which each of
    // the latest ones went (by number, modulo the table's size).
    static constexpr std::size_t kWentOut = 64;
    std::uint64_t mQueued = 0; // under mSendLock
    std::atomic<std::uint64_t> mGone{0};
    std::atomic<std::uint64_t> mWentOut[kWentOut] = {};
    // Answers given in the cycle and not yet out, each its length and then
    // its bytes; only the realtime thread touches them.
    // Room for a download page and an answer (the emulated device's
    // unasked pages, see InCyclePageAnswer).
    static constexpr std::size_t kReplyRoom = 4096;
    std::uint8_t mReplies[kReplyRoom] = {};
    std::size_t mRepliesUsed = 0;
};
