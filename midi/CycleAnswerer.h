#pragma once

#include <cstddef>
#include <cstdint>

// Where the MIDI system runs in cycles (JACK), an input may be given an
// answerer: it hears every message on the realtime thread in the cycle that
// brought it, before the input's own thread does, and may answer on an output
// of the same client in that same cycle. Without it an answer made on the
// input's thread goes out a cycle later at the soonest.
//
// heard() runs on the realtime thread: it may only read and write memory it
// owns already and atomics; it takes no lock, allocates nothing, logs nothing.
class CycleAnswerer
{
public:
    // Puts an answer into this cycle's output; false when it has no room
    // (then nothing of it went). An answer of several messages takes them
    // one after the other from `bytes`, the i-th `lengths[i]` long, and goes
    // whole or not at all.
    class Reply
    {
    public:
        virtual bool send(const std::uint8_t* bytes, const std::size_t* lengths, std::size_t count) = 0;
        bool send(const std::uint8_t* bytes, std::size_t length) { return send(bytes, &length, 1); }

    protected:
        ~Reply() = default;
    };

    virtual void heard(const std::uint8_t* bytes, std::size_t length, Reply& reply) = 0;

protected:
    ~CycleAnswerer() = default;
};
