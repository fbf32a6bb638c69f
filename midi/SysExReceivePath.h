#pragma once

#include <cstdint>

struct MIDISink;

// The receive path every port service shares, run on the thread that
// delivers input (the back end's, or the in-process link's own).
namespace SysExReceivePath {

// Logs " << receive " with the count and then the bytes ("%.2x " each), and
// unless the count is 0 hands them to the sink (an empty one: nothing is
// decoded).
void handOver(const MIDISink& sink, const std::uint8_t* bytes, std::uint32_t count);

// An invalid or incomplete System Exclusive message: logged, not decoded.
void reportBroken();

} // namespace SysExReceivePath
