#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

// The JACK server's MIDI ports, listed through one client of this process.
// It is never activated, so the server does not wake it in its process
// cycles, and it stays open across the port services that the connection
// poll makes and destroys, so that none of them pays for opening a client.
// The lists are numbered as RtMidi's JACK back end numbers them, so a number
// read here opens that port there.
//
// The client also hears from the server when it goes away. After that its
// lists are empty (libjack would go on listing the dead server's ports), and
// the next acquire() opens a client anew, to the restarted server or to
// another one the environment names. libjack cannot take a new client while
// one of a server that went away is still open (closing either later crashes
// the process), so the new one is opened only once every device that used
// the old one is gone. The connection poll destroys its service before it
// makes the next, so this holds for it.
class JackPortList
{
public:
    // The list of the server that JACK_DEFAULT_SERVER names (or the default
    // one), opened if need be; null when no server answers, or while a device
    // still uses the client of a server that went away.
    static std::shared_ptr<JackPortList> acquire();

    ~JackPortList();
    JackPortList(const JackPortList&) = delete;
    JackPortList& operator=(const JackPortList&) = delete;

    // Ports that send MIDI (what an input connects to) and ports that
    // receive it (what an output connects to), in RtMidi's order.
    std::vector<std::string> sources() const;
    std::vector<std::string> destinations() const;

    // False once the server has said it is going away.
    bool isAlive() const { return mAlive; }

private:
    JackPortList(jack_client_t* client, std::string server);
    static std::shared_ptr<JackPortList> open(const std::string& server);
    std::vector<std::string> ports(bool sending) const;
    void wentAway(const char* reason);

    jack_client_t* mClient;
    const std::string mServer; // as the environment named it; empty: the default
    std::atomic<bool> mAlive{true};
    mutable std::mutex mReasonLock;
    std::string mReason; // why the server went away
};
