#pragma once

#include <memory>

class RtMidiComms;

// A JACK server refuses a new client now and then while others come and go
// on a busy machine ("Cannot open ... client"); the connection poll simply
// tries again two seconds later. Tests that need a service now use these.
namespace JackClients {

// A port service whose back end started (and so lists the server's ports).
std::unique_ptr<RtMidiComms> service(int timeoutMs = 10000);
// One with both ports named "QuavrintSYNC" open; null on time-out.
std::unique_ptr<RtMidiComms> connectedService(int timeoutMs = 10000);

} // namespace JackClients
