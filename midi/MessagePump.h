#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Hands messages to a sink on a thread of its own, one at a time, in the
// order pushed, each no earlier than its delay after it was pushed. Pushing
// never waits for the sink, so a thread that must not be held up (JACK's
// process thread) can hand over and go.
class MessagePump
{
public:
    typedef std::vector<std::uint8_t> Message;
    typedef std::function<void(const Message&)> Sink;

    explicit MessagePump(Sink sink);
    ~MessagePump();

    MessagePump(const MessagePump&) = delete;
    MessagePump& operator=(const MessagePump&) = delete;

    // `stamp` goes with the message: the sink reads it with deliveryStamp().
    void push(Message message, std::chrono::milliseconds delay = std::chrono::milliseconds(0),
              std::uint64_t stamp = 0);
    // On a pump's thread, during a delivery: the stamp pushed with it.
    static std::uint64_t deliveryStamp();
    // Drops what is still queued; a delivery under way goes on.
    void clear();
    // Drops what is still queued and waits for a delivery under way; nothing
    // reaches the sink afterwards. Not to be called from the sink.
    void stop();
    // Waits until nothing is queued or being delivered; false on time-out.
    bool waitIdle(std::chrono::milliseconds timeout);

private:
    void run();

    Sink mSink;
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    struct Queued
    {
        std::chrono::steady_clock::time_point due;
        Message message;
        std::uint64_t stamp;
    };
    std::deque<Queued> mQueue;
    std::chrono::steady_clock::time_point mLastDue{};
    bool mStopping = false;
    bool mDelivering = false;
    std::thread mThread; // last: started once everything above exists
};
