#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace JackListing {

// How many milliseconds the JACK server `server` took to take a new client
// and list its ports, measured by a program of its own
// (tests/helpers/jack_listing.cpp, whose hang in libjack's close cannot stop
// the test); -1 when the server refused the client or did not answer
// within `timeoutMs`.
int answerMs(const QString& server, int timeoutMs);

// The clients that come to the JACK server `server` while it watches, by
// name, in a program of its own (as above); other programs' among them.
class ClientWatch
{
public:
    ~ClientWatch();
    // False when the server did not take the watching client within 10 s.
    bool start(const QString& server);
    // Ends the watch: every client that came meanwhile, in order.
    QStringList stop();

private:
    QProcess mHelper;
};

} // namespace JackListing
