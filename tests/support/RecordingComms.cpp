#include "support/RecordingComms.h"

std::vector<RecordingComms::Message> RecordingComms::Bus::messages() const
{
    std::lock_guard<std::mutex> guard(lock);
    return sent;
}

QList<int> RecordingComms::Bus::codes() const
{
    std::lock_guard<std::mutex> guard(lock);
    QList<int> codes;
    // A message too short for a code gives -1 and keeps its place, so that the list matches
    // messages() index for index.
    for (const Message& message : sent)
        codes << (message.size() > 7 ? int(message[7]) : -1);
    return codes;
}

void RecordingComms::Bus::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    // The times in wentOut stay, so numbers given out by lastSentNumber() keep their meaning.
    sent.clear();
}

void RecordingComms::Bus::setPresent(bool isPresent)
{
    std::lock_guard<std::mutex> guard(lock);
    present = isPresent;
}

void RecordingComms::Bus::setMidiSystem(bool running)
{
    std::lock_guard<std::mutex> guard(lock);
    midiSystem = running;
}

std::function<MIDIComms*(const MIDISink&)> RecordingComms::maker(std::shared_ptr<Bus> bus)
{
    // It receives nothing, and a send into it never fails.
    return [bus](const MIDISink&) { return new RecordingComms(bus); };
}

RecordingComms::RecordingComms(std::shared_ptr<Bus> bus)
    : mBus(std::move(bus))
{
    std::lock_guard<std::mutex> guard(mBus->lock);
    mMidiSystem = mBus->midiSystem;
    ++mBus->created;
}

RecordingComms::~RecordingComms()
{
    withdraw();
    std::lock_guard<std::mutex> guard(mBus->lock);
    ++mBus->destroyed;
}

QStringList RecordingComms::listed(bool input) const
{
    if (!mMidiSystem)
        return QStringList();
    std::lock_guard<std::mutex> guard(mBus->lock);
    QStringList names = input ? mBus->inputs : mBus->outputs;
    if (!mBus->present)
        names.removeAll(QStringLiteral("QuavrintSYNC"));
    return names;
}

void RecordingComms::openInput(int port)
{
    // A number outside the list closes the port, even if another one was open.
    mInput = (port >= 0 && port < listed(true).size()) ? port : -1;
}

void RecordingComms::openOutput(int port)
{
    mOutput = (port >= 0 && port < listed(false).size()) ? port : -1;
}

void RecordingComms::closeInput()
{
    mInput = -1;
}

void RecordingComms::closeOutput()
{
    mOutput = -1;
}

void RecordingComms::sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool)
{
    if (mOutput < 0)
        return;
    std::lock_guard<std::mutex> guard(mBus->lock);
    mBus->sent.emplace_back(bytes, bytes + length);
    // Pushed under the same lock as the message: message number n went out at wentOut[n - 1].
    mBus->wentOut.push_back(mBus->clock);
}

std::uint64_t RecordingComms::lastSentNumber()
{
    std::lock_guard<std::mutex> guard(mBus->lock);
    // 0 is no message's number; wentOutBefore() answers false for it.
    return mBus->keepsTime ? mBus->wentOut.size() : 0;
}

bool RecordingComms::wentOutBefore(std::uint64_t number, std::uint64_t arrival)
{
    std::lock_guard<std::mutex> guard(mBus->lock);
    // Numbers start at 1, and equal times do not count: a message sent at 5 is before an arrival
    // at 6, not before one at 5.
    return number >= 1 && number <= mBus->wentOut.size() && mBus->wentOut[number - 1] < arrival;
}

bool RecordingComms::isInputOpen()
{
    return mInput >= 0;
}

bool RecordingComms::isOutputOpen()
{
    return mOutput >= 0;
}

void RecordingComms::inputPortNames(QVector<QString>& names)
{
    names = listed(true).toVector();
}

void RecordingComms::outputPortNames(QVector<QString>& names)
{
    names = listed(false).toVector();
}

void RecordingComms::openPortsByName(QString inputName, QString outputName)
{
    if (!isInputOpen()) {
        const int port = listed(true).indexOf(inputName);
        if (port >= 0)
            openInput(port);
    }
    if (!isOutputOpen()) {
        const int port = listed(false).indexOf(outputName);
        if (port >= 0)
            openOutput(port);
    }
}

bool RecordingComms::isDevicePresent()
{
    // Without polling an absence cannot be noticed, so the device counts as present.
    if (!canPollDevice())
        return true;
    return listed(true).contains(QStringLiteral("QuavrintSYNC"));
}

bool RecordingComms::canPollDevice()
{
    std::lock_guard<std::mutex> guard(mBus->lock);
    return mBus->canPoll;
}

bool RecordingComms::isWithoutMidiSystem()
{
    return !mMidiSystem;
}
