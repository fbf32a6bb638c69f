#include "midi/MIDIDiagnostics.h"

#include "common/Log.h"
#include "midi/NoThreadCancel.h"

#include <QString>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#ifdef QVN_HAVE_JACK
#include <jack/jack.h>
#endif
#ifdef QVN_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace MIDIDiagnostics {

namespace {

constexpr std::chrono::seconds kRepeatWindow(60);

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

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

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
        if (found != recent.end() && now - found->second < kRepeatWindow)
            return;
        if (recent.size() > 256)
            recent.clear();
        recent[line] = now;
    }
    QVN_LOG << "MIDI:" << QString::fromStdString(line);
}

} // namespace MIDIDiagnostics
