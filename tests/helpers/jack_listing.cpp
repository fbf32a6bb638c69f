// qvn-test-jack-listing SERVER: opens a JACK client on SERVER, lists its
// ports and prints how many milliseconds the server took for the two (from
// before the open to the listing), then closes the client.
//
// qvn-test-jack-listing --watch SERVER: prints "ready" once its client is
// active, then "+NAME" and "-NAME" as other clients come and go, until its
// input closes.
//
// A program of its own because libjack's close can wait for ever on a lock
// of libjack's whose holder it cancelled (its notification thread, busy with
// another client coming or going): a test that opened and closed this client
// itself would hang with it, where a hung helper is simply killed.
#include <jack/jack.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

void clientCameOrWent(const char* name, int registered, void*)
{
    std::printf("%c%s\n", registered ? '+' : '-', name);
    std::fflush(stdout);
}

int watch(const char* server)
{
    jack_status_t status;
    jack_client_t* client = jack_client_open("qvn-test-watch", jack_options_t(JackNoStartServer | JackServerName),
                                             &status, server);
    if (!client) {
        std::fprintf(stderr, "the server refused the client (status 0x%x)\n", unsigned(status));
        return 1;
    }
    jack_set_client_registration_callback(client, &clientCameOrWent, nullptr);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "the client could not be activated\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    // Ended by its caller, not closed: see above.
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--watch") == 0)
        return watch(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SERVER | --watch SERVER\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    jack_status_t status;
    jack_client_t* client = jack_client_open("qvn-test-listing", jack_options_t(JackNoStartServer | JackServerName),
                                             &status, argv[1]);
    if (!client) {
        std::fprintf(stderr, "the server refused the client (status 0x%x)\n", unsigned(status));
        return 1;
    }
    const char** ports = jack_get_ports(client, nullptr, nullptr, 0);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%lld\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
    jack_free(ports);
    jack_client_close(client);
    return 0;
}
