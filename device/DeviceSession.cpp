#include "device/DeviceSession.h"

#include "common/Log.h"
#include "common/ThreadHandOver.h"
#include "device/DeviceFacts.h"
#include "midi/MIDIComms.h"
#include "midi/MIDICommsFactory.h"
#include "transfer/FileManager.h"
#include "transfer/TransferOutManager.h"
#include "transfer/TransferSink.h"

DeviceSession::DeviceSession(QObject* parent)
    : QObject(parent)
    , mTransferOut(new TransferOutManager(this))
    , mTransferIn(new TransferInManager(this))
    , mPollTimer(new QTimer(this))
{
    mFileManager = new FileManager(mTransferOut);
    qRegisterMetaType<TempoMapImage>("TempoMapImage");
    connect(mPollTimer, &QTimer::timeout, this, &DeviceSession::poll);

    TransferOutManager* out = mTransferOut;
    TransferInManager* in = mTransferIn;
    connect(out, &TransferOutManager::sigQVNConnected, this, &DeviceSession::onConnected);
    connect(out, &TransferOutManager::sigQVNBootMode, this, &DeviceSession::onBootMode);
    connect(out, &TransferOutManager::setHardwareVersionStr, this, &DeviceSession::onHardwareVersion,
            Qt::QueuedConnection);
    connect(out, &TransferOutManager::setFirmwareVersionStr, this, &DeviceSession::onFirmwareVersion,
            Qt::QueuedConnection);
    // Both are emitted on this thread; who wants them later queues them.
    connect(out, &TransferOutManager::startProgress, this, &DeviceSession::transferStarted);
    connect(out, &TransferOutManager::setProgressValue, this, &DeviceSession::transferProgress);
    connect(out, &TransferOutManager::sigTransferEnded, this, &DeviceSession::transferEnded);
    connect(in, &TransferInManager::sigOnSysExCommandAck, out, &TransferOutManager::OnSigSysExCommandAck,
            Qt::QueuedConnection);
    connect(in, &TransferInManager::sigOnSysExCommandNack, out, &TransferOutManager::OnSigSysExCommandNack,
            Qt::QueuedConnection);
    connect(in, &TransferInManager::sigTempoMapReceived, this, &DeviceSession::onTempoMapReceived,
            Qt::QueuedConnection);
    connect(in, &TransferInManager::sigTempoMapNotTaken, this, &DeviceSession::onTempoMapNotTaken,
            Qt::QueuedConnection);
}

DeviceSession::~DeviceSession()
{
    // The port service first, so that nothing arrives any more.
    delete mComms;
    mComms = nullptr;
    delete mFileManager;
    mFileManager = nullptr;
    delete mPollTimer;
    mPollTimer = nullptr;
    delete mTransferIn;
    mTransferIn = nullptr;
    delete mTransferOut;
    mTransferOut = nullptr;
}

void DeviceSession::prepare()
{
    if (!mComms)
        makeComms();
}

void DeviceSession::start(Poll poll)
{
    prepare();
    mPortsOpen = false;
    openDevicePorts();
    if (poll == Poll::Always || mComms->canPollDevice())
        mPollTimer->start(DeviceFacts::kPollIntervalMs);
}

void DeviceSession::makeComms()
{
    delete mComms;
    mComms = nullptr;
    mComms = MIDICommsFactory::create(TransferSink::to(*mTransferIn, *mTransferOut));
}

void DeviceSession::openDevicePorts()
{
    lookForDevices();
    const int chosen = chosenDevice();
    if (mDevices.size() > 1 && chosen >= 0) {
        const DeviceList::Device& device = mDevices[chosen];
        mComms->openInput(device.input);
        mComms->openOutput(device.output);
        mOpenKey = device.key;
    } else {
        // One device (or none yet): by name, as the port service finds it.
        const QString name = DeviceFacts::portName();
        mComms->openPortsByName(name, name);
        mOpenKey = mDevices.size() == 1 ? mDevices[0].key : QString();
    }
    updatePortsOpen();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void DeviceSession::lookForDevices()
{
    QVector<DeviceList::Device> found;
    if (mComms) {
        auto listOf = [](const QVector<MIDIComms::PortInfo>& ports) {
            QVector<DeviceList::Port> list;
            for (int i = 0; i < ports.size(); ++i)
                list << DeviceList::Port{i, ports[i].shown, ports[i].raw, ports[i].device};
            return list;
        };
        found = DeviceList::pair(listOf(mComms->inputPorts()), listOf(mComms->outputPorts()));
    }
    auto same = [](const QVector<DeviceList::Device>& a, const QVector<DeviceList::Device>& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].key != b[i].key || a[i].inputName != b[i].inputName || a[i].outputName != b[i].outputName)
                return false;
        return true;
    };
    if (same(found, mDevices))
        return;
    mDevices = found;
    emit devicesChanged();
}

int DeviceSession::chosenDevice() const
{
    if (mDevices.isEmpty())
        return -1;
    if (!mWantedKey.isEmpty())
        for (int i = 0; i < mDevices.size(); ++i)
            if (mDevices[i].key == mWantedKey)
                return i;
    if (mWantedNumber >= 1 && mWantedNumber <= mDevices.size())
        return mWantedNumber - 1;
    return 0;
}

int DeviceSession::currentDevice() const
{
    if (!mOpenKey.isEmpty()) {
        for (int i = 0; i < mDevices.size(); ++i)
            if (mDevices[i].key == mOpenKey)
                return i;
        return -1;
    }
    return mPortsOpen ? chosenDevice() : -1;
}

bool DeviceSession::chooseDevice(const QString& key, int number)
{
    if (mTransferOut->isTransferring())
        return false;
    mWantedKey = key;
    mWantedNumber = number;
    if (!mComms)
        return true; // the next probe opens it
    const int chosen = chosenDevice();
    if (chosen >= 0 && chosen == currentDevice())
        return true;
    if (mConnected)
        dropDevice(false);
    makeComms();
    openDevicePorts();
    emit devicesChanged();
    return true;
}

void DeviceSession::updatePortsOpen()
{
    mPortsOpen = isInputOpen() && isOutputOpen();
    emit portsChanged();
}

bool DeviceSession::isInputOpen() const
{
    return mComms && mComms->isInputOpen();
}

bool DeviceSession::isOutputOpen() const
{
    return mComms && mComms->isOutputOpen();
}

bool DeviceSession::isWithoutMidiSystem() const
{
    return mComms && mComms->isWithoutMidiSystem();
}

QVector<QString> DeviceSession::inputPortNames() const
{
    QVector<QString> names;
    if (mComms)
        mComms->inputPortNames(names);
    return names;
}

QVector<QString> DeviceSession::outputPortNames() const
{
    QVector<QString> names;
    if (mComms)
        mComms->outputPortNames(names);
    return names;
}

void DeviceSession::openInput(int port)
{
    if (!mComms)
        return;
    mComms->openInput(port);
    updatePortsOpen();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void DeviceSession::openOutput(int port)
{
    if (!mComms)
        return;
    mComms->openOutput(port);
    updatePortsOpen();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void DeviceSession::poll()
{
    if (mConnected) {
        lookForDevices();
        // With several devices attached, the ports of another one do not
        // make this one present.
        const bool stays = mOpenKey.isEmpty() || currentDevice() >= 0;
        if (mComms && mComms->isDevicePresent() && stays) {
            askAgainForWhatIsMissing();
            return;
        }
        dropDevice(mComms && mComms->isMidiSystemGone());
        return;
    }
    makeComms();
    openDevicePorts();
}

void DeviceSession::dropDevice(bool midiSystemGone)
{
    if (mComms) {
        mComms->closeInput();
        mComms->closeOutput();
    }
    mPortsOpen = false;
    mConnected = false;
    mOpenKey.clear();
    mConnectedSince.invalidate();
    forgetDevice();
    delete mComms;
    mComms = nullptr;
    emit deviceGone();
    // The outcome of a transfer that ends here comes after the device is
    // shown gone.
    mTransferOut->abortTransfer(midiSystemGone ? TransferOutManager::midiSystemGoneText()
                                               : TransferOutManager::disconnectedText());
}

// A device that confirmed the connection but whose answers to the questions
// after it never came (a MIDI system that lost them, as a busy JACK server
// does) would stay connected with no page: it is asked again at each tick,
// once a whole tick has passed since it connected.
void DeviceSession::askAgainForWhatIsMissing()
{
    if (mTransferOut->isTransferring() || !mConnectedSince.isValid()
        || mConnectedSince.elapsed() < DeviceFacts::kPollIntervalMs)
        return;
    if (mMode == Mode::Unknown)
        mTransferOut->sendBootModeRequest();
    if (mFirmwareVersion.isEmpty())
        mTransferOut->sendFirmwareVersionRequest();
    if (mHardwareVersion.isEmpty())
        mTransferOut->sendHardwareVersionRequest();
    // The same for tempo maps asked for of which nothing came for a tick.
    if (mTempoMapAsks < DeviceFacts::kTempoMapAsks && mTransferIn->isDownloadStalled(DeviceFacts::kPollIntervalMs)) {
        ++mTempoMapAsks;
        QVN_LOG << "No tempo maps came from the Quavrint Sync in time: asked again," << mTempoMapAsks << "of"
                << DeviceFacts::kTempoMapAsks;
        mTransferOut->sendTempoMapRequest();
    }
}

void DeviceSession::requestTempoMaps()
{
    mTempoMapAsks = 0;
    mTransferOut->sendTempoMapRequest();
}

bool DeviceSession::handshakeDone() const
{
    return mConnected && mMode != Mode::Unknown && !mHardwareVersion.isEmpty() && !mFirmwareVersion.isEmpty();
}

void DeviceSession::forgetDevice()
{
    mMode = Mode::Unknown;
    mHardwareVersion.clear();
    mFirmwareVersion.clear();
    mOldFirmware = false;
}

void DeviceSession::onConnected(bool state)
{
    // A device that answers anew may be another one: nothing of the last
    // one stays. Reset before anyone hears of the connection.
    if (state && !mConnected) {
        forgetDevice();
        mConnectedSince.start();
        mTempoMapAsks = 0;
    }
    if (!state)
        mConnectedSince.invalidate();
    mConnected = state;
    emit connectionChanged(state);
}

void DeviceSession::onBootMode(bool state)
{
    mMode = state ? Mode::Boot : Mode::Normal;
    emit modeTold(state);
}

void DeviceSession::onHardwareVersion(const QString& version)
{
    mHardwareVersion = version;
    emit hardwareVersionTold(version);
}

void DeviceSession::onFirmwareVersion(const QString& version)
{
    mFirmwareVersion = version;
    mOldFirmware = mMode != Mode::Boot && DeviceFacts::isFirmwareTooOld(version);
    emit firmwareVersionTold(version);
    if (mOldFirmware)
        emit oldFirmwareFound();
}

void DeviceSession::onTempoMapReceived(const TempoMapImage& image)
{
    ThreadHandOver::takeOver(image.data());
    emit tempoMapsReceived(image);
}

void DeviceSession::onTempoMapNotTaken(const QString& reason)
{
    ThreadHandOver::takeOver(reason.constData());
    QVN_LOG << "The tempo maps read from the device are not taken:" << reason;
    emit tempoMapsNotTaken(reason);
}
