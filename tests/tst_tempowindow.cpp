// The tempo page inside the window: the old-firmware rule and the device's
// maps shown after the handshake.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "midi/MIDICommsFactory.h"
#include "support/DeviceMessages.h"
#include "support/FirmwareFiles.h"
#include "support/RecordingComms.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using DeviceMessages::Message;

// Each test runs the whole window against a recorded MIDI bus: init() installs the bus maker,
// connectDevice() builds the window and plays the device's side, and the checks find the widgets
// by object name.
class TempoWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    std::shared_ptr<RecordingComms::Bus> mBus;
    ScriptedDialogs* mDialogs = nullptr;
    QuavrintSync* mWindow = nullptr;

    TempoWidget* page() const { return mWindow->findChild<TempoWidget*>("mTempo"); }
    TempoSlotWidget* row(int index) const
    {
        return page()->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    QPushButton* button(QWidget* parent, const char* name) const { return parent->findChild<QPushButton*>(name); }
    // Goes straight into the decoder of the shared TransferInManager, past the MIDI port, so a
    // message is decoded before this returns; what the window does with it may still be queued.
    void deviceSends(const Message& message)
    {
        TransferInManager::instance()->decodeMessage(message.data(), int(message.size()));
    }
    // The handshake of a device in normal mode with the given firmware.
    void connectDevice(int a, int b, int c, int d, int e)
    {
        mWindow = new QuavrintSync;
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {0, 0, 0, 0}));
        // The request for the maps is sent on the normal-mode answer, so seeing it on the bus
        // proves that answer was handled before the version follows.
        QTRY_VERIFY(mBus->codes().contains(CMD_REQUEST_TEMPOMAP));
        deviceSends(DeviceMessages::version(CMD_FIRMWARE_VERSION, a, b, c, d, e));
        QTRY_COMPARE(mWindow->findChild<QTabWidget*>("tabWidget")->currentWidget(), page());
        QTest::qWait(20); // the version answer arrives queued
    }

private slots:
    void init()
    {
        mBus = std::make_shared<RecordingComms::Bus>();
        auto bus = mBus;
        // The maker has to be in place before a test creates the window. The lambda holds its own
        // share of the bus, so the bus lives as long as the maker does.
        MIDICommsFactory::setMaker([bus] { return new RecordingComms(bus); });
        mDialogs = new ScriptedDialogs;
    }
    void cleanup()
    {
        // The window goes first, while the scripted dialogs and the maker it was built with still
        // exist.
        delete mWindow;
        mWindow = nullptr;
        delete mDialogs;
        MIDICommsFactory::setMaker({});
    }

    void firmwareAge_data()
    {
        QTest::addColumn<QList<int>>("version");
        QTest::addColumn<bool>("old");
        // The five numbers read as a.bc.de, so 1, 0, 1, 0, 2 is 1.01.02. The two rows sit on
        // either side of the limit: 1.01.03 is the first version not called old.
        QTest::newRow("1.01.02: too old") << QList<int>{1, 0, 1, 0, 2} << true;
        QTest::newRow("1.01.03") << QList<int>{1, 0, 1, 0, 3} << false;
    }
    void firmwareAge()
    {
        QFETCH(QList<int>, version);
        QFETCH(bool, old);
        connectDevice(version[0], version[1], version[2], version[3], version[4]);
        QTRY_COMPARE(mWindow->isOldFirmware(), old);
        QCOMPARE(button(page(), "mSyncButton")->isEnabled(), !old);
        QCOMPARE(button(page(), "mLoadButton")->isEnabled(), !old);

        // The rows stay usable; Clear All and Save File follow the total.
        QVERIFY(button(row(0), "mLoadButton")->isEnabled());
        // The file answer must be ready before the click: the click is handled synchronously, and
        // the results are checked right after it without waiting.
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), "song.mid", TempoFiles::midiOfItems(100)));
        QTest::mouseClick(button(row(0), "mLoadButton"), Qt::LeftButton);
        QCOMPARE(page()->findChild<QProgressBar*>("mProgressBar")->value(), 9);
        QVERIFY(button(page(), "mClearBtn")->isEnabled());
        QVERIFY(button(page(), "mSaveButton")->isEnabled());
        // Loading a file into a row must not bring Sync back on old firmware.
        QCOMPARE(button(page(), "mSyncButton")->isEnabled(), !old);
        QVERIFY(button(row(0), "mDeleteButton")->isEnabled());
    }

    void handshakeShowsTheDevicesMaps()
    {
        connectDevice(1, 0, 2, 0, 0);
        // The keys count from 0 like row(), so key 1 is the widget named slot2. Slots without a
        // record come out named "empty".
        const auto onDevice = TempoFiles::nineSlots(
            {{1, TempoFiles::record(TempoFiles::fullItems(300), "Main set", true, 3)},
             {5, TempoFiles::record(TempoFiles::fullItems(1), "Click", false, 2)}});
        for (const auto& pageMessages : DeviceMessages::download(TempoFiles::image(onDevice)))
            for (const Message& message : pageMessages)
                deviceSends(message);
        QTRY_COMPARE(row(1)->tempoMap().size(), 300);
        QCOMPARE(row(1)->slotName(), QStringLiteral("Main set"));
        QCOMPARE(row(1)->countIn(), 3);
        QVERIFY(row(1)->isLoop());
        QCOMPARE(row(5)->slotName(), QStringLiteral("Click"));
        QCOMPARE(row(5)->countIn(), 2);
        QCOMPARE(row(0)->slotName(), QStringLiteral("empty"));
        // The page now holds 300 + 1 items; 100 items give 9 in firmwareAge().
        QCOMPARE(page()->findChild<QProgressBar*>("mProgressBar")->value(), 29);
    }
};

int main(int argc, char* argv[])
{
    // QTEST_MAIN would create a plain application object; the window is run under the program's
    // own applicationClass instead, which has to exist before any widget.
    applicationClass app(argc, argv);
    TempoWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempowindow.moc"
