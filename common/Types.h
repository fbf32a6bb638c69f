#pragma once

#include <cstdint>

// Slot numbers in signals and slots.
typedef std::uint8_t BYTEu;
