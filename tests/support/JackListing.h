#pragma once

#include <QString>

namespace JackListing {

// How many milliseconds the JACK server `server` took to take a new client
// and list its ports, measured by a program of its own
// (tests/helpers/jack_listing.cpp, whose hang in libjack's close cannot stop
// the test); -1 when the server refused the client or did not answer
// within `timeoutMs`.
int answerMs(const QString& server, int timeoutMs);

} // namespace JackListing
