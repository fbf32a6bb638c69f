#pragma once

#include <stdexcept>
#include <string>

// A failure of the MIDI device layer, carrying the back end's own text.
class MIDIDeviceError : public std::runtime_error
{
public:
    explicit MIDIDeviceError(const std::string& text)
        : std::runtime_error(text)
    {
    }
};
