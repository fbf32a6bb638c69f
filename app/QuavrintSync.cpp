#include "app/QuavrintSync.h"

#include "app/Resources.h"
#include "app/TransferProgressDialog.h"
#include "app/ScreenFit.h"
#include "common/Dialogs.h"
#include "common/Version.h"
#include "device/DeviceSession.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferOutManager.h"
#include "ui_QuavrintSync.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// What the background image was drawn for.
const QSize kDesignSize(550, 500);

// Not every desktop binds Quit; Ctrl+Q where it has none.
QList<QKeySequence> quitKeys()
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    return keys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : keys;
}

} // namespace

QuavrintSync::QuavrintSync(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , Singleton<QuavrintSync>(this)
    , mSession(nullptr)
    , ui(new Ui::QuavrintSyncClass)
    , mProgress(nullptr)
    , mDeviceRow(nullptr)
    , mDeviceChoice(nullptr)
    , mShown(false)
{
    Resources::init();
    QCoreApplication::setApplicationVersion(projectVersion());

    auto* progress = new TransferProgressDialog(tr("Data Transfer"), this);
    connect(progress, &TransferProgressDialog::stopRequested, this, [this] { askToStopTransfer(false); });
    mProgress = progress;
    // The dialog arms its auto-show timer when it is made; it stays hidden
    // until a transfer begins.
    mProgress->reset();
    mProgress->setWindowTitle(Dialogs::title());

    // Before the form: the pages find the managers when they are made, and
    // the window hears of each outcome before they do.
    mSession = new DeviceSession(this);
    // Told on this thread as the upload begins, before its progress is queued.
    connect(mSession, &DeviceSession::transferStarted, this, [this] {
        mFirmwareUpdating = mSession->transferOut().isFirmwareUpload();
        mTransferClock.start();
    });
    connect(mSession, &DeviceSession::transferStarted, this, &QuavrintSync::showProgress, Qt::QueuedConnection);
    connect(mSession, &DeviceSession::transferProgress, this, &QuavrintSync::setProgressValue,
            Qt::QueuedConnection);
    connect(mSession, &DeviceSession::hardwareVersionTold, this, &QuavrintSync::updateInfoText);
    connect(mSession, &DeviceSession::firmwareVersionTold, this, &QuavrintSync::updateInfoText);
    connect(mSession, &DeviceSession::oldFirmwareFound, this, &QuavrintSync::onOldFirmware);
    connect(mSession, &DeviceSession::connectionChanged, this, &QuavrintSync::QVNConnected);
    connect(mSession, &DeviceSession::connectionChanged, this, [this](bool connected) {
        ui->mTempo->setDeviceReachable(connected);
    });
    connect(mSession, &DeviceSession::modeTold, this, &QuavrintSync::QVNBootMode);
    connect(mSession, &DeviceSession::portsChanged, this, &QuavrintSync::updateInfoText);
    connect(mSession, &DeviceSession::deviceGone, this, &QuavrintSync::onDeviceGone);
    connect(mSession, &DeviceSession::transferEnded, this, &QuavrintSync::onTransferEnded);
    connect(mSession, &DeviceSession::tempoMapsNotTaken, this, &QuavrintSync::onTempoMapNotTaken);

    ui->setupUi(this);
    ui->centralWidget->setObjectName(QStringLiteral("centralWidget"));

    // Shown only while several devices are attached.
    mDeviceRow = new QWidget(ui->centralWidget);
    mDeviceRow->setObjectName(QStringLiteral("mDeviceRow"));
    auto* deviceLayout = new QHBoxLayout(mDeviceRow);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    auto* deviceLabel = new QLabel(tr("&Device:"), mDeviceRow);
    mDeviceChoice = new QComboBox(mDeviceRow);
    mDeviceChoice->setObjectName(QStringLiteral("mDeviceChoice"));
    mDeviceChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    deviceLabel->setBuddy(mDeviceChoice);
    deviceLayout->addWidget(deviceLabel);
    deviceLayout->addWidget(mDeviceChoice);
    deviceLayout->addStretch(1);
    ui->verticalLayout->insertWidget(1, mDeviceRow);
    mDeviceRow->hide();
    connect(mSession, &DeviceSession::devicesChanged, this, &QuavrintSync::updateDeviceChoice);
    connect(mSession, &DeviceSession::connectionChanged, this, &QuavrintSync::updateDeviceChoice);
    connect(mDeviceChoice, QOverload<int>::of(&QComboBox::activated), this, &QuavrintSync::onDeviceChosen);

    // The light style sheet, or its dark twin on a dark desktop.
    Resources::followPalette(ui->centralWidget, ui->label);

    connect(ui->mTempo, &TempoWidget::documentChanged, this, &QuavrintSync::updateTitle);
    setPageTitle(QStringLiteral("QuavrintSYNC : ") + QCoreApplication::applicationVersion());
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/appIcon.png")));
    ui->mStatusBar->hide();

    // The tabs' twin, styled as they are, for the page without a device.
    mOfflineTabs = new QTabWidget(ui->centralWidget);
    mOfflineTabs->setObjectName(QStringLiteral("mOfflineTabs"));
    mOfflineTabs->setSizePolicy(ui->tabWidget->sizePolicy());
    mOfflineTabs->hide();
    ui->verticalLayout->insertWidget(ui->verticalLayout->indexOf(ui->tabWidget) + 1, mOfflineTabs);
    ui->mTempo->setDeviceReachable(false);
    makeWindowActions();
    ui->mInfoLabel->setAccessibleName(tr("Connection"));
    ui->tabWidget->setAccessibleName(tr("Pages"));
    mOfflineTabs->setAccessibleName(tr("Pages"));
    // The background's size, or more where the fonts or the language need it.
    resize(kDesignSize.expandedTo(sizeHint()));
}

QuavrintSync::~QuavrintSync()
{
    // A rename still open ends as the rows go, after this window: its
    // change must not reach the title then.
    disconnect(ui->mTempo, nullptr, this, nullptr);
    delete mSession;
    mSession = nullptr;
    delete mProgress;
    mProgress = nullptr;
    delete ui;
}

bool QuavrintSync::isOldFirmware() const
{
    return mSession->isOldFirmware();
}

void QuavrintSync::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (mShown)
        return;
    mShown = true;

    // The port menus list what the first port service finds before the
    // session opens the device's ports and starts its poll.
    mSession->prepare();
    const QVector<QString> inputs = mSession->inputPortNames();
    const QVector<QString> outputs = mSession->outputPortNames();

    QMenu* inMenu = menuBar()->addMenu(tr("MIDI &In"));
    connect(inMenu, &QMenu::triggered, this, &QuavrintSync::ConnectMIDIIn);
    for (int i = 0; i < inputs.size(); ++i)
        inMenu->addAction(inputs.at(i))->setData(i);

    QMenu* outMenu = menuBar()->addMenu(tr("MIDI &Out"));
    connect(outMenu, &QMenu::triggered, this, &QuavrintSync::ConnectMIDIOut);
    for (int i = 0; i < outputs.size(); ++i)
        outMenu->addAction(outputs.at(i))->setData(i);

    mSession->start();

    // Neither page shows until the device says which mode it is in.
    ui->tabWidget->removeTab(0);
    ui->tabWidget->removeTab(0);
    showPageWithoutDevice();
    updateInfoText();

    // Now that the widgets have their style and the page its place: what
    // the window's texts need, within the screen however small or scaled.
    growToPage();
}

void QuavrintSync::makeWindowActions()
{
    // On the window, not its menu bar, which goes once a device answers.
    auto* quit = new QAction(tr("&Quit"), this);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcuts(quitKeys());
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    auto* help = new QAction(tr("&Keys"), this);
    help->setObjectName(QStringLiteral("helpAction"));
    help->setShortcuts(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { Dialogs::information(this, keysText()); });
    addActions({quit, help});
}

QString QuavrintSync::keysText()
{
    const auto key = [](QKeySequence::StandardKey standard) {
        return QKeySequence(standard).toString(QKeySequence::NativeText);
    };
    return tr("Keys of the window:\n\n"
              "Tab, Shift+Tab: from control to control; the page's buttons come first.\n"
              "Alt and the underlined letter: that button or field; Alt+1 to Alt+9: that slot.\n"
              "On a slot's name: Return shows its tempo map, the Menu key its menu, F2 renames it.\n"
              "%1: open a set; %2: save it; %3: these keys; %4: quit.")
        .arg(key(QKeySequence::Open), key(QKeySequence::Save), key(QKeySequence::HelpContents),
             quitKeys().constFirst().toString(QKeySequence::NativeText));
}

void QuavrintSync::setPageTitle(const QString& title)
{
    mPageTitle = title;
    updateTitle();
}

void QuavrintSync::updateTitle()
{
    const QString path = ui->mTempo->documentPath();
    const bool unsaved = ui->mTempo->hasUnsavedChanges();
    // A fresh set without a file adds nothing to the page's title.
    if (path.isEmpty() && !unsaved) {
        setWindowTitle(mPageTitle);
        setWindowModified(false);
        return;
    }
    const QString name = path.isEmpty() ? tr("unsaved set") : QFileInfo(path).fileName();
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(mPageTitle, name));
    setWindowModified(unsaved);
}

void QuavrintSync::openDocument(const QString& path)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty())
        ui->mTempo->openDocument(path);
}

void QuavrintSync::closeEvent(QCloseEvent* event)
{
    if (!askToStopTransfer(true) || !ui->mTempo->maybeSave()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool QuavrintSync::askToStopTransfer(bool closing)
{
    TransferOutManager& out = mSession->transferOut();
    if (!out.isTransferring())
        return true;
    const bool firmware = out.isFirmwareUpload();
    bool stop = false;
    if (firmware)
        stop = Dialogs::choose(this,
                               closing ? tr("A firmware update is in progress. Stop it and close?")
                                       : tr("A firmware update is in progress. Stop it?"),
                               closing ? tr("Stop and Close") : tr("Stop the Update"), tr("Go On Updating"),
                               closing ? tr("Stopped now, the update does not complete: the Quavrint Sync stays in "
                                            "its firmware loader until an update completes. Start the utility "
                                            "again and run the update again.")
                                       : tr("Stopped now, the update does not complete: the Quavrint Sync stays in "
                                            "its firmware loader until an update completes. Run the update again "
                                            "with Update."));
    else
        stop = Dialogs::choose(this,
                               closing ? tr("The tempo maps are being sent. Stop and close?")
                                       : tr("The tempo maps are being sent. Stop?"),
                               closing ? tr("Stop and Close") : tr("Stop Sending"), tr("Go On Sending"),
                               tr("Stopped now, the transfer does not complete: send the tempo maps again with Sync."));
    if (!stop || !out.isTransferring())
        return stop;
    // Closing, the window tells nothing more; otherwise the end says what
    // the update left, as any other end does.
    mStopping = closing;
    out.abortTransfer(firmware ? tr("The firmware update was stopped") : tr("The tempo map transfer was stopped"));
    mStopping = false;
    return true;
}

void QuavrintSync::showPageWithoutDevice()
{
    const bool none = ui->tabWidget->count() == 0;
    if (none && mOfflineTabs->indexOf(ui->mTempo) < 0)
        mOfflineTabs->addTab(ui->mTempo, tr("Tempo Maps (no device)"));
    else if (!none)
        mOfflineTabs->clear();
    ui->tabWidget->setVisible(!none);
    mOfflineTabs->setVisible(none);
    // The other tab widget may want more room than the one the window was
    // sized for; once the layouts have settled, grow (never shrink) to it.
    if (mShown)
        QMetaObject::invokeMethod(this, &QuavrintSync::growToPage, Qt::QueuedConnection);
}

void QuavrintSync::growToPage()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QSize wanted = size().expandedTo(sizeHint());
    // The tab widgets do not pass on all of the tempo page's height (its
    // nine rows): grow by what the page lacks.
    if (ui->mTempo->isVisible())
        wanted.rheight() = qMax(wanted.height(), height() + ui->mTempo->sizeHint().height() - ui->mTempo->height());
    if (wanted != size())
        ScreenFit::resizeWithin(this, wanted);
}

void QuavrintSync::ConnectMIDIIn(QAction* action)
{
    if (action)
        mSession->openInput(action->data().toInt());
}

void QuavrintSync::ConnectMIDIOut(QAction* action)
{
    if (action)
        mSession->openOutput(action->data().toInt());
}

void QuavrintSync::onDeviceGone()
{
    updateInfoText();
    ui->tabWidget->removeTab(0);
    ui->mTempo->setDeviceReachable(false);
    showPageWithoutDevice();
}

void QuavrintSync::updateDeviceChoice()
{
    const QVector<DeviceList::Device> devices = mSession->devices();
    const QSignalBlocker quiet(mDeviceChoice);
    mDeviceChoice->clear();
    for (int i = 0; i < devices.size(); ++i) {
        const DeviceList::Device& device = devices[i];
        mDeviceChoice->addItem(device.key.isEmpty() ? device.inputName : device.key, device.key);
        mDeviceChoice->setItemData(i, tr("In: %1\nOut: %2").arg(device.inputName, device.outputName),
                                   Qt::ToolTipRole);
    }
    mDeviceChoice->setCurrentIndex(mSession->currentDevice());
    mDeviceRow->setVisible(devices.size() > 1);
}

void QuavrintSync::onDeviceChosen(int index)
{
    const QVector<DeviceList::Device> devices = mSession->devices();
    if (index < 0 || index >= devices.size() || index == mSession->currentDevice())
        return;
    const bool unsaved = ui->mTempo->slotSet()->hasUnsavedChanges();
    const bool chosen = (!unsaved
                         || Dialogs::question(this, tr("The tempo map rows hold changes that are neither synced nor "
                                                       "saved.\nConnect to %1 all the same?")
                                                        .arg(mDeviceChoice->itemText(index))))
                        && mSession->chooseDevice(devices[index].key, index + 1);
    if (!chosen)
        updateDeviceChoice();
}

void QuavrintSync::QVNConnected(bool state)
{
    updateInfoText();
    if (state)
        menuBar()->hide();
}

void QuavrintSync::QVNBootMode(bool state)
{
    QWidget* shown = state ? static_cast<QWidget*>(ui->mFirmware) : static_cast<QWidget*>(ui->mTempo);
    QWidget* other = state ? static_cast<QWidget*>(ui->mTempo) : static_cast<QWidget*>(ui->mFirmware);
    setPageTitle(state ? tr("QuavrintSYNC : Firmware Loader") : tr("QuavrintSYNC : Tempo Map Loader"));
    // A repeated answer adds nothing; a changed one swaps the page, so that
    // exactly one page shows.
    const int otherIndex = ui->tabWidget->indexOf(other);
    if (otherIndex >= 0)
        ui->tabWidget->removeTab(otherIndex);
    if (ui->tabWidget->indexOf(shown) < 0)
        ui->tabWidget->addTab(shown, state ? tr("Firmware Loader") : tr("Tempo Map Loader"));
    showPageWithoutDevice();
}

void QuavrintSync::onOldFirmware()
{
    ui->mTempo->QVNConnected(true);
    Dialogs::information(this, tr("Please upgrade the firmware on your QVN to support the new TempoMap format \n"
                                  "[sync] and [load] will be disabled"));
}

void QuavrintSync::updateInfoText()
{
    const bool inputOpen = mSession->isInputOpen();
    const bool outputOpen = mSession->isOutputOpen();
    QString text;
    if (mSession->isConnected())
        text = tr("Quavrint Sync --- Hardware version : %1 Firmware version : %2 \n"
                  "Desktop Loader Version : %3")
                   .arg(mSession->hardwareVersion(), mSession->firmwareVersion(),
                        QCoreApplication::applicationVersion());
    else if (mSession->portsOpen())
        text = tr("Quavrint Sync is offline - please connect QVN");
    else if (mSession->isWithoutMidiSystem())
        text = tr("No MIDI system is running: neither an ALSA sequencer nor a JACK server.\n"
                  "Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer (snd-seq).");
    else if (!inputOpen && !outputOpen)
        text = tr("Quavrint Sync MIDI ports are not connected");
    else if (inputOpen)
        text = tr("Quavrint Sync MIDI Ouput Port is not connected");
    else
        text = tr("Quavrint Sync MIDI Input Port is not connected");
    // Stays while the device is connected, not only in the box that tells it first.
    if (mSession->isConnected() && mSession->isOldFirmware())
        text += QLatin1Char('\n') + tr("Firmware too old for the tempo maps: update it in the firmware loader.");
    ui->mInfoLabel->setText(text);
}

void QuavrintSync::onTransferEnded(bool completed, QString text)
{
    const bool firmware = mFirmwareUpdating;
    mFirmwareUpdating = false;
    setPagesEnabled(true);
    // Stopped by the user, who is closing the window: nothing to tell.
    if (mStopping)
        return;
    // What an update that did not complete leaves, and what to do (a
    // refusal of the device says so itself).
    const QString next = firmware && !completed && !text.endsWith(TransferOutManager::updateAgainText())
        ? tr("The firmware update did not complete: the device stays in its firmware loader; run the update "
             "again (Update sends the same image)")
        : QString();
    Dialogs::information(this, text, next);
}

void QuavrintSync::onTempoMapNotTaken(const QString&)
{
    Dialogs::information(this, tr("The tempo maps read from the Quavrint Sync are damaged; the page keeps its slots"));
}

void QuavrintSync::showProgress(QString text)
{
    if (mProgress->isVisible())
        return;
    mProgressText = text;
    mProgress->setLabelText(text);
    // A modal dialog would keep the user from the pages, but the window's
    // close request would then vanish unseen; the pages are off instead.
    mProgress->setWindowModality(Qt::NonModal);
    setPagesEnabled(false);
    mProgress->setValue(0);
    mProgress->setMinimumDuration(0);
    mProgress->setMaximum(100);
}

void QuavrintSync::setProgressValue(int value)
{
    if (value == mProgress->value())
        return;
    mProgress->setValue(value > 100 ? 100 : value);
    if (!mProgress->isVisible()) {
        setPagesEnabled(true);
        return;
    }
    const QString line = progressLine();
    mProgress->setLabelText(line.isEmpty() ? mProgressText : mProgressText + QLatin1Char('\n') + line);
}

QString QuavrintSync::progressLine() const
{
    const TransferOutManager& out = mSession->transferOut();
    if (!out.isTransferring() || out.uploadPageCount() == 0)
        return QString();
    const QString pages = tr("Page %L1 of %L2").arg(out.uploadPage() + 1).arg(out.uploadPageCount());
    // The rest at the pace so far, once there is a pace to go by.
    const int percent = mProgress->value();
    const qint64 elapsed = mTransferClock.isValid() ? mTransferClock.elapsed() : 0;
    if (percent <= 0 || elapsed < 1000)
        return pages;
    const qint64 secondsLeft = (elapsed * (100 - percent) / percent + 999) / 1000;
    const QString left = secondsLeft < 60 ? tr("about %L1 s left").arg(secondsLeft)
                                          : tr("about %L1 min left").arg((secondsLeft + 59) / 60);
    return tr("%1, %2").arg(pages, left);
}

void QuavrintSync::setPagesEnabled(bool enabled)
{
    ui->tabWidget->setEnabled(enabled);
    mOfflineTabs->setEnabled(enabled);
    mDeviceRow->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}
