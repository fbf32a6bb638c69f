/*
 * A mutex guards a queue of timed messages that callers fill and one worker thread empties,
 * calling the sink with the mutex released. Waiting on mWake lets the worker sleep until there is
 * a message or a stop, and mIdle releases waitIdle() once nothing is left. After a stop, pushes
 * are dropped and the worker ends for good.
 */
#include "midi/MessagePump.h"

#include "common/Log.h"

#include <algorithm>

MessagePump::MessagePump(Sink sink)
    : mSink(std::move(sink))
    , mThread(&MessagePump::run, this)
{
}

MessagePump::~MessagePump()
{
    stop();
}

namespace {
thread_local std::uint64_t tDeliveryStamp = 0;
}

std::uint64_t MessagePump::deliveryStamp()
{
    return tDeliveryStamp;
}

void MessagePump::push(Message message, std::chrono::milliseconds delay, std::uint64_t stamp)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mStopping)
        return;
    // Later messages never overtake earlier ones.
    const auto due = std::max(std::chrono::steady_clock::now() + delay, mLastDue);
    // A push with 50 ms followed at once by one with 0 ms gives both the same due time.
    mLastDue = due;
    mQueue.push_back({due, std::move(message), stamp});
    mWake.notify_one();
}

void MessagePump::clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mQueue.clear();
    if (!mDelivering)
        mIdle.notify_all();
}

void MessagePump::stop()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mStopping = true;
        mQueue.clear();
        mWake.notify_one();
    }
    if (mThread.joinable())
        mThread.join();
}

bool MessagePump::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mLock);
    return mIdle.wait_for(lock, timeout, [this] { return mStopping || (mQueue.empty() && !mDelivering); });
}

void MessagePump::run()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
        if (mStopping)
            break;
        const auto due = mQueue.front().due;
        if (std::chrono::steady_clock::now() < due) {
            // A push, a stop or clear() may have changed the queue during this wait, so the loop
            // checks everything again.
            mWake.wait_until(lock, due);
            continue;
        }
        Message message = std::move(mQueue.front().message);
        tDeliveryStamp = mQueue.front().stamp;
        mQueue.pop_front();
        // Set before unlocking, so waitIdle() does not take the emptied queue for an idle pump.
        mDelivering = true;
        lock.unlock();
        try {
            mSink(message);
        } catch (const std::exception& e) {
            QVN_LOG << "MIDI: delivery failed:" << e.what();
        } catch (...) {
            QVN_LOG << "MIDI: delivery failed";
        }
        lock.lock();
        mDelivering = false;
        if (mQueue.empty())
            mIdle.notify_all();
    }
    mIdle.notify_all();
}
