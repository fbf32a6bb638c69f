#include "app/QuavrintSync.h"

#include "device/DeviceFacts.h"
#include "app/Resources.h"
#include "common/Dialogs.h"
#include "common/Log.h"
#include "common/ThreadHandOver.h"
#include "common/Version.h"
#include "midi/MIDIComms.h"
#include "midi/MIDICommsFactory.h"
#include "transfer/FileManager.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"
#include "ui_QuavrintSync.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

QuavrintSync::QuavrintSync(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , Singleton<QuavrintSync>(this)
    , mMidiComms(nullptr)
    , mFileManager(nullptr)
    , mTransferOut(nullptr)
    , mTransferIn(nullptr)
    , mOldFirmware(false)
    , ui(new Ui::QuavrintSyncClass)
    , mPollTimer(nullptr)
    , mConnected(false)
    , mBootMode(false)
    , mPortsOpen(false)
    , mProgress(nullptr)
    , mShown(false)
{
    Resources::init();
    QCoreApplication::setApplicationVersion(projectVersion());

    mProgress = new QProgressDialog(tr("Data Transfer"), QString(), 0, 100, this);
    // The dialog arms its auto-show timer when it is made; it stays hidden
    // until a transfer begins.
    mProgress->reset();

    setMinimumSize(550, 500);
    setMaximumSize(550, 500);

    mFileManager = new FileManager();
    mTransferOut = new TransferOutManager(this);
    mTransferIn = new TransferInManager(this);

    connect(mTransferOut, &TransferOutManager::startProgress, this, &QuavrintSync::showProgress,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::setHardwareVersionStr, this, &QuavrintSync::OnHardwareVersion,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::setFirmwareVersionStr, this, &QuavrintSync::OnFirmwareVersion,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::setProgressValue, this, &QuavrintSync::setProgressValue,
            Qt::QueuedConnection);
    connect(mTransferOut, &TransferOutManager::sigQVNConnected, this, &QuavrintSync::QVNConnected);
    connect(mTransferOut, &TransferOutManager::sigQVNBootMode, this, &QuavrintSync::QVNBootMode);
    connect(mTransferOut, &TransferOutManager::sigTransferEnded, this, &QuavrintSync::onTransferEnded);
    connect(mTransferIn, &TransferInManager::sigOnSysExCommandAck, mTransferOut,
            &TransferOutManager::OnSigSysExCommandAck, Qt::QueuedConnection);
    connect(mTransferIn, &TransferInManager::sigOnSysExCommandNack, mTransferOut,
            &TransferOutManager::OnSigSysExCommandNack, Qt::QueuedConnection);
    connect(mTransferIn, &TransferInManager::sigTempoMapNotTaken, this, &QuavrintSync::onTempoMapNotTaken,
            Qt::QueuedConnection);

    ui->setupUi(this);
    ui->centralWidget->setObjectName(QStringLiteral("centralWidget"));

    // The light style sheet, or its dark twin on a dark desktop.
    Resources::followPalette(ui->centralWidget, ui->label);

    setWindowTitle(QStringLiteral("QuavrintSYNC : ") + QCoreApplication::applicationVersion());
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/appIcon.png")));
    ui->mStatusBar->hide();
}

QuavrintSync::~QuavrintSync()
{
    delete mMidiComms;
    mMidiComms = nullptr;
    delete mFileManager;
    mFileManager = nullptr;
    delete mPollTimer;
    mPollTimer = nullptr;
    delete mProgress;
    mProgress = nullptr;
    delete mTransferIn;
    mTransferIn = nullptr;
    delete mTransferOut;
    mTransferOut = nullptr;
    delete ui;
}

bool QuavrintSync::bothPortsOpen() const
{
    return mMidiComms && mMidiComms->isInputOpen() && mMidiComms->isOutputOpen();
}

void QuavrintSync::openDevicePorts()
{
    const QString name = DeviceFacts::portName();
    mMidiComms->openPortsByName(name, name);
    mPortsOpen = bothPortsOpen();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void QuavrintSync::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mShown)
        return;
    mShown = true;

    if (!mMidiComms)
        mMidiComms = MIDICommsFactory::create();
    mPortsOpen = false;

    QVector<QString> inputs;
    QVector<QString> outputs;
    mMidiComms->inputPortNames(inputs);
    mMidiComms->outputPortNames(outputs);

    QMenu* inMenu = menuBar()->addMenu(tr("MIDI In"));
    connect(inMenu, &QMenu::triggered, this, &QuavrintSync::ConnectMIDIIn);
    for (int i = 0; i < inputs.size(); ++i)
        inMenu->addAction(inputs.at(i))->setData(i);

    QMenu* outMenu = menuBar()->addMenu(tr("MIDI Out"));
    connect(outMenu, &QMenu::triggered, this, &QuavrintSync::ConnectMIDIOut);
    for (int i = 0; i < outputs.size(); ++i)
        outMenu->addAction(outputs.at(i))->setData(i);

    openDevicePorts();

    // Neither page shows until the device says which mode it is in.
    ui->tabWidget->removeTab(0);
    ui->tabWidget->removeTab(0);

    if (mMidiComms->canPollDevice()) {
        mPollTimer = new QTimer(this);
        connect(mPollTimer, &QTimer::timeout, this, &QuavrintSync::OnTimer);
        mPollTimer->start(DeviceFacts::kPollIntervalMs);
    }
    updateInfoText();
}

void QuavrintSync::ConnectMIDIIn(QAction* action)
{
    if (!mMidiComms || !action)
        return;
    mMidiComms->openInput(action->data().toInt());
    mPortsOpen = bothPortsOpen();
    updateInfoText();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void QuavrintSync::ConnectMIDIOut(QAction* action)
{
    if (!mMidiComms || !action)
        return;
    mMidiComms->openOutput(action->data().toInt());
    mPortsOpen = bothPortsOpen();
    updateInfoText();
    if (mPortsOpen)
        mTransferOut->sendConnectRequest();
}

void QuavrintSync::OnTimer()
{
    if (mConnected) {
        if (mMidiComms && mMidiComms->isDevicePresent()) {
            askAgainForWhatIsMissing();
            return;
        }
        if (mMidiComms) {
            mMidiComms->closeInput();
            mMidiComms->closeOutput();
        }
        mPortsOpen = false;
        mConnected = false;
        forgetDevice();
        updateInfoText();
        ui->tabWidget->removeTab(0);
        const bool midiSystemGone = mMidiComms && mMidiComms->isMidiSystemGone();
        delete mMidiComms;
        mMidiComms = nullptr;
        // The box of a transfer that ends here comes after the window shows
        // that the device is gone.
        mTransferOut->abortTransfer(midiSystemGone ? TransferOutManager::midiSystemGoneText()
                                                   : TransferOutManager::disconnectedText());
        return;
    }
    delete mMidiComms;
    mMidiComms = MIDICommsFactory::create();
    openDevicePorts();
}

// A device that confirmed the connection but whose answers to the questions
// after it never came (a MIDI system that lost them, as a busy JACK server
// does) would stay connected with no page: it is asked again at each tick,
// once a whole tick has passed since it connected.
void QuavrintSync::askAgainForWhatIsMissing()
{
    if (mTransferOut->isTransferring() || !mConnectedSince.isValid()
        || mConnectedSince.elapsed() < DeviceFacts::kPollIntervalMs)
        return;
    if (ui->tabWidget->count() == 0)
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

void QuavrintSync::forgetDevice()
{
    mHardwareVersion.clear();
    mFirmwareVersion.clear();
    mOldFirmware = false;
}

void QuavrintSync::QVNConnected(bool state)
{
    // A device that answers anew may be another one: nothing of the last
    // one's versions stays. Reset before the pages hear of the connection.
    if (state && !mConnected) {
        forgetDevice();
        mConnectedSince.start();
        mTempoMapAsks = 0;
    }
    if (!state)
        mConnectedSince.invalidate();
    mConnected = state;
    updateInfoText();
    if (state)
        menuBar()->hide();
}

void QuavrintSync::QVNBootMode(bool state)
{
    mBootMode = state;
    QWidget* shown = state ? static_cast<QWidget*>(ui->mFirmware) : static_cast<QWidget*>(ui->mTempo);
    QWidget* other = state ? static_cast<QWidget*>(ui->mTempo) : static_cast<QWidget*>(ui->mFirmware);
    setWindowTitle(state ? tr("QuavrintSYNC : Firmware Loader") : tr("QuavrintSYNC : Tempo Map Loader"));
    // A repeated answer adds nothing; a changed one swaps the page, so that
    // exactly one page shows.
    const int otherIndex = ui->tabWidget->indexOf(other);
    if (otherIndex >= 0)
        ui->tabWidget->removeTab(otherIndex);
    if (ui->tabWidget->indexOf(shown) < 0)
        ui->tabWidget->addTab(shown, state ? tr("Firmware Loader") : tr("Tempo Map Loader"));
}

void QuavrintSync::OnHardwareVersion(QString hwVersionStr)
{
    mHardwareVersion = hwVersionStr;
    updateInfoText();
}

void QuavrintSync::OnFirmwareVersion(QString fwVersionStr)
{
    mFirmwareVersion = fwVersionStr;
    mOldFirmware = !mBootMode && DeviceFacts::isFirmwareTooOld(fwVersionStr);
    if (mOldFirmware) {
        ui->mTempo->QVNConnected(true);
        Dialogs::information(this, tr("Please upgrade the firmware on your QVN to support the new TempoMap format \n"
                                      "[sync] and [load] will be disabled"));
    }
    updateInfoText();
}

void QuavrintSync::updateInfoText()
{
    const bool inputOpen = mMidiComms && mMidiComms->isInputOpen();
    const bool outputOpen = mMidiComms && mMidiComms->isOutputOpen();
    QString text;
    if (mConnected)
        text = tr("Quavrint Sync --- Hardware version : %1 Firmware version : %2 \n"
                  "Desktop Loader Version : %3")
                   .arg(mHardwareVersion, mFirmwareVersion, QCoreApplication::applicationVersion());
    else if (mPortsOpen)
        text = tr("Quavrint Sync is offline - please connect QVN");
    else if (!inputOpen && !outputOpen)
        text = tr("Quavrint Sync MIDI ports are not connected");
    else if (inputOpen)
        text = tr("Quavrint Sync MIDI Ouput Port is not connected");
    else
        text = tr("Quavrint Sync MIDI Input Port is not connected");
    ui->mInfoLabel->setText(text);
}

void QuavrintSync::onTransferEnded(bool, QString text)
{
    Dialogs::information(this, text);
}

void QuavrintSync::onTempoMapNotTaken(const QString& reason)
{
    ThreadHandOver::takeOver(reason.constData());
    QVN_LOG << "The tempo maps read from the device are not taken:" << reason;
    Dialogs::information(this, tr("The tempo maps read from the Quavrint Sync are damaged; the page keeps its slots"));
}

void QuavrintSync::showProgress(QString text)
{
    if (mProgress->isVisible())
        return;
    mProgress->setLabelText(text);
    mProgress->setWindowModality(Qt::WindowModal);
    mProgress->setValue(0);
    mProgress->setMinimumDuration(0);
    mProgress->setMaximum(100);
}

void QuavrintSync::setProgressValue(int value)
{
    if (value == mProgress->value())
        return;
    mProgress->setValue(value > 100 ? 100 : value);
}
