// Reads one MIDI file and converts its tempo map the way a slot row does
// (one read: is it a MIDI file, its map converted while track 0 is read, no
// list of its events kept), then prints what it found in the format of the
// packaged readers it is timed against:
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

// What the kept events add up to, counted as the conversion hands them over.
struct Tally
{
    unsigned long long events = 0, tick = 0, checksum = 0, tempo = 0, timeSignatures = 0, ends = 0;

    void add(const TempoEventRecord& record)
    {
        ++events;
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
};

// One read of the file: its check and its map.
bool convertAsTheRowDoes(const QString& path, TempoMap& map, Tally& tally, unsigned& tracks)
{
    const MidiFileIn reader(path);
    tracks = reader.trackCount();
    tally = Tally();
    return TempoConversion::convert(reader, map, nullptr,
                                    [&tally](const TempoEventRecord& record) { tally.add(record); });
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

    TempoMap map;
    Tally tally;
    unsigned tracks = 0;
    qint64 fastest = -1;
    for (int run = 0; run < (repeat > 0 ? repeat : 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!convertAsTheRowDoes(path, map, tally, tracks)) {
            std::fprintf(stderr, "qvn-tempo-bench: %s holds no tempo map\n", argv[arg]);
            return 1;
        }
        const qint64 elapsed = timer.nsecsElapsed();
        if (fastest < 0 || elapsed < fastest)
            fastest = elapsed;
    }

    unsigned long long bars = 0;
    for (TempoMapItem item : map)
        bars += TempoMapItems::repeats(item);
    std::printf("tracks=%u events=%llu tempo=%llu timesig=%llu eot=%llu csum=%llu items=%d bars=%llu\n", tracks,
                tally.events, tally.tempo, tally.timeSignatures, tally.ends, tally.checksum, int(map.size()), bars);
    if (repeat > 0)
        std::fprintf(stderr, "%.3f\n", fastest / 1e6);
    return 0;
}
