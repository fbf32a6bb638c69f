#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QVector>

#include <cstdint>

// Reads Standard MIDI Files: checks the header, indexes the track chunks and
// hands out the events of any track one at a time with their delta times,
// following the tempo to keep each track's current seconds per tick.
//
// The file is mapped (or read) once at construction and parsed from memory;
// tracks may be read in any interleaving. The reader never throws: problems
// are debug log lines, and a file refused while opening leaves it not valid.
class MidiFileIn
{
    Q_DECLARE_TR_FUNCTIONS(MidiFileIn)

public:
    // Why a file is not valid.
    enum class Failure { None, Unreadable, NotMidi, Damaged };

    // Opens `path` (any name the file system takes; regular files only, so
    // that a FIFO or a device is neither opened nor waited for).
    explicit MidiFileIn(const QString& path);
    // Reads the file's bytes from memory; `name` is used in the log lines.
    MidiFileIn(const QByteArray& bytes, const QString& name);
    ~MidiFileIn();

    MidiFileIn(const MidiFileIn&) = delete;
    MidiFileIn& operator=(const MidiFileIn&) = delete;

    bool isValid() const { return mValid; }
    Failure failure() const { return mFailure; }
    // The reason of the failure for messages: the system's when the file
    // could not be read.
    QString errorString() const;
    // Ticks per quarter note; for a time-code file, ticks per second.
    double tickRate() const { return mTickRate; }
    bool isTimeCode() const { return mTimeCode; }
    int format() const { return mFormat; }
    unsigned trackCount() const { return mTrackCount; }
    int division() const { return mDivision; }

    // One event as it stands in the file, a running status made explicit:
    // the status byte, then the bytes that follow it in the file.
    struct Event
    {
        std::uint32_t delta = 0;
        std::uint8_t status = 0;
        const std::uint8_t* rest = nullptr; // into the reader's bytes
        qint64 restSize = 0;

        qint64 size() const { return 1 + restSize; }
        bool isMeta(std::uint8_t type) const { return status == 0xFF && restSize >= 1 && rest[0] == type; }
        bool isEndOfTrack() const { return isMeta(0x2F); }
    };

    // The next event of `track`; false when the track is used up or cannot
    // be read further. Valid while the reader exists.
    bool nextEvent(unsigned track, Event& event);
    // The same, copied into `event`, returning its delta time; an empty
    // event with 0 means the track is used up or cannot be read further.
    std::uint32_t getNextEvent(QByteArray& event, unsigned track);
    double getTickSeconds(unsigned track) const;
    // Back to the track's first event.
    void resetTrack(unsigned track);

    // Walks one track from its first event on its own: the track's read
    // position and the reader's failure stay as they are, so a track can be
    // walked again, and another track read before it does not fail it.
    class Cursor
    {
    public:
        Cursor(const MidiFileIn& reader, unsigned track);
        // The next event; false when the track's bytes are used up or the
        // rest cannot be read (readError() then tells which).
        bool next(Event& event);
        bool readError() const { return mReadError; }

    private:
        const MidiFileIn& mReader;
        qint64 mFirstEvent = 0;
        qint64 mLength = 0;
        qint64 mPosition = 0;
        std::uint8_t mRunningStatus = 0;
        bool mReadError = false;
    };

    // What walking a track through finds.
    struct TrackScan
    {
        // Its first end-of-track event, or its last readable event when it has none.
        std::uint64_t endTick = 0;
        bool readError = false;     // the walk stopped at bytes it could not read
        bool hasTempo = false;      // it holds a tempo event
        bool hasTimeSignature = false;
    };
    // Leaves the track's state alone; logs where a read error stops it.
    TrackScan scanTrack(unsigned track) const;
    // scanTrack(track).endTick
    std::uint64_t trackEndTick(unsigned track) const;

private:
    struct Track
    {
        qint64 firstEvent = 0;
        qint64 length = 0;
        qint64 position = 0;
        std::uint8_t runningStatus = 0;
    };
    // A track's seconds per tick follow the events read from it. Nothing in
    // the conversion asks for them, so they are worked out only when asked
    // for, by going over the events read since the last time.
    struct TickState
    {
        qint64 position = 0;
        std::uint8_t runningStatus = 0;
        std::uint32_t tickCounter = 0;
        std::uint32_t tempoIndex = 0;
        double secondsPerTick = 0;
        bool atFirstTempo = false; // secondsPerTick is the tempo list's first entry
    };
    struct TempoChange
    {
        std::uint32_t tick;
        double secondsPerTick;
    };
    void open();
    bool readHeader();
    bool indexTracks();
    void checkTempoTrack();
    // Track 0's tempo changes (format 1), built when first needed.
    const QVector<TempoChange>& tempoList() const;
    // Parses the event at `position` under `runningStatus` (both updated);
    // false when the bytes cannot be read as an event.
    bool parseEvent(qint64& position, std::uint8_t& runningStatus, Event& event) const;
    // Steps `track` over its next event, leaving its seconds per tick alone;
    // false when the track is used up or cannot be read (logged, and the
    // reader stays failed).
    bool step(Track& track, Event& event);
    bool exhausted(const Track& track) const { return track.position - track.firstEvent >= track.length; }
    void applyTickSeconds(TickState& state, const Event& event) const;
    std::uint32_t readBig(qint64 position, int count) const;

    QString mName;
    QFile mFile;
    QByteArray mOwnedBytes;
    const std::uint8_t* mBytes = nullptr;
    qint64 mSize = 0;

    double mTickRate = 0;
    unsigned mTrackCount = 0;
    int mFormat = 0;
    int mDivision = 0;
    bool mTimeCode = false;     // the division is in time-code form
    bool mValid = false;
    Failure mFailure = Failure::None;
    QString mReadError;
    bool mFailed = false;       // once a read failed, every later read fails
    double mStartSeconds = 0;   // a track's seconds per tick before any tempo
    QVector<Track> mTracks;
    mutable QVector<TickState> mTickStates;
    mutable QVector<TempoChange> mTempoList; // empty until built
};

// Whether `path` names a valid Standard MIDI File; when not, why.
bool probeMidiFile(const QString& path, MidiFileIn::Failure* failure = nullptr, QString* reason = nullptr);
