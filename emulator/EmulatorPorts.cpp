#include "emulator/EmulatorPorts.h"

#include "common/Log.h"
#include "emulator/DeviceEmulator.h"
#include "midi/CLongMsg.h"
#include "midi/MIDIBackend.h"
#include "midi/PortName.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

EmulatorPorts::EmulatorPorts(DeviceEmulator& device, bool verbose)
    : mDevice(device)
    , mVerbose(verbose)
    , mOut(PortName::kDevice.toStdString(), MIDIBackend::JackClient::Shared)
    , mIn(PortName::kDevice.toStdString(), MIDIBackend::JackClient::Shared)
    , mPump([this](const MessagePump::Message& message) { send(message); })
{
}

// The input goes first so that no new answers are queued, then the pump so that no send() is
// running, and the output last.
EmulatorPorts::~EmulatorPorts()
{
    // The input first: it answers on the output.
    mIn.close();
    mPump.stop();
    mOut.close();
}

void EmulatorPorts::open()
{
    const std::string name = PortName::kDevice.toStdString();
    if (mIn.api() == RtMidi::UNIX_JACK) {
        // One client for both (see JackMidiClient), so the two ports need
        // names of their own; the client's name marks them as the device's.
        mOut.openVirtual(name + " out");
        mIn.openVirtual(name + " in");
    } else {
        mOut.openVirtual(name);
        mIn.openVirtual(name);
    }
    mIn.setReceiver(this, kLongestSysEx);
    mIn.startRecording();
    mInCycle = mIn.answerInCycle(&mCycleAnswer, mOut);
}

QString EmulatorPorts::clientName() const
{
    const std::string given = mOut.clientName();
    return given.empty() ? PortName::kDevice : QString::fromStdString(given);
}

namespace {

bool isCommand(const std::uint8_t* bytes, int length, std::uint8_t code)
{
    return SysEx::isOwnMessage(bytes, length) && length > SysEx::kCodeOffset + 1
        && bytes[SysEx::kTypeOffset] == MSG_COMMAND && bytes[SysEx::kCodeOffset] == code;
}

} // namespace

bool EmulatorPorts::answersPagesAtOnce() const
{
    // Every fault that could refuse, delay, repeat or withhold the answer to
    // an intact page, or unplug the device before it.
    const DeviceEmulatorOptions options = mDevice.options();
    const SysEx::AckMessage answer = InCyclePageAnswer::promisedAnswer();
    const DeviceEmulator::Message next(answer.begin(), answer.end());
    return mDevice.delayOf(next).count() == 0 && options.refusePage < 0 && options.silentAfterPage < 0
        && !options.refuseCompletion && !options.neverAnswer && !options.connectOnly
        && options.quitAfterSeconds == 0 && !options.refuseEveryPage && !options.repeatPageAnswers;
}

void EmulatorPorts::receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    if (mVerbose)
        QVN_LOG << "<<" << Log::hexLine(buffer, int(bytesRecorded));
    const int length = int(bytesRecorded);

    // Follows the upload as the device does, to tell its last packets.
    SysEx::PageHeader header;
    for (const std::uint8_t kind : {CMD_TEMPOMAP_PAGE_HEADER, CMD_FIRMWARE_PAGE_HEADER})
        if (isCommand(buffer, length, kind) && SysEx::parsePageHeader(buffer, length, header)) {
            mHeader = header;
            mHeaderKind = kind;
            if (header.page == 0) {
                mCopies.assign(std::size_t(header.lastPage) + 1, 0);
                mTaken.assign(std::size_t(header.lastPage) + 1, false);
                mUploadStart = std::chrono::steady_clock::now();
                mAnsweredBefore = mCycleAnswer.answered();
                // What the device sends unasked before its answers goes
                // in the cycle before the promised answer; a page too big
                // for that leaves this upload's answers to the device.
                mUnasked = mDevice.unaskedPages();
                mUnaskedInCycle = mCycleAnswer.setUnasked(mUnasked);
            }
            if (header.page < mCopies.size())
                ++mCopies[header.page];
        }
    const std::uint8_t packetKind =
        mHeaderKind == CMD_FIRMWARE_PAGE_HEADER ? CMD_FIRMWARE_PAGE_DATA : CMD_TEMPOMAP_PAGE_DATA;
    std::uint16_t number = 0;
    const bool lastPacket = mHeaderKind != 0 && isCommand(buffer, length, packetKind)
        && SysEx::parsePacketNumber(buffer, length, number) && number == SysEx::LAST_PACKET_ID;
    const bool answered = lastPacket && mCycleAnswer.settle(mHeaderKind, mHeader.page);

    std::vector<DeviceEmulator::Message> answers = mDevice.receive(buffer, length);
    const SysEx::AckMessage next = InCyclePageAnswer::promisedAnswer();
    // The request for the next page, after the pages the device sends
    // unasked, as the cycle sends them.
    const bool askedForNext = answers.size() == mUnasked.size() + 1
        && std::equal(mUnasked.begin(), mUnasked.end(), answers.begin())
        && std::equal(next.begin(), next.end(), answers.back().begin(), answers.back().end());
    if (lastPacket && mHeader.page < mTaken.size())
        for (const DeviceEmulator::Message& answer : answers)
            // A completion, confirmed or refused, answers the last page taken.
            if (answer.size() > std::size_t(SysEx::kCodeOffset)
                && ((answer[SysEx::kTypeOffset] == MSG_ACK && answer[SysEx::kCodeOffset] == CMD_REQUEST_NEXT_PAGE)
                    || answer[SysEx::kCodeOffset] == CMD_FIRMWARE_TRANSFER_COMPLETE))
                mTaken[mHeader.page] = true;
    if (answered) {
        if (askedForNext) {
            if (mVerbose)
                for (const DeviceEmulator::Message& message : answers)
                    QVN_LOG << ">>" << Log::hexLine(message.data(), int(message.size())) << "(in the JACK cycle)";
            answers.clear(); // gone in the cycle
        } else {
            QVN_LOG << "emulator: page" << mHeader.page
                    << "was answered in the JACK cycle, but the device answers it otherwise; pages are "
                       "answered from now on as they are taken";
            mInCycle = false;
        }
    }
    // Taken and the next one asked for: an intact copy of the next page will
    // be answered the same, unless that is the last one, whose answer
    // completes the upload.
    if (lastPacket && askedForNext && mInCycle && mUnaskedInCycle && mHeader.page + 1 < mHeader.lastPage
        && answersPagesAtOnce())
        mCycleAnswer.promise(mHeaderKind, std::uint16_t(mHeader.page + 1), mHeader.lastPage);
    for (DeviceEmulator::Message& answer : answers) {
        if (lastPacket && answer.size() > std::size_t(SysEx::kCodeOffset)
            && answer[SysEx::kCodeOffset] == CMD_FIRMWARE_TRANSFER_COMPLETE)
            logUploadTime();
        const std::chrono::milliseconds delay = mDevice.delayOf(answer);
        mPump.push(std::move(answer), delay);
    }
}

void EmulatorPorts::logUploadTime()
{
    if (mUploadStart == std::chrono::steady_clock::time_point())
        return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mUploadStart).count();
    const int pages = mHeader.lastPage + 1;
    // What a failed run needs to be understood without the verbose log: the
    // pages that came more than once and those never taken.
    const auto again = std::count_if(mCopies.begin(), mCopies.end(), [](int copies) { return copies > 1; });
    QStringList missing;
    for (std::size_t page = 0; page < mTaken.size(); ++page)
        if (!mTaken[page])
            missing << QString::number(page);
    QString line = QStringLiteral("emulator: an upload of %1 pages took %2 s, %3 ms a page; %4 answered in the "
                                  "JACK cycle; %5 came more than once")
                       .arg(pages)
                       .arg(seconds, 0, 'f', 2)
                       .arg(seconds * 1000.0 / pages, 0, 'f', 2)
                       .arg(mCycleAnswer.answered() - mAnsweredBefore)
                       .arg(again);
    if (!missing.isEmpty())
        line += QStringLiteral("; never taken: ") + missing.join(' ');
    QVN_LOG << line;
    mUploadStart = std::chrono::steady_clock::time_point();
}

void EmulatorPorts::sysExError(const std::uint8_t*, std::uint32_t bytesRecorded)
{
    QVN_LOG << "emulator: broken System Exclusive message of" << bytesRecorded << "bytes ignored";
}

void EmulatorPorts::send(const MessagePump::Message& message)
{
    if (mVerbose)
        QVN_LOG << ">>" << Log::hexLine(message.data(), int(message.size()));
    CLongMsg out;
    out.setMsg(message.data(), std::uint32_t(message.size()));
    // This runs on the pump's thread, out of reach of whoever queued the message, so a failure is
    // logged and that message is lost.
    try {
        mOut.sendMsg(out);
    } catch (const std::exception& e) {
        QVN_LOG << "emulator: sending failed:" << e.what();
    }
}
