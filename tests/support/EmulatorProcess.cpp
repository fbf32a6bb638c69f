#include "support/EmulatorProcess.h"

#include "emulator/EmulatorStateDir.h"
#include "midi/CMIDIInDevice.h"
#include "midi/CMIDIOutDevice.h"
#include "midi/PortName.h"
#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

template <typename Device>
bool listsDevice(Device& device)
{
    const unsigned int count = device.portCount();
    for (unsigned int port = 0; port < count; ++port)
        if (PortName::belongsTo(device.api(), QString::fromStdString(device.portName(port)), port,
                                PortName::kDevice))
            return true;
    return false;
}

// The waits' ports share the process's one client of that name, kept from
// wait to wait: libjack's close can hang for good while other clients come
// and go (on a lock held by the notification thread it cancels), so no wait
// closes a client.
std::unique_ptr<CMIDIInDevice> probeIn()
{
    return std::make_unique<CMIDIInDevice>("qvn-test-probe", MIDIBackend::JackClient::Shared);
}
std::unique_ptr<CMIDIOutDevice> probeOut()
{
    return std::make_unique<CMIDIOutDevice>("qvn-test-probe", MIDIBackend::JackClient::Shared);
}

// Polls one pair of ports for the whole wait: their port lists are live.
// Gives up early when `process` is given and ends.
bool waitForPorts(bool listed, int timeoutMs, QProcess* process)
{
    auto in = probeIn();
    auto out = probeOut();
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // A client the server refused (see JackClients) lists nothing: again,
        // both anew. The old pair goes first: a client opened after its server
        // went away has libjack free the process's other clients, and closing
        // one of those afterwards crashes.
        if (in->api() == RtMidi::RTMIDI_DUMMY || out->api() == RtMidi::RTMIDI_DUMMY) {
            in.reset();
            out.reset();
            in = probeIn();
            out = probeOut();
        }
        const bool input = listsDevice(*in);
        const bool output = listsDevice(*out);
        if (listed ? (input && output) : (!input && !output))
            return true;
        if (deadline.hasExpired())
            return false;
        if (!process)
            QThread::msleep(20);
        else if (process->state() != QProcess::Running || process->waitForFinished(20))
            return false;
    }
}

} // namespace

EmulatorProcess::EmulatorProcess(const QString& stateDir)
    : mStateDir(stateDir)
{
    if (mStateDir.isEmpty()) {
        mTemporary = std::make_unique<QTemporaryDir>();
        mStateDir = mTemporary->path();
    }
    // Into a file rather than a pipe that nobody may read while a test waits.
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.setStandardOutputFile(mLogDir.filePath(QStringLiteral("emulator.log")));
    ChildProcess::endWithParent(mProcess);
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

QString EmulatorProcess::program()
{
    return QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath(QStringLiteral("quavrint-emulator"));
}

bool EmulatorProcess::waitForDevicePorts(bool listed, int timeoutMs)
{
    return waitForPorts(listed, timeoutMs, nullptr);
}

bool EmulatorProcess::start(const QStringList& options, int timeoutMs)
{
    // A JACK server under load may refuse a client now and then: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        mOutput.clear();
        mProcess.start(program(), options + QStringList{QStringLiteral("--state"), mStateDir});
        if (!mProcess.waitForStarted(5000)) {
            mOutput = QStringLiteral("%1 did not start: %2").arg(program(), mProcess.errorString());
            return false;
        }
        if (waitForPorts(true, timeoutMs, &mProcess))
            return true;
        const bool ended = mProcess.state() == QProcess::NotRunning;
        stop();
        mOutput = QStringLiteral("the emulator's ports did not appear");
        if (!ended)
            return false;
    }
    return false;
}

void EmulatorProcess::stop()
{
    ChildProcess::stop(mProcess);
}

bool EmulatorProcess::waitForExit(int timeoutMs)
{
    return mProcess.state() == QProcess::NotRunning || mProcess.waitForFinished(timeoutMs);
}

bool EmulatorProcess::isRunning() const
{
    return mProcess.state() == QProcess::Running;
}

QByteArray EmulatorProcess::stateFile(const char* name) const
{
    QFile file(QDir(mStateDir).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray EmulatorProcess::tempoMapImage() const
{
    return stateFile(EmulatorStateDir::kTempoMapFile);
}

QByteArray EmulatorProcess::firmwareImage() const
{
    return stateFile(EmulatorStateDir::kFirmwareFile);
}

QList<QByteArray> EmulatorProcess::receivedMessages() const
{
    QList<QByteArray> messages;
    const QByteArray lines =
        stateFile(EmulatorStateDir::kPreviousReceivedFile) + stateFile(EmulatorStateDir::kReceivedFile);
    for (const QByteArray& line : lines.split('\n'))
        if (!line.trimmed().isEmpty())
            messages << QByteArray::fromHex(line.simplified().replace(' ', QByteArray()));
    return messages;
}

QString EmulatorProcess::output() const
{
    QFile log(mLogDir.filePath(QStringLiteral("emulator.log")));
    QString text = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    return mOutput.isEmpty() ? text : text + QLatin1Char('\n') + mOutput;
}
