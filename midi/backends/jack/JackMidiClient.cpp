#include "midi/backends/jack/JackMidiClient.h"

#ifdef QVN_HAVE_JACK

#include "midi/MIDIDeviceError.h"
#include "midi/MIDIDiagnostics.h"
#include "midi/backends/jack/JackClientRegistry.h"
#include "midi/NoThreadCancel.h"

#include <QByteArray>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <semaphore.h>
#include <time.h>
#else
#include <condition_variable>
#endif

namespace {

// Input: what several cycles bring while the reader is held up (a busy
// machine) fits; output: what a firmware page is, many times over.
constexpr std::size_t kInputRing = 1 << 20;
constexpr std::size_t kOutputRing = 1 << 16;
// How long a send waits for room before it gives up: far more than a cycle,
// far less than a page's time-out.
constexpr std::chrono::milliseconds kSendWait(1000);

typedef std::uint32_t Length;

// libjack sets up and tears down its process-wide state in the first open
// and the last close of a client, and does not guard that against a close
// and an open at once on two threads: every open and close takes this.
std::mutex& openCloseLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

jack_client_t* openClient(const std::string& name)
{
    MIDIDiagnostics::routeLibraryOutput();
    std::lock_guard<std::mutex> guard(openCloseLock());
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    jack_status_t status;
    if (server.isEmpty())
        return jack_client_open(name.c_str(), JackNoStartServer, &status);
    return jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                            server.constData());
}

} // namespace

// ---------------------------------------------------------------- client

std::shared_ptr<JackMidiClient> JackMidiClient::open(const std::string& name)
{
    jack_client_t* client = openClient(name);
    if (!client)
        return nullptr;
    std::shared_ptr<JackMidiClient> made(new JackMidiClient(client));
    jack_set_process_callback(client, &JackMidiClient::process, made.get());
    jack_on_info_shutdown(
        client, [](jack_status_t status, const char* reason, void* self) { shutdown(int(status), reason, self); },
        made.get());
    return made;
}

JackMidiClient::JackMidiClient(jack_client_t* client)
    : mClient(client)
{
}

JackMidiClient::~JackMidiClient()
{
    // Every port is gone (each holds its client). Also for a server that went
    // away: libjack frees the client only here.
    std::lock_guard<std::mutex> guard(openCloseLock());
    jack_client_close(mClient);
}

std::string JackMidiClient::name() const
{
    const char* given = jack_get_client_name(mClient);
    return given ? std::string(given) : std::string();
}

std::string JackMidiClient::goneReason() const
{
    if (isAlive())
        return std::string();
    return std::string(mReason, strnlen(mReason, sizeof mReason));
}

std::vector<std::string> JackMidiClient::sources() const
{
    return ports(true);
}

std::vector<std::string> JackMidiClient::destinations() const
{
    return ports(false);
}

std::vector<std::string> JackMidiClient::ports(bool sending) const
{
    std::vector<std::string> names;
    // libjack goes on listing a dead server's ports.
    if (!isAlive())
        return names;
    // A port that sends is one of its client's outputs.
    const unsigned long flags = sending ? JackPortIsOutput : JackPortIsInput;
    if (const char** found = jack_get_ports(mClient, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
        for (const char** port = found; *port; ++port) {
            // Our own ports are no device to talk to.
            jack_port_t* handle = jack_port_by_name(mClient, *port);
            if (handle && jack_port_is_mine(mClient, handle))
                continue;
            names.emplace_back(*port);
        }
        jack_free(found);
    }
    return names;
}

namespace {

// A client's number from libjack's text; 0 when there is none.
unsigned long long uuidNumber(char* text)
{
    if (!text)
        return 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text, &end, 10);
    const bool whole = end != text && *end == '\0';
    jack_free(text);
    return whole ? number : 0;
}

} // namespace

bool JackMidiClient::openedAfter(const std::string& portName) const
{
    if (!isAlive())
        return false;
    const std::string::size_type colon = portName.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string owner = portName.substr(0, colon);
    const unsigned long long ours = uuidNumber(jack_get_uuid_for_client_name(mClient, jack_get_client_name(mClient)));
    const unsigned long long theirs = uuidNumber(jack_get_uuid_for_client_name(mClient, owner.c_str()));
    return ours != 0 && theirs != 0 && ours > theirs;
}

int JackMidiClient::process(std::uint32_t frames, void* self)
{
    // The realtime thread: no lock, no allocation, no log (see the header).
    auto* client = static_cast<JackMidiClient*>(self);
    client->mInCycle.store(true);
    const std::uint64_t cycle = client->mCycles.fetch_add(1) + 1;
    // Inputs first: what their answerers answer leaves in this cycle.
    for (std::atomic<Port*>& slot : client->mPorts)
        if (Port* port = slot.load(); port && port->mReceives)
            port->cycle(frames, cycle);
    for (std::atomic<Port*>& slot : client->mPorts)
        if (Port* port = slot.load(); port && !port->mReceives)
            port->cycle(frames, cycle);
    client->mInCycle.store(false);
    return 0;
}

void JackMidiClient::shutdown(int, const char* reason, void* self)
{
    // On libjack's thread, as the server goes: record and wake, nothing more.
    auto* client = static_cast<JackMidiClient*>(self);
    if (reason)
        std::strncpy(client->mReason, reason, sizeof client->mReason - 1);
    client->mAlive.store(false, std::memory_order_release);
    JackClientRegistry::serverWentAway();
}

void JackMidiClient::attach(Port* port)
{
    std::lock_guard<std::mutex> guard(mPortLock);
    for (std::atomic<Port*>& slot : mPorts) {
        Port* empty = nullptr;
        if (slot.compare_exchange_strong(empty, port)) {
            if (++mPortCount == 1 && !mActive) {
                if (jack_activate(mClient) != 0) {
                    slot.store(nullptr);
                    --mPortCount;
                    throw MIDIDeviceError("the JACK client could not be activated");
                }
                mActive = true;
            }
            return;
        }
    }
    throw MIDIDeviceError("too many MIDI ports on one JACK client");
}

void JackMidiClient::detach(Port* port)
{
    std::lock_guard<std::mutex> guard(mPortLock);
    for (std::atomic<Port*>& slot : mPorts) {
        Port* expected = port;
        if (slot.compare_exchange_strong(expected, nullptr)) {
            --mPortCount;
            break;
        }
    }
    // Idle again: the server no longer wakes a client kept only to list.
    if (mPortCount == 0 && mActive && isAlive()) {
        jack_deactivate(mClient);
        mActive = false;
        return;
    }
    // A cycle that read the slot before it was cleared may still use the
    // port: wait it out (a server that stopped cycling is given a while, and
    // then the port stays allocated).
    waitOutCycle();
}

void JackMidiClient::waitOutCycle() const
{
    // A cycle takes microseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (mInCycle.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void JackMidiClient::forgetAnswersOn(Output* output)
{
    std::lock_guard<std::mutex> guard(mPortLock);
    for (std::atomic<Port*>& slot : mPorts) {
        Port* port = slot.load();
        if (!port || !port->mReceives)
            continue;
        auto* input = static_cast<Input*>(port);
        if (input->mAnswerOn.load() == output) {
            input->mAnswerer.store(nullptr);
            input->mAnswerOn.store(nullptr);
        }
    }
    // The output then leaves the table, which waits out the cycle.
}

// ---------------------------------------------------------------- ports

JackMidiClient::Port::Port(std::shared_ptr<JackMidiClient> client, jack_port_t* port, std::size_t ringBytes,
                           bool receives)
    : mClient(std::move(client))
    , mPort(port)
    , mRing(jack_ringbuffer_create(ringBytes))
    , mReceives(receives)
{
    if (!mRing) {
        jack_port_unregister(mClient->mClient, mPort);
        throw MIDIDeviceError("no memory for a MIDI port");
    }
    // Keeps the ring's pages in memory: the realtime thread must not fault.
    jack_ringbuffer_mlock(mRing);
    const char* name = jack_port_name(mPort);
    mFullName = name ? name : "";
}

JackMidiClient::Port::~Port()
{
    detach();
    // Also for a server that went away: libjack frees the port only here.
    jack_port_unregister(mClient->mClient, mPort);
    jack_ringbuffer_free(mRing);
}

void JackMidiClient::Port::detach()
{
    if (!mDetached) {
        mDetached = true;
        mClient->detach(this);
    }
}

int JackMidiClient::Port::connections() const
{
    return mClient->isAlive() ? jack_port_connected(mPort) : 0;
}

// ---------------------------------------------------------------- input

struct JackMidiClient::Input::Wakeup
{
#ifdef __linux__
    // sem_post is safe on the realtime thread.
    sem_t semaphore;
    Wakeup() { sem_init(&semaphore, 0, 0); }
    ~Wakeup() { sem_destroy(&semaphore); }
    void post() { sem_post(&semaphore); }
    void wait()
    {
        timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += 50 * 1000 * 1000;
        if (until.tv_nsec >= 1000 * 1000 * 1000) {
            until.tv_nsec -= 1000 * 1000 * 1000;
            ++until.tv_sec;
        }
        sem_timedwait(&semaphore, &until);
    }
#else
    // Without a semaphore that the realtime thread may post, the reader
    // looks every millisecond.
    void post() {}
    void wait() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
#endif
};

std::unique_ptr<JackMidiClient::Input> JackMidiClient::openInput(const std::string& portName,
                                                                 const std::string& source, Receive receive)
{
    if (!isAlive())
        throw MIDIDeviceError("the MIDI system went away");
    jack_port_t* port = jack_port_register(mClient, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port)
        throw MIDIDeviceError("the JACK port \"" + portName + "\" could not be made");
    std::unique_ptr<Input> input(new Input(shared_from_this(), port, std::move(receive)));
    attach(input.get());
    if (!source.empty() && jack_connect(mClient, source.c_str(), input->fullName().c_str()) != 0)
        throw MIDIDeviceError("cannot connect " + source + " to " + input->fullName());
    return input;
}

JackMidiClient::Input::Input(std::shared_ptr<JackMidiClient> client, jack_port_t* port, Receive receive)
    : Port(std::move(client), port, kInputRing, true)
    , mReceive(std::move(receive))
    , mWakeup(new Wakeup)
{
    mReader = std::thread(&Input::read, this);
}

JackMidiClient::Input::~Input()
{
    // Out of the cycle first, so nothing posts any more; then the reader.
    detach();
    mStopping.store(true);
    mWakeup->post();
    if (mReader.joinable())
        mReader.join();
}

void JackMidiClient::Input::answerInCycle(CycleAnswerer* answerer, Output* output)
{
    // The output before the answerer, and the answerer gone before its
    // output: a cycle that sees an answerer sees where it answers.
    if (answerer) {
        mAnswerOn.store(output);
        mAnswerer.store(answerer);
        return;
    }
    mAnswerer.store(nullptr);
    mAnswerOn.store(nullptr);
    mClient->waitOutCycle();
}

void JackMidiClient::Input::cycle(std::uint32_t frames, std::uint64_t cycle)
{
    void* buffer = jack_port_get_buffer(mPort, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    // A sender's buffer that the server hands again (the sender's cycle came
    // late and did not run) holds what this input read in its cycle before,
    // events, times and bytes alike: it is not heard twice. Our outputs put
    // each cycle's events at a time of their own (see Output::cycle), so two
    // of their cycles never look alike.
    std::uint64_t print = 0xcbf29ce484222325ull ^ count;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        print = (print ^ event.time ^ (std::uint64_t(event.size) << 32)) * 0x100000001b3ull;
        for (std::size_t b = 0; b < event.size; ++b)
            print = (print ^ event.buffer[b]) * 0x100000001b3ull;
    }
    const bool handedAgain = count > 0 && print == mLastPrint;
    mLastPrint = print;
    if (handedAgain)
        return;
    CycleAnswerer* answerer = mAnswerer.load();
    Output* answerOn = answerer ? mAnswerOn.load() : nullptr;
    bool wrote = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
            continue;
        // Heard before the reader can see it: what the answerer decides
        // about a message is settled once the reader has it.
        if (answerer && answerOn) {
            Output::Replies reply(*answerOn);
            answerer->heard(event.buffer, event.size, reply);
        }
        const Length length = Length(event.size);
        if (jack_ringbuffer_write_space(mRing) < sizeof length + sizeof cycle + length) {
            mLost.fetch_add(1);
            continue;
        }
        // The length first, then the cycle and the bytes; the reader takes a
        // message only once all of it is there.
        jack_ringbuffer_write(mRing, reinterpret_cast<const char*>(&length), sizeof length);
        jack_ringbuffer_write(mRing, reinterpret_cast<const char*>(&cycle), sizeof cycle);
        jack_ringbuffer_write(mRing, reinterpret_cast<const char*>(event.buffer), length);
        wrote = true;
    }
    if (wrote)
        mWakeup->post();
}

void JackMidiClient::Input::read()
{
    const NoThreadCancel noCancel;
    std::vector<std::uint8_t> event;
    std::vector<std::uint8_t> sysEx; // a System Exclusive message arriving in pieces
    bool inSysEx = false;
    while (!mStopping.load()) {
        mWakeup->wait();
        for (;;) {
            Length length = 0;
            std::uint64_t cycle = 0;
            if (jack_ringbuffer_peek(mRing, reinterpret_cast<char*>(&length), sizeof length) != sizeof length
                || jack_ringbuffer_read_space(mRing) < sizeof length + sizeof cycle + length)
                break;
            jack_ringbuffer_read_advance(mRing, sizeof length);
            jack_ringbuffer_read(mRing, reinterpret_cast<char*>(&cycle), sizeof cycle);
            event.resize(length);
            jack_ringbuffer_read(mRing, reinterpret_cast<char*>(event.data()), length);
            if (mStopping.load())
                return;
            const bool starts = event.front() == 0xF0;
            const bool ends = event.back() == 0xF7;
            if (starts && !ends) {
                sysEx = event;
                inSysEx = true;
                continue;
            }
            if (inSysEx && !starts && event.front() < 0xF8) {
                sysEx.insert(sysEx.end(), event.begin(), event.end());
                if (!ends && sysEx.size() < (1u << 16))
                    continue;
                inSysEx = false;
                mReceive(sysEx.data(), sysEx.size(), cycle);
                continue;
            }
            if (inSysEx && event.front() < 0xF8) {
                // A new message before the end: the broken one goes on as it is.
                inSysEx = false;
                mReceive(sysEx.data(), sysEx.size(), cycle);
            }
            mReceive(event.data(), event.size(), cycle);
        }
        if (const std::uint64_t lost = mLost.exchange(0))
            MIDIDiagnostics::report("JACK MIDI input " + fullName() + ": " + std::to_string(lost)
                                + " messages lost, the input fell behind");
    }
}

// ---------------------------------------------------------------- output

std::unique_ptr<JackMidiClient::Output> JackMidiClient::openOutput(const std::string& portName,
                                                                   const std::string& destination)
{
    if (!isAlive())
        throw MIDIDeviceError("the MIDI system went away");
    jack_port_t* port = jack_port_register(mClient, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port)
        throw MIDIDeviceError("the JACK port \"" + portName + "\" could not be made");
    std::unique_ptr<Output> output(new Output(shared_from_this(), port));
    attach(output.get());
    if (!destination.empty() && jack_connect(mClient, output->fullName().c_str(), destination.c_str()) != 0)
        throw MIDIDeviceError("cannot connect " + output->fullName() + " to " + destination);
    return output;
}

JackMidiClient::Output::Output(std::shared_ptr<JackMidiClient> client, jack_port_t* port)
    : Port(std::move(client), port, kOutputRing, false)
{
}

JackMidiClient::Output::~Output()
{
    mClient->forgetAnswersOn(this);
    detach();
}

std::uint64_t JackMidiClient::Output::send(const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        throw MIDIDeviceError("empty MIDI message");
    if (length > kMaxMessage)
        throw MIDIDeviceError("MIDI message of " + std::to_string(length) + " bytes is too long for JACK");
    std::lock_guard<std::mutex> guard(mSendLock);
    if (!mClient->isAlive())
        throw MIDIDeviceError("the MIDI system went away");
    if (mEverConnected.load() && connections() == 0)
        throw MIDIDeviceError("the MIDI port " + fullName() + " is connected to nothing any more");
    const Length size = Length(length);
    const auto deadline = std::chrono::steady_clock::now() + kSendWait;
    while (jack_ringbuffer_write_space(mRing) < sizeof size + size) {
        if (!mClient->isAlive())
            throw MIDIDeviceError("the MIDI system went away");
        if (std::chrono::steady_clock::now() >= deadline)
            throw MIDIDeviceError("the JACK server takes no MIDI from " + fullName());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // One write of length and bytes together: the cycle sees all or nothing.
    char message[sizeof size + kMaxMessage];
    std::memcpy(message, &size, sizeof size);
    std::memcpy(message + sizeof size, bytes, length);
    jack_ringbuffer_write(mRing, message, sizeof size + length);
    return ++mQueued;
}

bool JackMidiClient::Output::wentOutBefore(std::uint64_t number, std::uint64_t cycle) const
{
    const std::uint64_t gone = mGone.load(std::memory_order_acquire);
    if (number > gone)
        return false; // still queued
    if (gone - number >= kWentOut)
        return true; // long gone, its entry reused
    return mWentOut[number % kWentOut].load(std::memory_order_relaxed) < cycle;
}

void JackMidiClient::Output::cycle(std::uint32_t frames, std::uint64_t cycle)
{
    void* buffer = jack_port_get_buffer(mPort, frames);
    jack_midi_clear_buffer(buffer);
    if (jack_port_connected(mPort) == 0) {
        // Held until the first connection takes effect; dropped after the
        // last one went (the sender is told, see send()).
        if (mEverConnected.load()) {
            // Counted as gone: the sender is told when it sends next.
            for (;;) {
                Length length = 0;
                if (jack_ringbuffer_peek(mRing, reinterpret_cast<char*>(&length), sizeof length) != sizeof length
                    || jack_ringbuffer_read_space(mRing) < sizeof length + length)
                    break;
                jack_ringbuffer_read_advance(mRing, sizeof length + length);
                wentOut(cycle);
            }
            mRepliesUsed = 0;
        }
        return;
    }
    mEverConnected.store(true);
    // The cycle's events at a time of its own: an input tells a buffer the
    // server hands again from a new one (see Input::cycle).
    const jack_nframes_t at = jack_nframes_t(cycle % frames);
    for (;;) {
        Length length = 0;
        if (jack_ringbuffer_peek(mRing, reinterpret_cast<char*>(&length), sizeof length) != sizeof length
            || jack_ringbuffer_read_space(mRing) < sizeof length + length)
            break;
        // What the port buffer has no room for waits for the next cycle,
        // and the answers given in this one wait behind it.
        if (jack_midi_max_event_size(buffer) < length)
            return;
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, at, length);
        if (!data)
            return;
        jack_ringbuffer_read_advance(mRing, sizeof length);
        jack_ringbuffer_read(mRing, reinterpret_cast<char*>(data), length);
        wentOut(cycle);
    }
    sendReplies(buffer, at);
}

bool JackMidiClient::Output::reply(const std::uint8_t* bytes, const std::size_t* lengths, std::size_t count)
{
    std::size_t needed = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (lengths[i] == 0 || lengths[i] > kMaxMessage)
            return false;
        needed += sizeof(Length) + lengths[i];
    }
    if (count == 0 || kReplyRoom - mRepliesUsed < needed)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Length size = Length(lengths[i]);
        std::memcpy(mReplies + mRepliesUsed, &size, sizeof size);
        std::memcpy(mReplies + mRepliesUsed + sizeof size, bytes, lengths[i]);
        mRepliesUsed += sizeof size + lengths[i];
        bytes += lengths[i];
    }
    return true;
}

void JackMidiClient::Output::sendReplies(void* buffer, std::uint32_t at)
{
    std::size_t sent = 0;
    while (sent < mRepliesUsed) {
        Length length = 0;
        std::memcpy(&length, mReplies + sent, sizeof length);
        if (jack_midi_max_event_size(buffer) < length)
            break;
        jack_midi_data_t* data = jack_midi_event_reserve(buffer, at, length);
        if (!data)
            break;
        std::memcpy(data, mReplies + sent + sizeof length, length);
        sent += sizeof length + length;
    }
    // What did not fit goes first in the next cycle.
    std::memmove(mReplies, mReplies + sent, mRepliesUsed - sent);
    mRepliesUsed -= sent;
}

void JackMidiClient::Output::wentOut(std::uint64_t cycle)
{
    const std::uint64_t number = mGone.load(std::memory_order_relaxed) + 1;
    mWentOut[number % kWentOut].store(cycle, std::memory_order_relaxed);
    mGone.store(number, std::memory_order_release);
}

#endif // QVN_HAVE_JACK
