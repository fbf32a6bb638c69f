#include "midi/RtMidiComms.h"

#include "common/Log.h"
#include "midi/MIDIBackend.h"
#include "midi/MIDIDeviceError.h"
#include "midi/MIDIDiagnostics.h"
#include "midi/PortName.h"
#include "midi/SysExReceivePath.h"

namespace {

template <typename Device>
void listPorts(Device& device, QVector<QString>& names)
{
    names.clear();
    const RtMidi::Api api = device.api();
    const unsigned int count = device.portCount();
    for (unsigned int port = 0; port < count; ++port)
        names.append(PortName::shown(api, QString::fromStdString(device.portName(port)), port));
}

template <typename Device>
QVector<MIDIComms::PortInfo> portsOf(Device& device)
{
    QVector<MIDIComms::PortInfo> ports;
    const RtMidi::Api api = device.api();
    const unsigned int count = device.portCount();
    for (unsigned int port = 0; port < count; ++port) {
        const QString raw = QString::fromStdString(device.portName(port));
        ports << MIDIComms::PortInfo{PortName::shown(api, raw, port), raw,
                                     PortName::belongsTo(api, raw, port, PortName::kDevice)};
    }
    return ports;
}

// The first port of `device` that belongs to `wanted`, or -1.
template <typename Device>
int findPort(Device& device, const QString& wanted)
{
    const RtMidi::Api api = device.api();
    const unsigned int count = device.portCount();
    for (unsigned int port = 0; port < count; ++port)
        if (PortName::belongsTo(api, QString::fromStdString(device.portName(port)), port, wanted))
            return int(port);
    return -1;
}

} // namespace

// While the device is away the connection poll destroys and re-makes this
// service every two seconds. On JACK a client costs some 20 ms of CPU to
// open and as much to close, and the server wakes it in every cycle while it
// is active: so both devices use the process's one shared client, which
// outlives the services, is active only while a port is open, and notices a
// server that goes away. The other back ends make theirs with the service:
// none of them runs an idle client in a cycle.
RtMidiComms::RtMidiComms(MIDISink sink)
    : MIDIComms(std::move(sink))
    , mOutDevice(kClientName, MIDIBackend::JackClient::Shared)
    , mInDevice(kClientName, MIDIBackend::JackClient::Shared)
    // Every RtMidi back end reads its port lists afresh on each call, and a
    // service made before any back end was reachable finds one on the next
    // poll, so polling is always worth it.
    , mPollSupported(true)
{
    MIDIDiagnostics::report("using back end " + MIDIBackend::apiName(api()));
}

RtMidiComms::~RtMidiComms()
{
    // Unreachable for senders first; the input's close then waits for a
    // receive callback that may have been waiting to send.
    withdraw();
    mInDevice.close();
    mOutDevice.close();
}

void RtMidiComms::openInput(int port)
{
    mInDevice.close();
    if (port < 0)
        return;
    try {
        mInDevice.open(unsigned(port));
    } catch (const MIDIDeviceError& e) {
        MIDIDiagnostics::report(e.what());
        return;
    }
    // Failures from here on reach the caller.
    mInDevice.setReceiver(this, kLongestSysEx);
    mInDevice.startRecording();
}

void RtMidiComms::openOutput(int port)
{
    mOutDevice.close();
    if (port < 0)
        return;
    try {
        mOutDevice.open(unsigned(port));
    } catch (const MIDIDeviceError& e) {
        MIDIDiagnostics::report(e.what());
    }
}

void RtMidiComms::closeInput()
{
    mInDevice.close();
}

void RtMidiComms::closeOutput()
{
    mOutDevice.close();
}

void RtMidiComms::sendSysEx(const std::uint8_t* bytes, std::uint32_t length, bool rethrow)
{
    std::lock_guard<std::mutex> guard(mSendMsgLock);
    if (!mOutDevice.isOpen())
        return;
    try {
        mSendMsg.setMsg(bytes, length);
        mLastSent.store(mOutDevice.sendMsg(mSendMsg));
    } catch (const std::exception& e) {
        QVN_LOG << " >> sending SYSEX Msg FAILED! ";
        QVN_LOG << "MIDI:" << e.what();
        // A transfer waiting for an answer to what never left would only end
        // by its time-out.
        if (sink().sendFailed)
            sink().sendFailed(QString::fromLocal8Bit(e.what()), isMidiSystemGone());
        if (rethrow)
            throw;
    }
}

bool RtMidiComms::isInputOpen()
{
    return mInDevice.isOpen();
}

bool RtMidiComms::isOutputOpen()
{
    return mOutDevice.isOpen();
}

void RtMidiComms::inputPortNames(QVector<QString>& names)
{
    listPorts(mInDevice, names);
}

void RtMidiComms::outputPortNames(QVector<QString>& names)
{
    listPorts(mOutDevice, names);
}

QString RtMidiComms::inputPortRawName(int port)
{
    return port < 0 ? QString() : QString::fromStdString(mInDevice.portName(unsigned(port)));
}

QString RtMidiComms::outputPortRawName(int port)
{
    return port < 0 ? QString() : QString::fromStdString(mOutDevice.portName(unsigned(port)));
}

QVector<MIDIComms::PortInfo> RtMidiComms::inputPorts()
{
    return portsOf(mInDevice);
}

QVector<MIDIComms::PortInfo> RtMidiComms::outputPorts()
{
    return portsOf(mOutDevice);
}

void RtMidiComms::openPortsByName(QString inputName, QString outputName)
{
    const int output = mOutDevice.isOpen() ? -1 : findPort(mOutDevice, outputName);
    // On JACK the first of the two connections is the one that wakes the
    // other side, and that should start from the client opened last (see
    // JackMidiClient::openedAfter): ours, when the device was there before.
    const bool outputFirst = output >= 0 && mOutDevice.openedAfter(unsigned(output));
    if (outputFirst)
        openOutput(output);
    if (!mInDevice.isOpen()) {
        const int port = findPort(mInDevice, inputName);
        if (port >= 0)
            openInput(port);
    }
    if (output >= 0 && !outputFirst)
        openOutput(output);
}

bool RtMidiComms::isDevicePresent()
{
    return !mPollSupported || findPort(mInDevice, PortName::kDevice) >= 0;
}

bool RtMidiComms::canPollDevice()
{
    return mPollSupported;
}

std::uint64_t RtMidiComms::lastSentNumber()
{
    return mLastSent.load();
}

bool RtMidiComms::wentOutBefore(std::uint64_t number, std::uint64_t arrival)
{
    return mOutDevice.wentOutBefore(number, arrival);
}

bool RtMidiComms::isMidiSystemGone()
{
    return !mInDevice.isAlive() || !mOutDevice.isAlive();
}

// Neither direction found a back end that started.
bool RtMidiComms::isWithoutMidiSystem()
{
    return mInDevice.api() == RtMidi::RTMIDI_DUMMY && mOutDevice.api() == RtMidi::RTMIDI_DUMMY;
}

void RtMidiComms::onSysExReceived(const std::uint8_t* bytes, std::uint32_t count)
{
    SysExReceivePath::handOver(sink(), bytes, count);
}

void RtMidiComms::onSysExError(const std::uint8_t*, std::uint32_t)
{
    SysExReceivePath::reportBroken();
}

void RtMidiComms::receiveSysEx(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    onSysExReceived(buffer, bytesRecorded);
}

void RtMidiComms::sysExError(const std::uint8_t* buffer, std::uint32_t bytesRecorded)
{
    onSysExError(buffer, bytesRecorded);
}
