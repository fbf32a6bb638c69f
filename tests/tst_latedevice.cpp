// A device slower than the page time-out, over the in-process link: every
// copy of a page it got is answered, late. The answers carry no page number,
// so each belongs to the page of the copies sent: the outcome told is the
// device's (success exactly when it holds the whole image), no page goes out
// after its confirmation, and the copies stop once its pace is known.
#include "device/DeviceSession.h"
#include "emulator/DeviceEmulator.h"
#include "emulator/EmulatorLink.h"
#include "midi/MIDICommsFactory.h"
#include "support/FirmwareFiles.h"
#include "support/SentPages.h"
#include "support/TempoFiles.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const int kTransferMs = 60000;

} // namespace

class LateDeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { MIDICommsFactory::setMaker({}); }

    void answersBelongToTheirPage_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("refusePage");
        for (const bool firmware : {true, false})
            for (const int delay : {2200, 3500})
                QTest::addRow("%s, %.1f s late", firmware ? "firmware" : "tempo maps", delay / 1000.0)
                    << firmware << delay << -1;
        QTest::newRow("firmware, 2.2 s late, a page refused") << true << 2200 << 2;
        QTest::newRow("tempo maps, 2.2 s late, a page refused") << false << 2200 << 1;
    }
    void answersBelongToTheirPage()
    {
        QFETCH(bool, firmware);
        QFETCH(int, delayMs);
        QFETCH(int, refusePage);
        DeviceEmulatorOptions options;
        options.bootMode = firmware;
        options.pageAnswerDelayMs = delayMs;
        options.refusePage = refusePage;
        // 1000 items in slot 5: 4224 bytes, five pages.
        const QByteArray held =
            TempoFiles::image(TempoFiles::nineSlots({{4, TempoFiles::record(TempoFiles::fullItems(1000), "Long")}}));
        options.tempoMap = firmware ? QByteArray() : held;
        DeviceEmulator device(options);
        MIDICommsFactory::setMaker(EmulatorLink::maker(device));

        DeviceSession session;
        QSignalSpy maps(&session, &DeviceSession::tempoMapsReceived);
        QSignalSpy ended(&session, &DeviceSession::transferEnded);
        session.start(DeviceSession::Poll::Always);
        QTRY_VERIFY_WITH_TIMEOUT(session.handshakeDone(), 5000);
        if (!firmware)
            QTRY_COMPARE_WITH_TIMEOUT(maps.count(), 1, 5000);
        // What goes up differs from what the device holds.
        const QByteArray data = FirmwareFiles::dataOf(4500);
        const QByteArray sent = firmware ? data
                                         : TempoFiles::image(TempoFiles::nineSlots(
                                             {{2, TempoFiles::record(TempoFiles::fullItems(1000), "Sent")}}));
        device.clearReceived();
        if (firmware)
            session.fileManager().startFirmwareUpload(FirmwareFiles::image(data));
        else
            QVERIFY(session.fileManager().startTempoMapUpload(sent));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kTransferMs);

        // Success, told once, and the device holds the whole image.
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QCOMPARE(ended.at(0).at(1).toString(),
                 firmware ? QString("QVN firmware update successful") : QString("Tempo Map transfer successful"));
        QCOMPARE(firmware ? device.firmwareImage() : device.tempoMapImage(), sent);

        // Every page in order, each only after the one before was taken (a
        // copy sent for want of an answer at most on the first page, before
        // the device's pace was known), and none after the last one.
        QTest::qWait(2 * delayMs);
        QCOMPARE(ended.count(), 1);
        const QList<SentPage> pages = sentPages(device.received());
        QList<int> order;
        for (const SentPage& page : pages)
            order << page.page;
        QList<int> expected{0};
        if (order.value(1) == 0)
            expected << 0; // the first page's copy
        for (int p = 1; p < 5; ++p) {
            expected << p;
            if (p == refusePage)
                expected << p;
        }
        QCOMPARE(order, expected);
    }
};

QTEST_GUILESS_MAIN(LateDeviceTest)
#include "tst_latedevice.moc"
