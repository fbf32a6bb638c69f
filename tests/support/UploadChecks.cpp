#include "support/UploadChecks.h"

#include "device/DeviceSession.h"
#include "support/FirmwareFiles.h"
#include "support/LogCapture.h"
#include "support/SentPages.h"
#include "support/TempoFiles.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"

#include <QSignalSpy>
#include <QTest>

namespace UploadChecks {

namespace {

const int kTransferMs = 60000;

} // namespace

void addColumns()
{
    QTest::addColumn<EmulatedDevice::Transport>("transport");
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("refusePage");
    QTest::addColumn<bool>("unsolicited");
}

void addRow(EmulatedDevice::Transport transport, bool firmware, int delayMs, int refusePage, bool unsolicited)
{
    QString name = QString::fromLatin1(firmware ? "firmware" : "tempo maps");
    if (delayMs > 0)
        name += QStringLiteral(", %1 s late").arg(delayMs / 1000.0, 0, 'f', 1);
    if (refusePage >= 0)
        name += QStringLiteral(", a page refused");
    if (unsolicited)
        name += QStringLiteral(", a download page before every answer");
    name += transport == EmulatedDevice::Transport::Jack ? QStringLiteral(" (JACK)") : QString();
    QTest::newRow(qPrintable(name)) << transport << firmware << delayMs << refusePage << unsolicited;
}

void upload()
{
    QFETCH(EmulatedDevice::Transport, transport);
    QFETCH(bool, firmware);
    QFETCH(int, delayMs);
    QFETCH(int, refusePage);
    QFETCH(bool, unsolicited);
    DeviceEmulatorOptions options;
    options.bootMode = firmware;
    options.pageAnswerDelayMs = delayMs;
    options.refusePage = refusePage;
    options.unsolicitedPages = unsolicited;
    // 1000 items in slot 5: 4224 bytes, five pages; what goes up differs
    // from what the device holds (and sends unasked).
    options.tempoMap =
        TempoFiles::image(TempoFiles::nineSlots({{4, TempoFiles::record(TempoFiles::fullItems(1000), "Long")}}));
    // Firmware: five pages late, many on time.
    const QByteArray sent = firmware ? FirmwareFiles::dataOf(delayMs > 0 ? 4500 : 64 * 1024)
                                     : TempoFiles::image(TempoFiles::nineSlots(
                                         {{2, TempoFiles::record(TempoFiles::fullItems(1000), "Sent")}}));
    const int pageCount = int((sent.size() + 1023) / 1024);
    EmulatedDevice device(transport);
    QVERIFY2(device.start(options), qPrintable(device.output()));

    DeviceSession session;
    QSignalSpy maps(&session, &DeviceSession::tempoMapsReceived);
    QSignalSpy ended(&session, &DeviceSession::transferEnded);
    session.start(DeviceSession::Poll::Always);
    QTRY_VERIFY_WITH_TIMEOUT(session.handshakeDone(), 10000);
    if (!firmware)
        QTRY_COMPARE_WITH_TIMEOUT(maps.count(), 1, 10000);
    const std::size_t before = device.received().size();
    LogCapture log;
    // What the utility and the device said, when a check failed.
    struct Report
    {
        const LogCapture& log;
        const EmulatedDevice& device;
        ~Report()
        {
            if (QTest::currentTestFailed())
                qInfo().noquote() << "the utility logged:\n" + log.lines().join('\n') + "\nthe device said:\n"
                        + device.output();
        }
    } report{log, device};
    if (firmware)
        session.fileManager().startFirmwareUpload(FirmwareFiles::image(sent));
    else
        QVERIFY(session.fileManager().startTempoMapUpload(sent));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kTransferMs);

    // Success, told once, and the device holds the whole image.
    QCOMPARE(ended.at(0).at(1).toString(),
             firmware ? QString("QVN firmware update successful") : QString("Tempo Map transfer successful"));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QCOMPARE(firmware ? device.firmwareImage() : device.tempoMapImage(), sent);

    // Every page in order, each only after the one before was taken (a copy
    // sent for want of an answer at most on the first page, before a late
    // device's pace was known), and none after the last one.
    QTest::qWait(2 * delayMs);
    QCOMPARE(ended.count(), 1);
    const std::vector<DeviceEmulator::Message> all = device.received();
    const std::vector<DeviceEmulator::Message> received(all.begin() + std::ptrdiff_t(before), all.end());
    QList<int> order;
    for (const SentPage& page : sentPages(received))
        order << page.page;
    QList<int> expected{0};
    if (delayMs > 0 && order.value(1) == 0)
        expected << 0; // the first page's copy
    for (int p = 1; p < pageCount; ++p) {
        expected << p;
        if (p == refusePage)
            expected << p;
    }
    // An asynchronous JACK server loses or repeats the MIDI of a late cycle:
    // there a page may come again right after itself, and a run of one page
    // counts once.
    if (device.overAsynchronousJack()) {
        const auto runs = [](const QList<int>& pages) {
            QList<int> once;
            for (const int page : pages)
                if (once.isEmpty() || once.last() != page)
                    once << page;
            return once;
        };
        order = runs(order);
        expected = runs(expected);
    }
    QCOMPARE(order, expected);

    // The pages sent unasked are neither answered nor taken for the device's
    // tempo maps.
    for (const DeviceEmulator::Message& message : received)
        QVERIFY2(message.size() <= std::size_t(SysEx::kTypeOffset)
                     || (message[SysEx::kTypeOffset] != MSG_ACK && message[SysEx::kTypeOffset] != MSG_NACK),
                 "the utility answered a page it did not ask for");
    QCOMPARE(maps.count(), firmware ? 0 : 1);
}

} // namespace UploadChecks
