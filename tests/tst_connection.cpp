// The window's connection logic: first show, menus, the poll, the handshake
// as the user sees it, boot mode, versions and the old-firmware warning.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "device/DeviceFacts.h"
#include "device/DeviceSession.h"
#include "midi/MIDICommsFactory.h"
#include "support/DeviceMessages.h"
#include "support/RecordingComms.h"
#include "support/ScriptedDialogs.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using DeviceMessages::Message;

static const QString kOffline = QStringLiteral("Quavrint Sync is offline - please connect QVN");
static const QString kWarning = QStringLiteral(
    "Please upgrade the firmware on your QVN to support the new TempoMap format \n[sync] and [load] will be disabled");

class ConnectionTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingComms::Bus> mBus;
    ScriptedDialogs* mDialogs = nullptr;
    QuavrintSync* mWindow = nullptr;

    // Widgets are looked up by object name, so renaming one in the window breaks these helpers.
    // They need a window, so show() has to come first.
    QString info() const { return mWindow->findChild<QLabel*>("mInfoLabel")->text(); }
    QTabWidget* tabs() const { return mWindow->findChild<QTabWidget*>("tabWidget"); }
    void deviceSends(const Message& message)
    {
        // Goes past the bus directly into the shared decoder, so mBus->codes() holds only what the
        // window sent.
        TransferInManager::instance()->decodeMessage(message.data(), int(message.size()));
    }
    void show()
    {
        mWindow = new QuavrintSync;
        mWindow->show();
        // A failed check here leaves only this helper; the calling test goes on with its next
        // line.
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    }
    void connectInMode(int bootByte)
    {
        // The confirmation comes before the boot mode, the order in which the window asks. Boot
        // byte 1 leads to the firmware page and 0 to the tempo page; either way exactly one tab
        // appears.
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {std::uint8_t(bootByte), 0, 0, 0}));
        QTRY_COMPARE(tabs()->count(), 1);
    }

private slots:
    void init()
    {
        mBus = std::make_shared<RecordingComms::Bus>();
        // Has to be in place before a window exists, or the window would get its MIDI service from
        // another maker.
        MIDICommsFactory::setMaker(RecordingComms::maker(mBus));
        mDialogs = new ScriptedDialogs;
    }
    void cleanup()
    {
        // Deleting null is fine for a test that ended before show(). The window goes before the
        // dialogs, so the handler still exists while the window is torn down.
        delete mWindow;
        mWindow = nullptr;
        delete mDialogs;
        MIDICommsFactory::setMaker({});
    }

    void firstShowAndHandshake()
    {
        show();
        QCOMPARE(info(), kOffline);
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(mBus->codes(), QList<int>{CMD_CONNECT});

        const QList<QAction*> menus = mWindow->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("MIDI &In"));
        QCOMPARE(menus[1]->text(), QStringLiteral("MIDI &Out"));
        const QList<QAction*> inputs = menus[0]->menu()->actions();
        QCOMPARE(inputs.size(), 2);
        QCOMPARE(inputs[1]->text(), QStringLiteral("QuavrintSYNC"));
        QCOMPARE(inputs[1]->data().toInt(), 1);
        QVERIFY(!inputs[1]->isCheckable());

        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        QTRY_VERIFY(mWindow->menuBar()->isHidden());
        QCOMPARE(info(), QStringLiteral("Quavrint Sync --- Hardware version :  Firmware version :  \n"
                                        "Desktop Loader Version : 1.1.01"));
        // The boot-mode question goes out before the version questions.
        QCOMPARE(mBus->codes(), (QList<int>{CMD_CONNECT, CMD_REQUEST_BOOTMODE, CMD_REQUEST_FIRMWARE_VERSION,
                                            CMD_REQUEST_HARDWARE_VERSION}));

        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {0, 0, 0, 0}));
        deviceSends(DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 0, 1, 0, 3));
        deviceSends(DeviceMessages::version(CMD_HARDWARE_VERSION, 1, 0, 0, 0, 0));
        QTRY_COMPARE(info(), QStringLiteral("Quavrint Sync --- Hardware version : 1.00.00 Firmware version : 1.01.03 \n"
                                            "Desktop Loader Version : 1.1.01"));
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Tempo Map Loader"));
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("Tempo Map Loader"));
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mTempo"));
        QCOMPARE(mBus->codes().last(), int(CMD_REQUEST_TEMPOMAP));
        QVERIFY(mDialogs->texts().isEmpty());
        QVERIFY(!mWindow->isOldFirmware());
    }

    void bootModeShowsTheFirmwarePage()
    {
        show();
        connectInMode(1);
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Firmware Loader"));
        QCOMPARE(tabs()->tabText(0), QStringLiteral("Firmware Loader"));
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mFirmware"));
        // In boot mode the tempo maps are not asked for.
        QVERIFY(!mBus->codes().contains(CMD_REQUEST_TEMPOMAP));
        // A repeated handshake does not add the page twice.
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {1, 0, 0, 0}));
        // Waiting for a count of 1 would succeed at once, so a fixed pause gives a wrongly added
        // second page time to appear.
        QTest::qWait(20);
        QCOMPARE(tabs()->count(), 1);
    }

    void firmwareVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("bootMode");
        QTest::addColumn<bool>("old");
        QTest::newRow("1.01.02") << "1.01.02" << false << true;
        QTest::newRow("1.01.03") << "1.01.03" << false << false;
        QTest::newRow("1.2 reads as 12") << "1.2" << false << true;
        QTest::newRow("letters read as 0") << "v1.01.09" << false << true;
        QTest::newRow("boot mode never") << "1.01.02" << true << false;
    }
    void firmwareVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, bootMode);
        QFETCH(bool, old);
        show();
        connectInMode(bootMode ? 1 : 0);
        // The version as the manager reads it from the device's answer.
        emit TransferOutManager::instance()->setFirmwareVersionStr(version);
        QTRY_COMPARE(mWindow->session().firmwareVersion(), version);
        QCOMPARE(mWindow->isOldFirmware(), old);
        QCOMPARE(mDialogs->texts(), old ? QStringList{kWarning} : QStringList{});
        if (old) {
            // Every answer that is too old warns again; the tempo page locks Sync and Load File.
            emit TransferOutManager::instance()->setFirmwareVersionStr(version);
            QTRY_COMPARE(mDialogs->texts(), (QStringList{kWarning, kWarning}));
            QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
            QVERIFY(!tempo->findChild<QPushButton*>("mSyncButton")->isEnabled());
            QVERIFY(!tempo->findChild<QPushButton*>("mLoadButton")->isEnabled());
            QVERIFY(tempo->findChild<QPushButton*>("mClearBtn")->isEnabled());
        }
    }

    void portTexts_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QString>("text");
        QTest::newRow("neither") << QStringList{"Synth In"} << QStringList{"Synth Out"}
                                 << "Quavrint Sync MIDI ports are not connected";
        QTest::newRow("input only") << QStringList{"QuavrintSYNC"} << QStringList{"Synth Out"}
                                    << "Quavrint Sync MIDI Ouput Port is not connected";
        QTest::newRow("output only") << QStringList{"Synth In"} << QStringList{"QuavrintSYNC"}
                                     << "Quavrint Sync MIDI Input Port is not connected";
        // None of the three names is an exact match: one has a suffix and two differ in case, so
        // both ports count as missing.
        QTest::newRow("names are whole and case-sensitive") << QStringList{"QuavrintSYNC 1", "quavrintsync"}
                                                            << QStringList{"QuavrintSync"}
                                                            << "Quavrint Sync MIDI ports are not connected";
    }
    void portTexts()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, outputs);
        QFETCH(QString, text);
        // The port lists are changed before show(), so the first look at the ports already finds
        // them.
        mBus->inputs = inputs;
        mBus->outputs = outputs;
        show();
        QCOMPARE(info(), text);
        // Without both ports no probe goes out.
        QVERIFY(mBus->codes().isEmpty());
    }

    void menuChoiceCompletesThePorts()
    {
        // Only the outputs are replaced; the bus's default inputs still include a matching port,
        // so just the output is missing.
        mBus->outputs = QStringList{"Synth Out", "Other"};
        show();
        QCOMPARE(info(), QStringLiteral("Quavrint Sync MIDI Ouput Port is not connected"));
        QMenu* outMenu = mWindow->menuBar()->actions().at(1)->menu();
        // Picks "Other", whose name does not match. A choice from the menu is accepted regardless
        // of the name and sends the probe at once, without waiting for the poll.
        outMenu->actions().at(1)->trigger();
        QCOMPARE(info(), kOffline);
        QCOMPARE(mBus->codes(), QList<int>{CMD_CONNECT});
    }

    void pollRepeatsTheProbe()
    {
        show();
        const int created = mBus->created;
        QTest::qWait(2 * DeviceFacts::kPollIntervalMs + 300);
        QCOMPARE(mBus->codes(), (QList<int>{CMD_CONNECT, CMD_CONNECT, CMD_CONNECT}));
        QCOMPARE(mBus->created, created + 2); // a fresh service at every tick
        QCOMPARE(info(), kOffline);
    }

    // Nothing to list and nothing to open: the line says what is missing,
    // until a MIDI system runs and the next tick's service finds the ports.
    void withoutAMidiSystem()
    {
        mBus->setMidiSystem(false);
        show();
        QCOMPARE(info(), QStringLiteral("No MIDI system is running: neither an ALSA sequencer nor a JACK server.\n"
                                        "Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer "
                                        "(snd-seq)."));
        QVERIFY(mBus->codes().isEmpty());

        mBus->setMidiSystem(true);
        QTRY_VERIFY_WITH_TIMEOUT(mBus->codes().contains(CMD_CONNECT), DeviceFacts::kPollIntervalMs + 500);
        QCOMPARE(info(), kOffline);
        connectInMode(0);
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mTempo"));
    }

    void unplugAndReconnect()
    {
        show();
        connectInMode(0);
        const int destroyed = mBus->destroyed;
        mBus->setPresent(false);
        QTRY_VERIFY_WITH_TIMEOUT(mBus->destroyed == destroyed + 1, 3000);
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(info(), QStringLiteral("Quavrint Sync MIDI ports are not connected"));
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Tempo Map Loader"));

        mBus->clear();
        mBus->setPresent(true);
        QTRY_VERIFY_WITH_TIMEOUT(mBus->codes().contains(CMD_CONNECT), 2 * DeviceFacts::kPollIntervalMs + 500);
        QCOMPARE(info(), kOffline);
        connectInMode(0);
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mTempo"));
    }

    // Confirmed, but the answers after it never came (lost on the way): the
    // poll asks again for what is missing, and stops once all is told.
    void whatTheDeviceDidNotTellIsAskedAgain()
    {
        show();
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        QTRY_VERIFY(mWindow->menuBar()->isHidden());
        const QList<int> questions{CMD_REQUEST_BOOTMODE, CMD_REQUEST_FIRMWARE_VERSION, CMD_REQUEST_HARDWARE_VERSION};
        mBus->clear();
        QTRY_COMPARE_WITH_TIMEOUT(mBus->codes(), questions, 3 * DeviceFacts::kPollIntervalMs);

        mBus->clear();
        deviceSends(DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 0, 1, 0, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!mBus->codes().isEmpty(), 2 * DeviceFacts::kPollIntervalMs + 500);
        QCOMPARE(mBus->codes(), (QList<int>{CMD_REQUEST_BOOTMODE, CMD_REQUEST_HARDWARE_VERSION}));

        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {1, 0, 0, 0}));
        deviceSends(DeviceMessages::version(CMD_HARDWARE_VERSION, 1, 0, 0, 0, 0));
        QTRY_COMPARE(tabs()->count(), 1);
        mBus->clear();
        QTest::qWait(DeviceFacts::kPollIntervalMs + 300);
        QCOMPARE(mBus->codes(), QList<int>());
    }

    // Tempo maps asked for of which nothing came: asked for again at the
    // next ticks, twice at most.
    void tempoMapsThatNeverCameAreAskedForAgain()
    {
        show();
        connectInMode(0);
        deviceSends(DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 0, 1, 0, 3));
        deviceSends(DeviceMessages::version(CMD_HARDWARE_VERSION, 1, 0, 0, 0, 0));
        QTRY_VERIFY(!info().contains("Hardware version :  "));
        mBus->clear();
        QTRY_COMPARE_WITH_TIMEOUT(mBus->codes().size(), 2, 5 * DeviceFacts::kPollIntervalMs);
        QTest::qWait(DeviceFacts::kPollIntervalMs + 500);
        QCOMPARE(mBus->codes(), (QList<int>{CMD_REQUEST_TEMPOMAP, CMD_REQUEST_TEMPOMAP}));
    }

    void withoutPollSupport()
    {
        mBus->canPoll = false;
        show();
        QTest::qWait(DeviceFacts::kPollIntervalMs + 300);
        QCOMPARE(mBus->codes(), QList<int>{CMD_CONNECT});
        QCOMPARE(mBus->created, 1);
    }

    void secondShowChangesNothing()
    {
        show();
        connectInMode(0);
        // Only the window's own direct timers are counted, so a second poll timer started by
        // showing the window again would raise the number.
        const int timers = mWindow->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size();
        mWindow->hide();
        mWindow->show();
        QTest::qWait(20);
        QCOMPARE(mWindow->menuBar()->actions().size(), 2);
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(mWindow->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(), timers);
    }
};

int main(int argc, char* argv[])
{
    // Written out instead of QTEST_MAIN, which would create a plain QApplication; these tests run
    // under the program's own application class. It must exist before any widget is made.
    applicationClass app(argc, argv);
    ConnectionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_connection.moc"
