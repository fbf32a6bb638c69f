// Any bytes as a MIDI file: the reader's checks, every track read to its end
// in turns with the seconds per tick, then the tempo map made of track 0.
#include "common/Log.h"
#include "tempo/MidiFileIn.h"
#include "tempo/TempoConversion.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The log lines go nowhere. Formatting them costs most of a run, so only
// inputs with an odd last byte have them formatted.
void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The category itself is not const; only its accessor hands it out so.
    const_cast<QLoggingCategory&>(qvnLog()).setEnabled(QtDebugMsg, size > 0 && (data[size - 1] & 1));
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    {
        MidiFileIn reader(bytes, "fuzz.mid");
        if (!reader.isValid())
            return 0;
        const unsigned tracks = reader.trackCount();
        for (unsigned track = 0; track < tracks; ++track)
            reader.trackEndTick(track);
        // In turns, one event of each track that still has some.
        QByteArray event;
        std::vector<unsigned> reading(tracks + 1);
        for (unsigned track = 0; track <= tracks; ++track)
            reading[track] = track;
        while (!reading.empty()) {
            for (std::size_t i = reading.size(); i-- > 0;) {
                reader.getNextEvent(event, reading[i]);
                reader.getTickSeconds(reading[i]);
                if (event.isEmpty())
                    reading.erase(reading.begin() + std::ptrdiff_t(i));
            }
        }
        reader.resetTrack(tracks - 1);
        reader.getNextEvent(event, tracks - 1);
        reader.getTickSeconds(tracks - 1);
    }

    MidiFileIn reader(bytes, "fuzz.mid");
    TempoEvents events;
    if (!TempoConversion::collectTempoEvents(reader, events))
        return 0;
    TempoMap map;
    TempoConversion::convertToTempoMap(TempoConversion::timeBaseOf(reader), events, map);
    if (map.isEmpty() || map.size() > TempoConversion::kMaxItems)
        std::abort();
    return 0;
}
