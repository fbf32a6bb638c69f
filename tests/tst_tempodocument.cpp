// The set as the performer's document, in the window: prepared without a
// device, saved and opened again, and what a device's maps do to it.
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

#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using DeviceMessages::Message;

class TempoDocumentTest : public QObject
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
    QTabWidget* tabs() const { return mWindow->findChild<QTabWidget*>("tabWidget"); }
    void deviceSends(const Message& message)
    {
        TransferInManager::instance()->decodeMessage(message.data(), int(message.size()));
    }
    void deviceSendsMaps(const QByteArray& image)
    {
        for (const auto& pageMessages : DeviceMessages::download(image))
            for (const Message& message : pageMessages)
                deviceSends(message);
    }
    // The window without a device: its ports open, nobody answers.
    void showWindow()
    {
        mWindow = new QuavrintSync;
        mWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mWindow));
    }
    void connectDevice()
    {
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_CONNECTED));
        deviceSends(DeviceMessages::answer(MSG_ACK, CMD_CONFIRM_BOOTMODE, {0, 0, 0, 0}));
        QTRY_COMPARE(tabs()->currentWidget(), page());
        deviceSends(DeviceMessages::version(CMD_FIRMWARE_VERSION, 1, 0, 1, 0, 3));
        QTRY_VERIFY(mBus->codes().contains(CMD_REQUEST_TEMPOMAP));
    }
    void loadRow(int index, int items, const QString& name)
    {
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), name + ".mid", TempoFiles::midiOfItems(items)));
        QTest::mouseClick(button(row(index), "mLoadButton"), Qt::LeftButton);
    }
    void clickWithFile(QPushButton* target, const QString& path)
    {
        mDialogs->answerFile(path);
        QTest::mouseClick(target, Qt::LeftButton);
    }

private slots:
    void init()
    {
        mBus = std::make_shared<RecordingComms::Bus>();
        MIDICommsFactory::setMaker(RecordingComms::maker(mBus));
        mDialogs = new ScriptedDialogs;
    }
    void cleanup()
    {
        delete mWindow;
        mWindow = nullptr;
        delete mDialogs;
        MIDICommsFactory::setMaker({});
    }

    // Without a device the page is there: rows fill, the set is saved and
    // opened again; Sync and Clear All wait for the device and say so.
    void setPreparedWithoutDevice()
    {
        showWindow();
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(page()->isVisible());
        QPushButton* sync = button(page(), "mSyncButton");
        QPushButton* clear = button(page(), "mClearBtn");
        QVERIFY(!sync->isEnabled());
        QVERIFY(!clear->isEnabled());
        QVERIFY(!sync->toolTip().isEmpty());
        QVERIFY(!clear->toolTip().isEmpty());

        loadRow(0, 10, "Opener");
        loadRow(3, 20, "Ballad");
        QTest::mouseClick(row(3)->findChild<QWidget*>("mLoopBtn"), Qt::LeftButton);
        QVERIFY(!sync->isEnabled());
        QVERIFY(!clear->isEnabled());
        const QString path = mDir.filePath("tonight.qvn");
        clickWithFile(button(page(), "mSaveButton"), path);
        QVERIFY(QFileInfo::exists(path));

        QTest::mouseClick(button(row(0), "mDeleteButton"), Qt::LeftButton);
        QTest::mouseClick(button(row(3), "mDeleteButton"), Qt::LeftButton);
        QVERIFY(page()->slotSet()->filledCount() == 0);
        clickWithFile(button(page(), "mLoadButton"), path);
        QCOMPARE(row(0)->tempoMap().size(), 10);
        QCOMPARE(row(0)->slotName(), QStringLiteral("Opener"));
        QCOMPARE(row(3)->tempoMap().size(), 20);
        QVERIFY(row(3)->isLoop());
        QVERIFY(mDialogs->texts().isEmpty());

        // The device comes: Sync and Clear All are usable, the page moves
        // into the device's tab.
        connectDevice();
        QVERIFY(page()->isVisible());
        QTRY_VERIFY(sync->isEnabled());
        QVERIFY(clear->isEnabled());
        QVERIFY(sync->toolTip().isEmpty());
    }
};

int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    TempoDocumentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempodocument.moc"
