/*
 * Picks and starts a back end for one device, and carries library diagnostics to the log. start()
 * walks candidates() and returns at the first that yields a JACK client or an RtMidi object from
 * make(). Text reaches report() by two main paths: the handlers that routeLibraryOutput()
 * installs, and CerrCapture, which holds std::cerr while make() constructs. report() keeps a
 * process-wide table of recent lines, so repeats are dropped across devices and threads.
 */
#include "midi/MIDIBackend.h"

#include "common/Log.h"
#include "midi/JackMidiClient.h"
#include "midi/NoThreadCancel.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#ifdef QVN_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef QVN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace MIDIBackend {

namespace {

constexpr std::chrono::seconds kRepeatWindow(60);

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

#ifdef QVN_HAVE_JACK
void jackMessage(const char* text)
{
    const NoThreadCancel noCancel;
    report(text ? text : "");
}
#endif

#ifdef QVN_HAVE_ALSA
void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...)
{
    (void)file;
    (void)line;
    // Longer text is cut to 511 characters and a terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string message = std::string("ALSA ") + (function ? function : "") + ": " + text;
    if (err)
        message += std::string(": ") + snd_strerror(err);
    report(message);
}
#endif

} // namespace

void routeLibraryOutput()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef QVN_HAVE_JACK
        jack_set_error_function(&jackMessage);
        jack_set_info_function(&jackMessage);
#endif
#ifdef QVN_HAVE_ALSA
        snd_lib_error_set_handler(&alsaMessage);
#endif
    });
}

namespace {

// RtMidi prints to std::cerr until an error callback is set, which can only
// happen after construction; while a device is being made, what it prints is
// caught here and logged instead.
class CerrCapture
{
public:
    // Member order matters: the lock is taken before std::cerr is touched, and mText exists before
    // its buffer is installed.
    CerrCapture()
        : mGuard(lock())
        , mPrevious(std::cerr.rdbuf(mText.rdbuf()))
    {
    }
    ~CerrCapture()
    {
        // Restored before reporting, so nothing report() causes to be printed lands in mText while
        // it is read. mGuard is released only after this body, so no other capture can start in
        // between.
        std::cerr.rdbuf(mPrevious);
        std::string line;
        while (std::getline(mText, line))
            report(line);
    }
    // Whether the library printed anything so far.
    bool complained() const { return !trimmed(mText.str()).empty(); }

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> mGuard;
    std::stringstream mText;
    std::streambuf* mPrevious;
};

std::vector<RtMidi::Api> candidates()
{
    const QByteArray wanted = qgetenv("QVN_MIDI_API").trimmed().toLower();
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<RtMidi::Api> apis;
    for (RtMidi::Api api : compiled) {
        if (api == RtMidi::RTMIDI_DUMMY)
            continue;
        // An exact match on RtMidi's short name: " JACK " was trimmed and lowered to "jack" above
        // and keeps only that back end.
        if (!wanted.isEmpty() && RtMidi::getApiName(api) != wanted.toStdString())
            continue;
        apis.push_back(api);
    }
    // An unknown name leaves the list empty rather than falling back to the others, so start()
    // then finds nothing.
    if (apis.empty() && !wanted.isEmpty()) {
        static std::once_flag once;
        std::call_once(once, [&] {
            QVN_LOG << "MIDI: QVN_MIDI_API names no back end of this build:" << QString::fromLatin1(wanted);
        });
    }
    return apis;
}

} // namespace

template <typename Midi>
std::unique_ptr<Midi> make(RtMidi::Api api, const std::string& clientName)
{
    routeLibraryOutput();
    CerrCapture capture;
    try {
        auto midi = std::make_unique<Midi>(api, clientName);
        // A complaint counts as failure even without an exception. midi is then destroyed before
        // capture, so what its destructor prints to std::cerr is logged too.
        if (!capture.complained())
            return midi;
    } catch (const RtMidiError&) {
        // printed, and so logged, by RtMidi itself
    } catch (const std::exception& e) {
        report(e.what());
    }
    return nullptr;
}

template <typename Midi>
Start<Midi> start(const std::string& clientName, JackClient when)
{
#ifndef QVN_HAVE_JACK
    (void)when;
#endif
    Start<Midi> started;
    for (RtMidi::Api api : candidates()) {
#ifdef QVN_HAVE_JACK
        if (api == RtMidi::UNIX_JACK) {
            started.jack = when == JackClient::Shared ? JackMidiClient::shared(clientName)
                                                      : JackMidiClient::open(clientName);
            if (started.jack) {
                started.api = api;
                return started;
            }
            // No RtMidi object is tried for JACK here; without a client the next back end gets its
            // turn.
            continue;
        }
#endif
        started.midi = make<Midi>(api, clientName);
        if (started.midi) {
            started.api = api;
            return started;
        }
    }
    // Not thrown as an error: api is still RTMIDI_DUMMY and both pointers are null.
    return started;
}

template Start<RtMidiIn> start<RtMidiIn>(const std::string&, JackClient);
template Start<RtMidiOut> start<RtMidiOut>(const std::string&, JackClient);
template std::unique_ptr<RtMidiIn> make<RtMidiIn>(RtMidi::Api, const std::string&);
template std::unique_ptr<RtMidiOut> make<RtMidiOut>(RtMidi::Api, const std::string&);

void report(const std::string& text)
{
    const std::string line = trimmed(text);
    if (line.empty())
        return;
    static std::mutex lock;
    static std::unordered_map<std::string, std::chrono::steady_clock::time_point> recent;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto now = std::chrono::steady_clock::now();
        auto found = recent.find(line);
        // A dropped repeat does not renew the time: a line arriving at 0, 30 and 60 seconds is
        // logged at 0 and 60.
        if (found != recent.end() && now - found->second < kRepeatWindow)
            return;
        // Bounds the table at 257 entries; after clearing, a line logged moments ago may appear
        // again.
        if (recent.size() > 256)
            recent.clear();
        recent[line] = now;
    }
    QVN_LOG << "MIDI:" << QString::fromStdString(line);
}

std::string apiName(RtMidi::Api api)
{
    return api == RtMidi::RTMIDI_DUMMY ? std::string("none") : RtMidi::getApiName(api);
}

} // namespace MIDIBackend
