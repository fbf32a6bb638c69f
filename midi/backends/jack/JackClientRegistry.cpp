#include "midi/backends/jack/JackClientRegistry.h"

#ifdef QVN_HAVE_JACK

#include "midi/MIDIDiagnostics.h"
#include "midi/backends/jack/JackMidiClient.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace JackClientRegistry {

namespace {

struct SharedClient
{
    std::string name;
    std::string server;
    std::shared_ptr<JackMidiClient> client;
};

// Both live until the process ends: the reaper below may use them then.
std::mutex& sharedLock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

// Never destroyed among the static destructors (libjack would log into a
// log already gone): let go with the application object instead.
std::vector<SharedClient>& sharedClients()
{
    static auto* clients = new std::vector<SharedClient>();
    return *clients;
}

// Closes the shared clients of a server that went away that nothing uses
// any more: libjack takes no new client while one of them is open.
void closeGone(std::vector<SharedClient>& clients)
{
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [](const SharedClient& c) { return !c.client->isAlive() && c.client.use_count() == 1; }),
                  clients.end());
}

// Set when a server of ours went away. A client of a server that went
// away must be closed before the server is back (closing it afterwards
// crashes in libjack), so unused shared clients are not left for the next
// call: a thread of their own closes them. Not at once: while libjack's own
// threads still wind the client down, closing it crashes too.
std::atomic<bool> sServerGone{false};
constexpr std::chrono::milliseconds kWindDown(500);

void startReaper()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (!sServerGone.exchange(false))
                    continue;
                std::this_thread::sleep_for(kWindDown);
                std::lock_guard<std::mutex> guard(sharedLock());
                std::vector<SharedClient>& clients = sharedClients();
                closeGone(clients);
                // One still in use is closed once its ports are.
                for (const SharedClient& c : clients)
                    if (!c.client->isAlive())
                        sServerGone.store(true);
            }
        }).detach();
    });
}

// libjack's close can wait for ever on a lock of its own (seen at the end
// of emulators on a busy asynchronous server: a lock whose holder is gone),
// and the program must end all the same. So the last clients close on a
// thread of their own, waited for a while and otherwise left to the server,
// which drops a client whose process ended.
constexpr std::chrono::seconds kLastCloseWait(2);

void letGoShared()
{
    auto gone = std::make_shared<std::vector<SharedClient>>();
    {
        std::lock_guard<std::mutex> guard(sharedLock());
        gone->swap(sharedClients());
    }
    if (gone->empty())
        return;
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([gone, closed] {
        gone->clear();
        closed->set_value();
    }).detach();
    if (done.wait_for(kLastCloseWait) != std::future_status::ready)
        MIDIDiagnostics::report("JACK: the client did not close within 2 s; the server drops it as the program ends");
}

} // namespace

std::shared_ptr<JackMidiClient> own(const std::string& name)
{
    {
        std::lock_guard<std::mutex> guard(sharedLock());
        closeGone(sharedClients());
    }
    return JackMidiClient::open(name);
}

std::shared_ptr<JackMidiClient> shared(const std::string& name)
{
    const std::string server = qgetenv("JACK_DEFAULT_SERVER").toStdString();
    std::lock_guard<std::mutex> guard(sharedLock());
    std::vector<SharedClient>& clients = sharedClients();
    auto found = std::find_if(clients.begin(), clients.end(),
                              [&](const SharedClient& c) { return c.name == name && c.server == server; });
    if (found != clients.end() && found->client->isAlive())
        return found->client;
    for (const SharedClient& c : clients)
        if (!c.client->isAlive())
            MIDIDiagnostics::report("JACK server went away: " + c.client->goneReason());
    closeGone(clients);
    for (const SharedClient& c : clients) {
        if (!c.client->isAlive()) {
            MIDIDiagnostics::report("JACK: a new client waits until the ports of the previous server are closed");
            return nullptr;
        }
    }
    std::shared_ptr<JackMidiClient> made = JackMidiClient::open(name);
    if (!made)
        return nullptr;
    clients.push_back({name, server, made});
    startReaper();
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(&letGoShared); });
    return made;
}

bool holdsAGoneServer()
{
    std::lock_guard<std::mutex> guard(sharedLock());
    const std::vector<SharedClient>& clients = sharedClients();
    return std::any_of(clients.begin(), clients.end(), [](const SharedClient& c) { return !c.client->isAlive(); });
}

void serverWentAway()
{
    sServerGone.store(true);
}

} // namespace JackClientRegistry

#else // no JACK: no client is ever made

namespace JackClientRegistry {

std::shared_ptr<JackMidiClient> own(const std::string&)
{
    return nullptr;
}

std::shared_ptr<JackMidiClient> shared(const std::string&)
{
    return nullptr;
}

bool holdsAGoneServer()
{
    return false;
}

void serverWentAway() {}

} // namespace JackClientRegistry

#endif // QVN_HAVE_JACK
