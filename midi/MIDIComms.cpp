#include "midi/MIDIComms.h"

#include "midi/MessagePump.h"
#include "midi/PortName.h"

MIDIComms::MIDIComms(MIDISink sink)
    : Singleton<MIDIComms>(this)
    , mSink(std::move(sink))
{
}

MIDIComms::~MIDIComms()
{
    withdraw();
}

void MIDIComms::openInput(int) {}
void MIDIComms::openOutput(int) {}
void MIDIComms::closeInput() {}
void MIDIComms::closeOutput() {}
void MIDIComms::sendSysEx(const std::uint8_t*, std::uint32_t, bool) {}
bool MIDIComms::isInputOpen() { return false; }
bool MIDIComms::isOutputOpen() { return false; }
void MIDIComms::inputPortNames(QVector<QString>&) {}
void MIDIComms::outputPortNames(QVector<QString>&) {}
void MIDIComms::openPortsByName(QString, QString) {}

namespace {
QString listed(const QVector<QString>& names, int port)
{
    return port >= 0 && port < names.size() ? names[port] : QString();
}
} // namespace

QString MIDIComms::inputPortRawName(int port)
{
    QVector<QString> names;
    inputPortNames(names);
    return listed(names, port);
}

QString MIDIComms::outputPortRawName(int port)
{
    QVector<QString> names;
    outputPortNames(names);
    return listed(names, port);
}

namespace {
// Where the service knows no back end, a port listed as the device's name is
// the device's.
template <typename RawName>
QVector<MIDIComms::PortInfo> portInfos(const QVector<QString>& names, RawName rawName)
{
    QVector<MIDIComms::PortInfo> ports;
    for (int i = 0; i < names.size(); ++i)
        ports << MIDIComms::PortInfo{names[i], rawName(i), names[i] == PortName::kDevice};
    return ports;
}
} // namespace

QVector<MIDIComms::PortInfo> MIDIComms::inputPorts()
{
    QVector<QString> names;
    inputPortNames(names);
    return portInfos(names, [this](int port) { return inputPortRawName(port); });
}

QVector<MIDIComms::PortInfo> MIDIComms::outputPorts()
{
    QVector<QString> names;
    outputPortNames(names);
    return portInfos(names, [this](int port) { return outputPortRawName(port); });
}

bool MIDIComms::isDevicePresent() { return true; }
bool MIDIComms::canPollDevice() { return true; }
bool MIDIComms::isMidiSystemGone() { return false; }
bool MIDIComms::isWithoutMidiSystem() { return false; }
std::uint64_t MIDIComms::lastSentNumber() { return 0; }
bool MIDIComms::wentOutBefore(std::uint64_t, std::uint64_t) { return true; }

std::uint64_t MIDIComms::arrivalOfMessage()
{
    return MessagePump::deliveryStamp();
}

std::mutex& MIDIComms::sendLock()
{
    static std::mutex lock;
    return lock;
}

void MIDIComms::withdraw()
{
    std::lock_guard<std::mutex> guard(sendLock());
    releaseInstance(this);
}

std::uint64_t MIDIComms::sendToDevice(const std::uint8_t* bytes, std::uint32_t length)
{
    std::lock_guard<std::mutex> guard(sendLock());
    MIDIComms* service = instance();
    if (!service)
        return 0;
    service->sendSysEx(bytes, length, false);
    // Read under the same lock as the send, so the number cannot belong to another sendToDevice()
    // call's message.
    return service->lastSentNumber();
}

MIDIComms* MIDIComms::construct(const std::function<MIDIComms*()>& make)
{
    // The mutex is not recursive, so make must not call sendToDevice() itself.
    std::lock_guard<std::mutex> guard(sendLock());
    return make();
}
