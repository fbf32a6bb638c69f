#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// Lets an input be closed knowing that no delivery of it runs any more: the
// delivering thread holds the gate while it hands a message over, and
// waitOut() returns once it has let go. Called by the delivering thread
// itself (a receiver closing its own input), waitOut() returns at once
// instead of waiting for itself.
class DeliveryGate
{
public:
    class Pass
    {
    public:
        explicit Pass(DeliveryGate& gate)
            : mGate(gate)
            , mLock(gate.mLock)
        {
            mGate.mHolder = std::this_thread::get_id();
        }
        ~Pass() { mGate.mHolder = std::thread::id(); }

        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        DeliveryGate& mGate;
        std::lock_guard<std::mutex> mLock;
    };

    void waitOut()
    {
        if (mHolder.load() != std::this_thread::get_id()) {
            std::lock_guard<std::mutex> wait(mLock);
        }
    }

private:
    std::mutex mLock;
    std::atomic<std::thread::id> mHolder{};
};
