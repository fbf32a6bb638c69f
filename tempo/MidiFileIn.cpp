#include "tempo/MidiFileIn.h"

#include "common/Log.h"

#include <cstring>

namespace {

// A pipe or device offered as a MIDI file is read up to this much.
constexpr qint64 kSequentialReadLimit = 64 * 1024 * 1024;

// The three data bytes of a tempo event: microseconds per quarter note.
std::uint32_t readTempo(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[2];
}

bool isProgramOrPressure(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0;
}

} // namespace

MidiFileIn::MidiFileIn(const QString& path)
    : mName(path)
    , mFile(path)
{
    // QFile opens by the file system's encoding of the name, so any path the
    // user can pick opens, and other programs may keep reading or writing it.
    if (!mFile.open(QIODevice::ReadOnly)) {
        QVN_LOG << "MidiFileIn: error opening or finding file (" << mName << ").";
        return;
    }
    if (mFile.isSequential()) {
        mOwnedBytes = mFile.read(kSequentialReadLimit);
    } else if (mFile.size() > 0) {
        mBytes = mFile.map(0, mFile.size());
        if (mBytes)
            mSize = mFile.size();
        else
            mOwnedBytes = mFile.readAll();
    }
    if (!mBytes) {
        mBytes = reinterpret_cast<const std::uint8_t*>(mOwnedBytes.constData());
        mSize = mOwnedBytes.size();
    }
    open();
}

MidiFileIn::MidiFileIn(const QByteArray& bytes, const QString& name)
    : mName(name)
    , mOwnedBytes(bytes)
    , mBytes(reinterpret_cast<const std::uint8_t*>(mOwnedBytes.constData()))
    , mSize(mOwnedBytes.size())
{
    open();
}

MidiFileIn::~MidiFileIn() = default;

void MidiFileIn::open()
{
    mValid = readHeader() && indexTracks();
    if (mValid)
        buildTempoList();
}

std::uint32_t MidiFileIn::readBig(qint64 position, int count) const
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | mBytes[position + i];
    return value;
}

bool MidiFileIn::readHeader()
{
    if (mSize < 8)
        return false;
    if (std::memcmp(mBytes, "MThd", 4) != 0 || readBig(4, 4) != 6) {
        QVN_LOG << "MidiFileIn: file (" << mName << ") does not appear to be a MIDI file!";
        return false;
    }
    if (mSize < 10)
        return false;
    mFormat = std::int16_t(readBig(8, 2));
    if (mFormat < 0 || mFormat > 2) {
        QVN_LOG << "MidiFileIn: the file (" << mName << ") format is invalid!";
        return false;
    }
    if (mSize < 12)
        return false;
    mTrackCount = readBig(10, 2);
    if (mFormat == 0 && mTrackCount != 1) {
        QVN_LOG << "MidiFileIn: invalid number of tracks (>1) for a file format = 0!";
        return false;
    }
    if (mTrackCount == 0) {
        // Nothing to read a tempo map from.
        QVN_LOG << "MidiFileIn: the file (" << mName << ") declares no track!";
        return false;
    }
    if (mSize < 14)
        return false;
    mDivision = std::int16_t(readBig(12, 2));

    mTimeCode = false;
    if ((mDivision & 0x8000) == 0) {
        mTickRate = mDivision & 0x7FFF;
    } else {
        double frameRate = -std::int8_t(mDivision >> 8);
        if (frameRate == 29)
            frameRate = 29.97;
        mTickRate = frameRate * (mDivision & 0xFF);
        mTimeCode = true;
    }
    mTimeCodeFile = mTimeCode;
    return true;
}

bool MidiFileIn::indexTracks()
{
    // A tick rate of 0 has no meaningful tick length; keep it 0 rather than
    // infinite.
    double startSeconds = 0;
    if (mTickRate > 0)
        startSeconds = (mTimeCode ? 1.0 : 0.5) / mTickRate;
    qint64 position = 14;
    mTracks.reserve(int(mTrackCount));
    for (unsigned i = 0; i < mTrackCount; ++i) {
        if (position < 0 || mSize - position < 8 || std::memcmp(mBytes + position, "MTrk", 4) != 0)
            return false;
        Track track;
        track.length = readBig(position + 4, 4);
        position += 8;
        track.firstEvent = track.position = position;
        track.secondsPerTick = startSeconds;
        mTracks.append(track);
        // The chunk's data is skipped unchecked: a short last chunk shows as
        // a read error when its events are read.
        position += track.length;
    }
    return true;
}

void MidiFileIn::buildTempoList()
{
    mTempoList.append(TempoChange{0, mTracks[0].secondsPerTick});
    if (mFormat != 1 || mTimeCode)
        return;

    // Reading under the time-code flag leaves seconds per tick alone.
    mTimeCode = true;
    QByteArray event;
    std::uint32_t tick = 0;
    for (;;) {
        tick += getNextEvent(event, 0);
        if (event.isEmpty())
            break;
        const auto* e = reinterpret_cast<const std::uint8_t*>(event.constData());
        if (event.size() == 6 && e[0] == 0xFF && e[1] == 0x51 && e[2] == 0x03) {
            const double seconds = mTickRate > 0 ? 0.000001 * readTempo(e + 3) / mTickRate : 0;
            const TempoChange change{tick, seconds};
            if (tick > mTempoList.last().tick)
                mTempoList.append(change);
            else
                mTempoList.last() = change;
        }
    }
    resetTrack(0);
    for (Track& track : mTracks) {
        track.tickCounter = 0;
        track.tempoIndex = 0;
    }
    mTimeCode = false;
}

bool MidiFileIn::readVarLength(qint64& position, std::uint32_t& value) const
{
    value = 0;
    std::uint8_t byte;
    do {
        if (position < 0 || position >= mSize)
            return false;
        byte = mBytes[position++];
        value = (value << 7) | (byte & 0x7F);
    } while (byte & 0x80);
    return true;
}

bool MidiFileIn::parseEvent(qint64& position, std::uint8_t& runningStatus, EventSpan& span) const
{
    qint64 at = position;
    if (!readVarLength(at, span.delta) || at >= mSize)
        return false;
    span.impliedStatus = 0;
    span.begin = at;
    const std::uint8_t status = mBytes[at++];
    qint64 remaining;
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
        // Meta event (status, type) or system exclusive (status): then the
        // length as a variable-length quantity and that many data bytes.
        runningStatus = 0;
        if (status == 0xFF) {
            if (at >= mSize)
                return false;
            ++at;
        }
        qint64 lengthEnd = at;
        std::uint32_t length;
        if (!readVarLength(lengthEnd, length))
            return false;
        remaining = (lengthEnd - at) + qint64(length);
    } else if (status & 0x80) {
        if (status > 0xF0)
            return false;
        runningStatus = status;
        remaining = isProgramOrPressure(status) ? 1 : 2;
    } else {
        if (!(runningStatus & 0x80))
            return false;
        span.impliedStatus = runningStatus;
        remaining = isProgramOrPressure(runningStatus) ? 0 : 1;
    }
    if (remaining > mSize - at)
        return false;
    span.end = at + remaining;
    position = span.end;
    return true;
}

std::uint32_t MidiFileIn::getNextEvent(QByteArray& event, unsigned track)
{
    event.resize(0);
    if (track >= mTrackCount) {
        QVN_LOG << "MidiFileIn::getNextEvent: invalid track argument (" << track << ").";
        return 0;
    }
    Track& t = mTracks[int(track)];
    if (exhausted(t))
        return 0;
    EventSpan span;
    qint64 position = t.position;
    if (mFailed || !parseEvent(position, t.runningStatus, span)) {
        mFailed = true;
        QVN_LOG << "MidiFileIn::getNextEvent: file read error!";
        return 0;
    }
    const int implied = span.impliedStatus ? 1 : 0;
    event.resize(implied + int(span.end - span.begin));
    char* out = event.data();
    if (implied)
        *out++ = char(span.impliedStatus);
    std::memcpy(out, mBytes + span.begin, size_t(span.end - span.begin));
    if (!mTimeCode)
        updateTickSeconds(t, event, span.delta);
    t.position = position;
    return span.delta;
}

void MidiFileIn::updateTickSeconds(Track& track, const QByteArray& event, std::uint32_t delta)
{
    if (mFormat != 1) {
        // A tempo event shorter than its three data bytes is not read past its end.
        const auto* e = reinterpret_cast<const std::uint8_t*>(event.constData());
        const int ticksPerQuarter = mDivision & 0x7FFF;
        if (event.size() >= 6 && e[0] == 0xFF && e[1] == 0x51 && ticksPerQuarter > 0)
            track.secondsPerTick = 0.000001 * readTempo(e + 3) / ticksPerQuarter;
        return;
    }
    track.tickCounter += delta;
    if (track.tempoIndex < std::uint32_t(mTempoList.size())
        && track.tickCounter >= mTempoList[int(track.tempoIndex)].tick) {
        track.secondsPerTick = mTempoList[int(track.tempoIndex)].secondsPerTick;
        ++track.tempoIndex;
    }
}

double MidiFileIn::getTickSeconds(unsigned track) const
{
    if (track >= mTrackCount) {
        QVN_LOG << "MidiFileIn::getTickSeconds: invalid track argument (" << track << ").";
        return 0;
    }
    return mTracks[int(track)].secondsPerTick;
}

void MidiFileIn::resetTrack(unsigned track)
{
    if (track >= mTrackCount) {
        QVN_LOG << "MidiFileIn::getNextEvent: invalid track argument (" << track << ").";
        return;
    }
    Track& t = mTracks[int(track)];
    t.position = t.firstEvent;
    t.runningStatus = 0;
    t.secondsPerTick = mTempoList.first().secondsPerTick;
    // The tempo list is followed from the start again.
    t.tickCounter = 0;
    t.tempoIndex = 0;
}

std::uint64_t MidiFileIn::trackEndTick(unsigned track) const
{
    if (!mValid || track >= mTrackCount)
        return 0;
    const Track& t = mTracks[int(track)];
    qint64 position = t.firstEvent;
    std::uint8_t runningStatus = 0;
    std::uint64_t tick = 0;
    EventSpan span;
    while (position - t.firstEvent < t.length) {
        if (!parseEvent(position, runningStatus, span)) {
            QVN_LOG << "MidiFileIn: track" << track << "cannot be read past tick" << tick;
            break;
        }
        tick += span.delta;
        if (!span.impliedStatus && mBytes[span.begin] == 0xFF && span.end - span.begin >= 2
            && mBytes[span.begin + 1] == 0x2F)
            break;
    }
    return tick;
}

bool probeMidiFile(const QString& path)
{
    return MidiFileIn(path).isValid();
}
