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

    if ((mDivision & 0x8000) == 0) {
        mTickRate = mDivision & 0x7FFF;
    } else {
        double frameRate = -std::int8_t(mDivision >> 8);
        if (frameRate == 29)
            frameRate = 29.97;
        mTickRate = frameRate * (mDivision & 0xFF);
        mTimeCode = true;
    }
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
        if (mSize - position < 8 || std::memcmp(mBytes + position, "MTrk", 4) != 0)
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

    // Track 0's tempo changes, of several at one tick the last.
    Event event;
    std::uint32_t tick = 0;
    while (step(mTracks[0], event)) {
        tick += event.delta;
        if (event.status == 0xFF && event.restSize == 5 && event.rest[0] == 0x51 && event.rest[1] == 0x03) {
            const double seconds = mTickRate > 0 ? 0.000001 * readTempo(event.rest + 2) / mTickRate : 0;
            const TempoChange change{tick, seconds};
            if (tick > mTempoList.last().tick)
                mTempoList.append(change);
            else
                mTempoList.last() = change;
        }
    }
    resetTrack(0);
}

bool MidiFileIn::readVarLength(qint64& position, std::uint32_t& value) const
{
    value = 0;
    std::uint8_t byte;
    do {
        if (position >= mSize)
            return false;
        byte = mBytes[position++];
        value = (value << 7) | (byte & 0x7F);
    } while (byte & 0x80);
    return true;
}

bool MidiFileIn::parseEvent(qint64& position, std::uint8_t& runningStatus, Event& event) const
{
    qint64 at = position;
    if (!readVarLength(at, event.delta) || at >= mSize)
        return false;
    const std::uint8_t first = mBytes[at];
    qint64 remaining;
    if (first == 0xFF || first == 0xF0 || first == 0xF7) {
        // Meta event (status, type) or system exclusive (status): then the
        // length as a variable-length quantity and that many data bytes.
        runningStatus = 0;
        event.status = first;
        event.rest = mBytes + ++at;
        if (first == 0xFF && at++ >= mSize)
            return false;
        qint64 lengthEnd = at;
        std::uint32_t length;
        if (!readVarLength(lengthEnd, length))
            return false;
        remaining = (lengthEnd - at) + qint64(length);
    } else if (first & 0x80) {
        if (first > 0xF0)
            return false;
        runningStatus = event.status = first;
        event.rest = mBytes + ++at;
        remaining = isProgramOrPressure(first) ? 1 : 2;
    } else {
        // A data byte: the running status is implied.
        if (!(runningStatus & 0x80))
            return false;
        event.status = runningStatus;
        event.rest = mBytes + at;
        remaining = isProgramOrPressure(runningStatus) ? 1 : 2;
    }
    if (remaining > mSize - at)
        return false;
    position = at + remaining;
    event.restSize = (mBytes + position) - event.rest;
    return true;
}

bool MidiFileIn::step(Track& track, Event& event)
{
    if (exhausted(track))
        return false;
    qint64 position = track.position;
    if (mFailed || !parseEvent(position, track.runningStatus, event)) {
        mFailed = true;
        QVN_LOG << "MidiFileIn::getNextEvent: file read error!";
        return false;
    }
    track.position = position;
    return true;
}

bool MidiFileIn::nextEvent(unsigned track, Event& event)
{
    if (track >= mTrackCount) {
        QVN_LOG << "MidiFileIn::getNextEvent: invalid track argument (" << track << ").";
        return false;
    }
    Track& t = mTracks[int(track)];
    if (!step(t, event))
        return false;
    if (!mTimeCode)
        updateTickSeconds(t, event);
    return true;
}

std::uint32_t MidiFileIn::getNextEvent(QByteArray& event, unsigned track)
{
    Event view;
    if (!nextEvent(track, view)) {
        event.resize(0);
        return 0;
    }
    event.resize(int(view.size()));
    event[0] = char(view.status);
    std::memcpy(event.data() + 1, view.rest, size_t(view.restSize));
    return view.delta;
}

void MidiFileIn::updateTickSeconds(Track& track, const Event& event)
{
    if (mFormat != 1) {
        // A tempo event shorter than its three data bytes is not read past its end.
        const int ticksPerQuarter = mDivision & 0x7FFF;
        if (event.status == 0xFF && event.restSize >= 5 && event.rest[0] == 0x51 && ticksPerQuarter > 0)
            track.secondsPerTick = 0.000001 * readTempo(event.rest + 2) / ticksPerQuarter;
        return;
    }
    track.tickCounter += event.delta;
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
    Event event;
    while (position - t.firstEvent < t.length) {
        if (!parseEvent(position, runningStatus, event)) {
            QVN_LOG << "MidiFileIn: track" << track << "cannot be read past tick" << tick;
            break;
        }
        tick += event.delta;
        if (event.isEndOfTrack())
            break;
    }
    return tick;
}

bool probeMidiFile(const QString& path)
{
    return MidiFileIn(path).isValid();
}
