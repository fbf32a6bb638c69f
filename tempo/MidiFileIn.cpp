#include "tempo/MidiFileIn.h"

#include "common/FileAccess.h"
#include "common/Log.h"

#include <cstring>

namespace {

// The three data bytes of a tempo event: microseconds per quarter note.
std::uint32_t readTempo(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 16) | (std::uint32_t(bytes[1]) << 8) | bytes[2];
}

// A variable-length quantity from [bytes, end): 7 bits a byte, high bit set
// on all but the last; no limit on its bytes, the value kept to 32 bits.
// Where it ends, or null when it runs off the end.
inline const std::uint8_t* readVarLength(const std::uint8_t* bytes, const std::uint8_t* end, std::uint32_t& value)
{
    value = 0;
    while (bytes < end) {
        const std::uint8_t byte = *bytes++;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return bytes;
    }
    return nullptr;
}

// Data bytes after a channel status: 1 for program change and channel
// pressure, 2 for the others.
inline int dataBytes(std::uint8_t status)
{
    return (status & 0xE0) == 0xC0 ? 1 : 2;
}

} // namespace

MidiFileIn::MidiFileIn(const QString& path)
    : mName(path)
{
    // Opened by the file system's spelling of the name, so any path the user
    // can pick opens, and other programs may keep reading or writing it.
    if (!FileAccess::openForReading(mFile, path, &mReadError)) {
        QVN_LOG << "MidiFileIn: error opening or finding file (" << mName << ").";
        mFailure = Failure::Unreadable;
        return;
    }
    // Read, not mapped: another program may cut the file while it is read,
    // and touching a mapped page beyond its new end ends the process.
    mOwnedBytes = mFile.readAll();
    mBytes = reinterpret_cast<const std::uint8_t*>(mOwnedBytes.constData());
    mSize = mOwnedBytes.size();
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
    if (!mValid && mFailure == Failure::None)
        mFailure = Failure::Damaged;
    if (mValid)
        checkTempoTrack();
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
    if (mSize < 8) {
        mFailure = Failure::NotMidi;
        return false;
    }
    if (std::memcmp(mBytes, "MThd", 4) != 0 || readBig(4, 4) != 6) {
        mFailure = Failure::NotMidi;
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
    // Until a tempo says otherwise, 120 beats per minute. A tick rate of 0 has
    // no meaningful tick length: 0 rather than infinite.
    if (mTickRate > 0)
        mStartSeconds = (mTimeCode ? 1.0 : 0.5) / mTickRate;
    qint64 position = 14;
    mTracks.reserve(int(mTrackCount));
    for (unsigned i = 0; i < mTrackCount; ++i) {
        if (mSize - position < 8 || std::memcmp(mBytes + position, "MTrk", 4) != 0)
            return false;
        Track track;
        track.length = readBig(position + 4, 4);
        position += 8;
        track.firstEvent = track.position = position;
        mTracks.append(track);
        TickState state;
        state.position = position;
        state.secondsPerTick = mStartSeconds;
        mTickStates.append(state);
        // The chunk's data is skipped unchecked: a short last chunk shows as
        // a read error when its events are read.
        position += track.length;
    }
    return true;
}

// Format 1 takes its tempo from track 0, which is read through once here, so
// that a damaged tempo track shows (and fails the reader) as it is opened.
void MidiFileIn::checkTempoTrack()
{
    if (mFormat != 1 || mTimeCode)
        return;
    Event event;
    while (step(mTracks[0], event)) {
    }
    resetTrack(0);
}

const QVector<MidiFileIn::TempoChange>& MidiFileIn::tempoList() const
{
    if (!mTempoList.isEmpty())
        return mTempoList;
    mTempoList.append(TempoChange{0, mStartSeconds});
    if (mFormat != 1 || mTimeCode)
        return mTempoList;
    // Of several changes at one tick the last counts; a change at tick 0
    // replaces the starting tempo. The list ends where track 0 cannot be read.
    const Track& conductor = mTracks[0];
    qint64 position = conductor.firstEvent;
    std::uint8_t runningStatus = 0;
    std::uint32_t tick = 0;
    Event event;
    while (position - conductor.firstEvent < conductor.length && parseEvent(position, runningStatus, event)) {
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
    return mTempoList;
}

inline bool MidiFileIn::parseEvent(qint64& position, std::uint8_t& runningStatus, Event& event) const
{
    const std::uint8_t* const end = mBytes + mSize;
    const std::uint8_t* at = readVarLength(mBytes + position, end, event.delta);
    if (!at || at == end)
        return false;
    const std::uint8_t first = *at;
    qint64 remaining;
    if (first < 0x80) {
        // A data byte: the running status is implied.
        if (!(runningStatus & 0x80))
            return false;
        event.status = runningStatus;
        event.rest = at;
        remaining = dataBytes(runningStatus);
    } else if (first < 0xF0) {
        runningStatus = event.status = first;
        event.rest = ++at;
        remaining = dataBytes(first);
    } else if (first == 0xFF || first == 0xF0 || first == 0xF7) {
        // Meta event (status, type) or system exclusive (status): then the
        // length as a variable-length quantity and that many data bytes.
        // The channel status in force stays: files from many programs go on
        // under running status after a text or a system exclusive event.
        event.status = first;
        event.rest = ++at;
        if (first == 0xFF && at++ == end)
            return false;
        std::uint32_t length;
        const std::uint8_t* data = readVarLength(at, end, length);
        if (!data)
            return false;
        remaining = (data - at) + qint64(length);
    } else {
        return false;
    }
    if (remaining > end - at)
        return false;
    event.restSize = (at + remaining) - event.rest;
    position = (at + remaining) - mBytes;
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
    return step(mTracks[int(track)], event);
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

void MidiFileIn::applyTickSeconds(TickState& state, const Event& event) const
{
    if (mTimeCode)
        return;
    if (mFormat != 1) {
        // A tempo event shorter than its three data bytes is not read past its end.
        const int ticksPerQuarter = mDivision & 0x7FFF;
        if (event.status == 0xFF && event.restSize >= 5 && event.rest[0] == 0x51 && ticksPerQuarter > 0)
            state.secondsPerTick = 0.000001 * readTempo(event.rest + 2) / ticksPerQuarter;
        return;
    }
    // At most one tempo change is applied per event read.
    const QVector<TempoChange>& changes = tempoList();
    state.tickCounter += event.delta;
    if (state.tempoIndex < std::uint32_t(changes.size()) && state.tickCounter >= changes[int(state.tempoIndex)].tick) {
        state.secondsPerTick = changes[int(state.tempoIndex)].secondsPerTick;
        ++state.tempoIndex;
    }
}

double MidiFileIn::getTickSeconds(unsigned track) const
{
    if (track >= mTrackCount) {
        QVN_LOG << "MidiFileIn::getTickSeconds: invalid track argument (" << track << ").";
        return 0;
    }
    TickState& state = mTickStates[int(track)];
    if (state.atFirstTempo) {
        state.secondsPerTick = tempoList().first().secondsPerTick;
        state.atFirstTempo = false;
    }
    // The events read since: they were read once, so they read again.
    const qint64 end = mTracks[int(track)].position;
    Event event;
    while (state.position < end && parseEvent(state.position, state.runningStatus, event))
        applyTickSeconds(state, event);
    return state.secondsPerTick;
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
    // The tempo list is followed from the start again.
    TickState state;
    state.position = t.firstEvent;
    state.atFirstTempo = true;
    mTickStates[int(track)] = state;
}

MidiFileIn::Cursor::Cursor(const MidiFileIn& reader, unsigned track)
    : mReader(reader)
{
    if (track < reader.mTrackCount) {
        const Track& t = reader.mTracks[int(track)];
        mFirstEvent = mPosition = t.firstEvent;
        mLength = t.length;
    }
}

bool MidiFileIn::Cursor::next(Event& event)
{
    if (mReadError || mPosition - mFirstEvent >= mLength)
        return false;
    if (!mReader.parseEvent(mPosition, mRunningStatus, event)) {
        mReadError = true;
        return false;
    }
    return true;
}

MidiFileIn::TrackScan MidiFileIn::scanTrack(unsigned track) const
{
    TrackScan scan;
    if (!mValid || track >= mTrackCount)
        return scan;
    Cursor cursor(*this, track);
    Event event;
    while (cursor.next(event)) {
        scan.endTick += event.delta;
        if (event.isEndOfTrack())
            break;
        // As the conversion keeps them: FF 51 03 and FF 58 04 with their data.
        scan.hasTempo = scan.hasTempo || (event.isMeta(0x51) && event.restSize >= 5 && event.rest[1] == 0x03);
        scan.hasTimeSignature =
            scan.hasTimeSignature || (event.isMeta(0x58) && event.restSize >= 6 && event.rest[1] == 0x04);
    }
    scan.readError = cursor.readError();
    if (scan.readError)
        QVN_LOG << "MidiFileIn: track" << track << "cannot be read past tick" << scan.endTick;
    return scan;
}

std::uint64_t MidiFileIn::trackEndTick(unsigned track) const
{
    return scanTrack(track).endTick;
}

QString MidiFileIn::errorString() const
{
    switch (mFailure) {
    case Failure::None:
        break;
    case Failure::Unreadable:
        return mReadError;
    case Failure::NotMidi:
        return tr("It is not a Standard MIDI File");
    case Failure::Damaged:
        return tr("It is a damaged MIDI file");
    }
    return QString();
}

bool probeMidiFile(const QString& path, MidiFileIn::Failure* failure, QString* reason)
{
    const MidiFileIn reader(path);
    if (failure)
        *failure = reader.failure();
    if (reason)
        *reason = reader.errorString();
    return reader.isValid();
}
