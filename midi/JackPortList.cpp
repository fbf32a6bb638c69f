#include "midi/JackPortList.h"

#include "midi/MIDIBackend.h"
#include "midi/NoThreadCancel.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#ifdef QVN_HAVE_JACK
#include <jack/jack.h>
#endif

namespace {

std::mutex& handOutLock()
{
    static std::mutex lock;
    return lock;
}

// The list handed out; kept while no device uses it, so that the next one
// finds the client open. Let go when the application object goes (see
// acquire()), and otherwise never: closing the client among the static
// destructors would have libjack write into a log already gone.
std::shared_ptr<JackPortList>& handedOut()
{
    static auto* list = new std::shared_ptr<JackPortList>();
    return *list;
}

void letGo()
{
    std::lock_guard<std::mutex> guard(handOutLock());
    handedOut().reset();
}

} // namespace

std::shared_ptr<JackPortList> JackPortList::acquire()
{
#ifdef QVN_HAVE_JACK
    const std::string server = qgetenv("JACK_DEFAULT_SERVER").toStdString();
    std::lock_guard<std::mutex> guard(handOutLock());
    std::shared_ptr<JackPortList>& list = handedOut();
    if (list && list->isAlive() && list->mServer == server)
        return list;
    if (list) {
        if (!list->isAlive()) {
            std::lock_guard<std::mutex> reason(list->mReasonLock);
            MIDIBackend::report("JACK server went away: " + list->mReason);
        }
        if (list.use_count() > 1) {
            MIDIBackend::report("JACK: a new client waits until the ports of the previous server are closed");
            return nullptr;
        }
        list.reset();
    }
    list = open(server);
    // Closed with the application, while everything it may log to is
    // there: a client left open at the end leaves libjack's memory behind.
    static std::once_flag once;
    if (list)
        std::call_once(once, [] { qAddPostRoutine(&letGo); });
    return list;
#else
    return nullptr;
#endif
}

std::shared_ptr<JackPortList> JackPortList::open(const std::string& server)
{
#ifdef QVN_HAVE_JACK
    // Its complaints (no server, say) into the log, not on stderr.
    MIDIBackend::routeLibraryOutput();
    const char* const name = "Quavrint Sync";
    jack_status_t status;
    jack_client_t* client = server.empty()
        ? jack_client_open(name, JackNoStartServer, &status)
        : jack_client_open(name, jack_options_t(JackNoStartServer | JackServerName), &status, server.c_str());
    if (!client)
        return nullptr;
    std::shared_ptr<JackPortList> list(new JackPortList(client, server));
    jack_on_info_shutdown(
        client, [](jack_status_t, const char* reason, void* self) { static_cast<JackPortList*>(self)->wentAway(reason); },
        list.get());
    return list;
#else
    (void)server;
    return nullptr;
#endif
}

JackPortList::JackPortList(jack_client_t* client, std::string server)
    : mClient(client)
    , mServer(std::move(server))
{
}

JackPortList::~JackPortList()
{
#ifdef QVN_HAVE_JACK
    // Also for a server that went away: libjack frees the client only here.
    jack_client_close(mClient);
#endif
}

std::vector<std::string> JackPortList::sources() const
{
    return ports(true);
}

std::vector<std::string> JackPortList::destinations() const
{
    return ports(false);
}

std::vector<std::string> JackPortList::ports(bool sending) const
{
    std::vector<std::string> names;
#ifdef QVN_HAVE_JACK
    if (!mAlive)
        return names;
    // A port that sends is one of its client's outputs.
    const unsigned long flags = sending ? JackPortIsOutput : JackPortIsInput;
    if (const char** found = jack_get_ports(mClient, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
        for (const char** port = found; *port; ++port)
            names.emplace_back(*port);
        jack_free(found);
    }
#else
    (void)sending;
#endif
    return names;
}

void JackPortList::wentAway(const char* reason)
{
    // On libjack's thread.
    const NoThreadCancel noCancel;
    std::lock_guard<std::mutex> guard(mReasonLock);
    mReason = reason ? reason : "";
    mAlive = false;
}
