// qvn-test-jack-listing SERVER: opens a JACK client on SERVER, lists its
// ports and prints how many milliseconds the server took for the two (from
// before the open to the listing), then closes the client.
//
// A program of its own because libjack's close can wait for ever on a lock
// of libjack's whose holder it cancelled (its notification thread, busy with
// another client coming or going): a test that opened and closed this client
// itself would hang with it, where a hung helper is simply killed.
#include <jack/jack.h>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SERVER\n", argv[0]);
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
