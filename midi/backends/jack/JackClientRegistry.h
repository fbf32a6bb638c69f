#pragma once

#include <memory>
#include <string>

class JackMidiClient;

// The JACK clients the devices use. While the device is away the connection
// poll destroys and re-makes the port service every two seconds, and a client
// costs some 20 ms of CPU to open and as much to close: so a device may take
// the process's shared client of its name, kept here across the services.
// libjack takes no new client while one of a server that went away is still
// open, and closing one after the server is back crashes: a reaper thread
// closes the unused shared clients of a server that went away.
namespace JackClientRegistry {

// A client of the device's own, made with it; unused shared clients of a
// server that went away are closed first.
std::shared_ptr<JackMidiClient> own(const std::string& name);
// The shared client of that name on the server of JACK_DEFAULT_SERVER:
// opened once, and opened anew when its server went away, but only once
// every port of the old one is gone. Null when no server answers, or while
// ports of the old server are still held.
std::shared_ptr<JackMidiClient> shared(const std::string& name);

// Whether a shared client of a server that went away is still open: no
// server should start in this process before it is closed (libjack).
bool holdsAGoneServer();

// A server of a client of ours went away: wakes the reaper. On libjack's
// thread, as the server goes: an atomic store and nothing more.
void serverWentAway();

} // namespace JackClientRegistry
