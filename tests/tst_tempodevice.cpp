// The tempo page and the window against the emulated device, over the
// in-process link and over JACK against quavrint-emulator: the device's maps
// in the rows after connecting, Sync, a refused page, Clear All, and a backup
// saved and loaded again.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "emulator/DeviceEmulator.h"
#include "support/EmulatedDevice.h"
#include "support/FirmwareFiles.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferInManager.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

typedef EmulatedDevice::Transport Transport;

// An upper bound, not a delay: the waits below end as soon as their condition holds, so the full
// 15 seconds pass only when a test is about to fail.
const int kDeviceMs = 15000;
const QString kSuccess = QStringLiteral("Tempo Map transfer successful");

} // namespace


class TempoDeviceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    std::unique_ptr<EmulatedDevice> mDevice;
    ScriptedDialogs* mDialogs = nullptr;
    // Made by connectWindow() and deleted in cleanup(). It stays null when a test fails before
    // connecting, and deleting null does nothing.
    QuavrintSync* mWindow = nullptr;
    int mDownloads = 0;

    // The device holding `image`, refusing page `refusePage` of an upload once.
    bool startDevice(const QByteArray& image, int refusePage = -1)
    {
        // QFETCH reads the data row of the test function now running, so a test that calls this
        // helper needs a _data function with a column named transport.
        QFETCH(Transport, transport);
        mDevice = std::make_unique<EmulatedDevice>(transport);
        DeviceEmulatorOptions options;
        options.tempoMap = image;
        options.refusePage = refusePage;
        const bool started = mDevice->start(options);
        if (!started)
            qWarning("%s", qPrintable(mDevice->output()));
        return started;
    }
    QByteArray deviceImage() const { return mDevice->tempoMapImage(); }

    // The window connects and reads the device's maps into the rows. The
    // emulator's own log of every message tells a lost answer from a lost
    // request.
    bool connectWindow()
    {
        mWindow = new QuavrintSync;
        // Queued, so the count rises from the event loop that qWaitFor runs below and not inside
        // the signal's emission.
        connect(TransferInManager::instance(), &TransferInManager::sigTempoMapReceived, this,
                [this] { ++mDownloads; }, Qt::QueuedConnection);
        mWindow->show();
        const bool ok = QTest::qWaitFor([this] { return mDownloads == 1; }, kDeviceMs);
        if (!ok)
            qWarning("the emulator said:\n%s", qPrintable(mDevice->output()));
        return ok;
    }

    TempoWidget* page() const { return mWindow->findChild<TempoWidget*>("mTempo"); }
    TempoSlotWidget* row(int index) const
    {
        // Callers count rows from 0, object names count from 1: row(0) finds "slot1" and row(8)
        // finds "slot9".
        return page()->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    QPushButton* button(QWidget* parent, const char* name) const { return parent->findChild<QPushButton*>(name); }
    void loadRow(int index, int items, const QString& name)
    {
        // The answer must be in place before the click. mouseClick returns after the button has
        // handled it, so a dialog opened by the handler would already have asked for its file.
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), name + ".mid", TempoFiles::midiOfItems(items)));
        QTest::mouseClick(button(row(index), "mLoadButton"), Qt::LeftButton);
    }
    QVector<TempoSlotRecord> rows() const
    {
        // Reads what the widgets show, not what the device holds. The upload tests build their
        // expected image from this, so page and device are compared without items or names written
        // out by hand.
        QVector<TempoSlotRecord> records;
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            records << TempoFiles::record(row(i)->tempoMap(), row(i)->slotName(), row(i)->isLoop(),
                                          row(i)->countIn());
        return records;
    }
    void compareRows(const QVector<TempoSlotRecord>& expected)
    {
        // A failing QCOMPARE marks the test as failed but returns from this helper only; the
        // calling test carries on with its next line.
        for (int i = 0; i < TempoWidget::kSlotCount; ++i) {
            QCOMPARE(row(i)->tempoMap(), expected[i].items);
            // The row gives its name as text while the record holds the 16-byte field, so the text
            // is turned into a field before the two are compared.
            QCOMPARE(TempoMapStore::nameField(row(i)->slotName()), expected[i].name);
            QCOMPARE(row(i)->isLoop(), expected[i].loop);
            QCOMPARE(row(i)->countIn(), expected[i].countIn);
        }
    }
    static QVector<TempoSlotRecord> deviceSet()
    {
        // The first, fourth and last slots are filled, each with its own length, name and
        // count-in, so maps that land in the wrong row show up in compareRows().
        return TempoFiles::nineSlots({{0, TempoFiles::record(TempoFiles::fullItems(2), "Soundcheck", false, 1)},
                                      {3, TempoFiles::record(TempoFiles::fullItems(400), "Main set", true, 4)},
                                      {8, TempoFiles::record(TempoFiles::fullItems(7), "Encore", true, 0)}});
    }
    // Sync, and the device's answer to the last page.
    bool sync()
    {
        QTest::mouseClick(button(page(), "mSyncButton"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return mDialogs->texts().contains(kSuccess); }, kDeviceMs);
    }

private slots:
    void init()
    {
        mDialogs = new ScriptedDialogs;
        mDownloads = 0;
    }
    void cleanup()
    {
        // The window goes first, while the device it is connected to and the scripted dialogs
        // still exist. Deleting either of them earlier would leave it without them during its own
        // shutdown.
        delete mWindow;
        mWindow = nullptr;
        mDevice.reset();
        delete mDialogs;
    }
    void cleanupTestCase() { EmulatedDevice::stopJack(); }

    void rowsShowTheDevicesMaps_data() { EmulatedDevice::addTransportRows(); }
    void rowsShowTheDevicesMaps()
    {
        const QByteArray image = TempoFiles::image(deviceSet());
        QVERIFY(image.size() > 1024); // a download of two pages
        QVERIFY(startDevice(image));
        QVERIFY(connectWindow());
        compareRows(deviceSet());
        QVERIFY(button(page(), "mSyncButton")->isEnabled());
        QVERIFY(mDialogs->texts().isEmpty());
    }

    void syncStoresTheRows_data() { EmulatedDevice::addTransportRows(); }
    void syncStoresTheRows()
    {
        // The device starts blank, so the maps found in its image afterwards can only have come
        // from the upload.
        QVERIFY(startDevice(DeviceEmulator::blankTempoMap()));
        QVERIFY(connectWindow());
        loadRow(1, 300, "Opening act");
        loadRow(6, 12, "Closer");
        row(1)->setCountInAndLoop(0x82);
        QVERIFY(sync());
        QCOMPARE(deviceImage(), TempoFiles::image(rows()));
        QCOMPARE(mDialogs->texts(), QStringList{kSuccess});
    }

    void refusedPageIsSentAgain_data() { EmulatedDevice::addTransportRows(); }
    void refusedPageIsSentAgain()
    {
        QVERIFY(startDevice(DeviceEmulator::blankTempoMap(), 1));
        QVERIFY(connectWindow());
        // Made after connecting, so the log lines counted below come from loading the row and from
        // Sync, not from the first download.
        LogCapture log;
        loadRow(0, 600, "Long night"); // 224 + 2400 bytes: three pages
        QVERIFY(sync());
        QCOMPARE(log.startingWith(" resent page:").size(), 1);
        QCOMPARE(deviceImage(), TempoFiles::image(rows()));
    }

    void clearAllEmptiesBoth_data() { EmulatedDevice::addTransportRows(); }
    void clearAllEmptiesBoth()
    {
        QVERIFY(startDevice(TempoFiles::image(deviceSet())));
        QVERIFY(connectWindow());
        mDialogs->answerQuestion(true);
        QTest::mouseClick(button(page(), "mClearBtn"), Qt::LeftButton);
        // The rows must be empty as soon as the click returns. The device hears of it over the
        // link, so its image is polled until it is blank or the time runs out.
        compareRows(TempoFiles::nineSlots({}));
        QTRY_COMPARE_WITH_TIMEOUT(deviceImage(), DeviceEmulator::blankTempoMap(), kDeviceMs);
    }

    void backupSavedAndLoadedAgain_data() { EmulatedDevice::addTransportRows(); }
    void backupSavedAndLoadedAgain()
    {
        QVERIFY(startDevice(TempoFiles::image(deviceSet())));
        QVERIFY(connectWindow());
        const QVector<TempoSlotRecord> before = rows();
        const QString path = mDir.filePath("set.qvn");
        mDialogs->answerFile(path);
        QTest::mouseClick(button(page(), "mSaveButton"), Qt::LeftButton);
        // Emptying the rows one by one makes the later comparisons depend on the backup file:
        // without this, a load that did nothing would pass.
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            QTest::mouseClick(button(row(i), "mDeleteButton"), Qt::LeftButton);
        mDialogs->answerFile(path);
        QTest::mouseClick(button(page(), "mLoadButton"), Qt::LeftButton);
        compareRows(before);
        compareRows(deviceSet());
    }
};

int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    TempoDeviceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempodevice.moc"
