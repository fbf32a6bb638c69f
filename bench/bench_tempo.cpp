// Reads one MIDI file and converts its tempo map the way a slot row does
// (one read: is it a MIDI file, its kept events, the map), then prints what it found
// in the format of the packaged readers it is timed against:
//   tracks=N events=N tempo=N timesig=N eot=N csum=N items=N bars=N
// with events = the kept events and csum = the sum over them of tick + tempo,
// tick × numerator and tick (tempo, time signature, end of track).
//
//   qvn-tempo-bench [--repeat N] FILE
// --repeat runs the whole conversion N times and prints the fastest run's
// time in milliseconds on stderr.
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One read of the file: its check, its kept events and its tick rate.
bool convertAsTheRowDoes(const QString& path, TempoEvents& events, TempoMap& map, unsigned& tracks)
{
    MidiFileIn reader(path);
    tracks = reader.trackCount();
    if (!reader.isValid() || !TempoConversion::collectTempoEvents(reader, events))
        return false;
    TempoConversion::convertToTempoMap(TempoConversion::timeBaseOf(reader), events, map);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int repeat = 0;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--repeat") == 0) {
        repeat = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: qvn-tempo-bench [--repeat N] FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[arg]);

    TempoEvents events;
    TempoMap map;
    unsigned tracks = 0;
    qint64 fastest = -1;
    for (int run = 0; run < (repeat > 0 ? repeat : 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!convertAsTheRowDoes(path, events, map, tracks)) {
            std::fprintf(stderr, "qvn-tempo-bench: %s holds no tempo map\n", argv[arg]);
            return 1;
        }
        const qint64 elapsed = timer.nsecsElapsed();
        if (fastest < 0 || elapsed < fastest)
            fastest = elapsed;
    }

    unsigned long long tick = 0, checksum = 0, tempo = 0, timeSignatures = 0, ends = 0;
    for (const TempoEventRecord& record : events) {
        tick += record.delta;
        if (record.isTempo()) {
            ++tempo;
            checksum += tick + record.microseconds();
        } else if (record.isTimeSignature()) {
            ++timeSignatures;
            checksum += tick * record.bytes[3];
        } else if (record.isEndOfTrack()) {
            ++ends;
            checksum += tick;
        }
    }
    unsigned long long bars = 0;
    for (TempoMapItem item : map)
        bars += TempoMapItems::repeats(item);
    std::printf("tracks=%u events=%d tempo=%llu timesig=%llu eot=%llu csum=%llu items=%d bars=%llu\n",
                tracks, int(events.size()), tempo, timeSignatures, ends, checksum,
                int(map.size()), bars);
    if (repeat > 0)
        std::fprintf(stderr, "%.3f\n", fastest / 1e6);
    return 0;
}
