// The whole window against the emulated device, over the in-process link and
// over JACK: the handshake as the user sees it, the download of the device's
// maps and its damaged pages, boot mode and firmware updates with their
// faults, refused and repeated answers, a device unplugged (also during a
// transfer) and its return, and another device after the first.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "device/DeviceFacts.h"
#include "midi/MIDIComms.h"
#include "support/DeviceMessages.h"
#include "support/EmulatedDevice.h"
#include "support/FirmwareFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/SentPages.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/PageCrc.h"
#include "transfer/TransferOutManager.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

typedef EmulatedDevice::Transport Transport;
Q_DECLARE_METATYPE(DeviceEmulatorOptions::PageFault)
using DeviceMessages::Message;

namespace {

const int kDeviceMs = 15000;
const QString kOffline = QStringLiteral("Quavrint Sync is offline - please connect QVN");

QList<int> codesOf(const std::vector<Message>& messages)
{
    QList<int> codes;
    for (const Message& message : messages)
        codes << (message.size() > 7 ? int(message[7]) : -1);
    return codes;
}

} // namespace

class DeviceWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    std::unique_ptr<EmulatedDevice> mDevice;
    ScriptedDialogs* mDialogs = nullptr;
    QuavrintSync* mWindow = nullptr;

    bool startDevice(const DeviceEmulatorOptions& options)
    {
        QFETCH(Transport, transport);
        mDevice = std::make_unique<EmulatedDevice>(transport);
        const bool started = mDevice->start(options);
        if (!started)
            qWarning("%s", qPrintable(mDevice->output()));
        return started;
    }
    void showWindow()
    {
        mWindow = new QuavrintSync;
        mWindow->show();
    }
    // Waits until the device's mode decided the page that shows.
    bool waitForPage()
    {
        const bool shown = QTest::qWaitFor([this] { return tabs()->count() == 1; }, kDeviceMs);
        if (!shown)
            qWarning("the emulator said:\n%s", qPrintable(mDevice->output()));
        return shown;
    }
    // An update of three pages at its second, on a device in boot mode that
    // answers no page after the first.
    void startStalledUpdate()
    {
        mDevice = std::make_unique<EmulatedDevice>(Transport::InProcess);
        DeviceEmulatorOptions options;
        options.bootMode = true;
        options.silentAfterPage = 0;
        QVERIFY(mDevice->start(options));
        showWindow();
        QVERIFY(waitForPage());
        updateFirmware(3000);
        QTRY_VERIFY_WITH_TIMEOUT(progress()->labelText().contains("Page 2 of 3"), kDeviceMs);
    }
    // The device plugged in, the window shown, and the device's page on it.
    bool connectWindow(const DeviceEmulatorOptions& options)
    {
        if (!startDevice(options))
            return false;
        showWindow();
        return waitForPage();
    }
    QString info() const { return mWindow->findChild<QLabel*>("mInfoLabel")->text(); }
    QTabWidget* tabs() const { return mWindow->findChild<QTabWidget*>("tabWidget"); }
    QWidget* firmwarePage() const { return mWindow->findChild<QWidget*>("mFirmware"); }
    QProgressDialog* progress() const { return mWindow->findChild<QProgressDialog*>(); }
    QPushButton* button(QWidget* parent, const char* name) const { return parent->findChild<QPushButton*>(name); }

    // Loads a firmware image of `dataBytes` on the firmware page and confirms.
    QByteArray updateFirmware(int dataBytes)
    {
        const QByteArray data = FirmwareFiles::dataOf(dataBytes);
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), "update.bin", FirmwareFiles::image(data)));
        mDialogs->answerQuestion(true);
        QTest::mouseClick(button(firmwarePage(), "mLoadButton"), Qt::LeftButton);
        return data;
    }
    // The pages the device got, in order. On an asynchronous JACK server a
    // page may come again right after itself (the server lost or repeated a
    // packet of a late cycle, the device refused the page or answered late,
    // and it was sent again), so over JACK a run of one page counts once, as
    // the last intact copy, and only the link shows each resend the device
    // asked for. Such a server may also hand a late cycle's packets over
    // twice: as the device, the pages take no packet after their last one.
    QList<SentPage> pagesReceived() const
    {
        std::vector<Message> heard = mDevice->received();
        if (mDevice->overAsynchronousJack()) {
            bool afterLast = false;
            std::vector<Message> kept;
            for (const Message& message : heard) {
                const int code = message.size() > 7 ? message[7] : -1;
                if (code == CMD_FIRMWARE_PAGE_HEADER || code == CMD_TEMPOMAP_PAGE_HEADER) {
                    afterLast = false;
                } else if (code == CMD_FIRMWARE_PAGE_DATA || code == CMD_TEMPOMAP_PAGE_DATA) {
                    if (afterLast)
                        continue;
                    std::uint16_t number = 0;
                    afterLast = SysEx::parsePacketNumber(message.data(), int(message.size()), number)
                        && number == SysEx::LAST_PACKET_ID;
                }
                kept.push_back(message);
            }
            heard.swap(kept);
        }
        const QList<SentPage> all = sentPages(heard);
        if (!overJack())
            return all;
        const auto intact = [](const SentPage& page) {
            return page.wellFormed
                && pageCrc(reinterpret_cast<const std::uint8_t*>(page.bytes.constData()), int(page.bytes.size()))
                       == page.crc;
        };
        QList<SentPage> pages;
        for (const SentPage& page : all) {
            if (!pages.isEmpty() && pages.last().page == page.page) {
                if (intact(page) || !intact(pages.last()))
                    pages.last() = page;
                continue;
            }
            pages << page;
        }
        return pages;
    }
    QList<int> pageOrder() const
    {
        QList<int> order;
        for (const SentPage& page : pagesReceived())
            order << page.page;
        return order;
    }
    bool overJack() const { return mDevice->transport() == Transport::Jack; }

    bool waitForText(const QString& text)
    {
        return QTest::qWaitFor([&] { return mDialogs->texts().contains(text); }, kDeviceMs);
    }

private slots:
    void init() { mDialogs = new ScriptedDialogs; }
    void cleanup()
    {
        delete mWindow;
        mWindow = nullptr;
        mDevice.reset();
        delete mDialogs;
        QLocale::setDefault(QLocale::system());
    }
    void cleanupTestCase() { EmulatedDevice::stopJack(); }

    void handshakeAndDownload_data() { EmulatedDevice::addTransportRows(); }
    void handshakeAndDownload()
    {
        // 224 + 2400 bytes: the device's maps arrive as three pages.
        const QVector<TempoSlotRecord> set = TempoFiles::nineSlots(
            {{0, TempoFiles::record(TempoFiles::fullItems(500), "Tour", true, 2)},
             {5, TempoFiles::record(TempoFiles::fullItems(100), "Encore")}});
        DeviceEmulatorOptions options;
        options.tempoMap = TempoFiles::image(set);
        QCOMPARE(options.tempoMap.size(), 2624);
        QVERIFY(startDevice(options));

        QList<QByteArray> images;
        showWindow();
        connect(TransferInManager::instance(), &TransferInManager::sigTempoMapReceived, this,
                [&](TempoMapImage image) {
                    images << QByteArray(reinterpret_cast<const char*>(image->data()), image->size());
                });
        // On a busy JACK server a new client is refused now and then; the poll
        // then opens the ports at its next tick.
        QFETCH(Transport, transport);
        if (transport == Transport::InProcess)
            QCOMPARE(info(), kOffline);
        QVERIFY(waitForPage());
        QTRY_COMPARE_WITH_TIMEOUT(images.size(), 1, kDeviceMs);
        QCOMPARE(images.at(0), options.tempoMap);

        QTRY_COMPARE(info(), QStringLiteral("Quavrint Sync --- Hardware version : 1.00.00 Firmware version : 1.01.03 \n"
                                            "Desktop Loader Version : 1.1.01"));
        QVERIFY(mWindow->menuBar()->isHidden());
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Tempo Map Loader"));
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mTempo"));
        QVERIFY(!mWindow->isOldFirmware());

        // What the device heard: the handshake, the questions in order, then
        // one acknowledgement per page in the exact bytes.
        QTRY_VERIFY_WITH_TIMEOUT(codesOf(mDevice->received()).size() >= 8, kDeviceMs);
        std::vector<Message> heard = mDevice->received();
        // Probes of poll ticks before the device answered come first.
        while (heard.size() > 1 && heard[1][7] == CMD_CONNECT)
            heard.erase(heard.begin());
        const Message nextPage = DeviceMessages::fromHex("F0 00 40 70 01 03 00 02 7F 7F 00 00 F7");
        const Message lastPage = DeviceMessages::fromHex("F0 00 40 70 01 03 00 04 7F 7F 00 00 F7");
        const QList<int> expected{CMD_CONNECT,
                                  CMD_REQUEST_BOOTMODE,
                                  CMD_REQUEST_FIRMWARE_VERSION,
                                  CMD_REQUEST_HARDWARE_VERSION,
                                  CMD_REQUEST_TEMPOMAP,
                                  nextPage[7],
                                  nextPage[7],
                                  lastPage[7]};
        for (const Message& message : heard) {
            if (message[7] == nextPage[7])
                QCOMPARE(message, nextPage);
            else if (message[7] == lastPage[7])
                QCOMPARE(message, lastPage);
        }
        if (mDevice->overAsynchronousJack()) {
            // A message repeated by the server, or asked again after one it
            // lost, comes in addition: what was asked for comes in order.
            const QList<int> codes = codesOf(heard);
            int next = 0;
            for (const int code : codes) {
                QVERIFY2(expected.contains(code), qPrintable(QString::number(code, 16)));
                if (next < expected.size() && code == expected.at(next))
                    ++next;
            }
            QCOMPARE(next, int(expected.size()));
        } else {
            QCOMPARE(codesOf(heard), expected);
        }
        QVERIFY(mDialogs->texts().isEmpty());
    }

    // A damaged page is refused and sent again: taken when it comes intact;
    // refused three times, the rows keep what they hold and a box says why.
    void damagedDownloads_data()
    {
        typedef DeviceEmulatorOptions::PageFault Fault;
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("across");
        for (const Fault fault : {Fault::AlteredByte, Fault::WrongCrc, Fault::RepeatedPacket, Fault::MissingPacket,
                                  Fault::LatePacket})
            for (const bool always : {false, true})
                for (const bool across : {false, true})
                    QTest::addRow("in-process link, %s, %s, %s", qPrintable(DeviceEmulatorOptions::pageFaultName(fault)),
                                  always ? "always" : "once", across ? "across" : "per page")
                        << Transport::InProcess << fault << always << across;
        QTest::newRow("JACK, byte, always, per page") << Transport::Jack << Fault::AlteredByte << true << false;
        QTest::newRow("JACK, crc, once, across") << Transport::Jack << Fault::WrongCrc << false << true;
        QTest::newRow("JACK, late, always, across") << Transport::Jack << Fault::LatePacket << true << true;
    }
    void damagedDownloads()
    {
        QFETCH(DeviceEmulatorOptions::PageFault, fault);
        QFETCH(bool, always);
        QFETCH(bool, across);
        DeviceEmulatorOptions options;
        options.tempoMap = TempoFiles::image(TempoFiles::nineSlots(
            {{0, TempoFiles::record(TempoFiles::fullItems(500), "Tour")}})); // three pages
        options.downloadFault = fault;
        options.downloadFaultPage = 1;
        options.downloadFaultAlways = always;
        options.packetsAcrossDownload = across;
        QVERIFY(startDevice(options));
        mWindow = new QuavrintSync;
        QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
        auto* first = tempo->findChild<TempoSlotWidget*>("slot1");
        auto* mine = tempo->findChild<TempoSlotWidget*>("slot3");
        mine->slotSet()->fill(mine->slotID(), TempoFiles::fullItems(7), "Mine");
        // The row filled here is unsaved work: a download that arrives
        // intact asks before it replaces it.
        if (!always)
            mDialogs->answerQuestion(true);
        mWindow->show();
        QVERIFY(waitForPage());
        if (always) {
            QVERIFY(waitForText("The tempo maps read from the Quavrint Sync are damaged; the page keeps its slots"));
            QCOMPARE(mine->tempoMap().size(), 7);
            QCOMPARE(first->tempoMap().size(), 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(first->tempoMap().size(), 500, kDeviceMs);
            QCOMPARE(mine->tempoMap().size(), 0); // the device's slot 3 is empty
            QCOMPARE(mDialogs->texts().size(), 1);
            QVERIFY(mDialogs->texts().first().startsWith("The tempo maps of the Quavrint Sync differ from the rows"));
        }
    }

    void oldFirmwareWarns_data() { EmulatedDevice::addTransportRows(); }
    void oldFirmwareWarns()
    {
        DeviceEmulatorOptions options;
        QVERIFY(DeviceEmulatorOptions::parseVersion("1.01.02", options.firmware));
        QVERIFY(startDevice(options));
        showWindow();
        QVERIFY(waitForPage());
        QVERIFY(waitForText("Please upgrade the firmware on your QVN to support the new TempoMap format \n"
                            "[sync] and [load] will be disabled"));
        QVERIFY(mWindow->isOldFirmware());
        QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
        QVERIFY(!button(tempo, "mSyncButton")->isEnabled());
        QVERIFY(!button(tempo, "mLoadButton")->isEnabled());
        // Beyond the box: the info line keeps saying it, and what to do.
        QVERIFY2(info().endsWith("\nFirmware too old for the tempo maps: update it in the firmware loader."),
                 qPrintable(info()));
    }

    // The firmware page names the device's firmware (too old, here) and,
    // under the question and once confirmed, the image that is sent: name,
    // size and pages, in the user's digits.
    void firmwarePageTells()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        mDevice = std::make_unique<EmulatedDevice>(Transport::InProcess);
        DeviceEmulatorOptions options;
        options.bootMode = true;
        QVERIFY(DeviceEmulatorOptions::parseVersion("1.01.02", options.firmware));
        QVERIFY(mDevice->start(options));
        showWindow();
        QVERIFY(waitForPage());
        QLabel* deviceNote = firmwarePage()->findChild<QLabel*>("mDeviceNote");
        QLabel* imageNote = firmwarePage()->findChild<QLabel*>("mImageNote");
        QTRY_VERIFY_WITH_TIMEOUT(deviceNote->text().startsWith("Firmware on the Quavrint Sync: 1.01.02. It is too old"),
                                 kDeviceMs);
        QCOMPARE(imageNote->text(), QStringLiteral("No image loaded: choose one with Load, or drop a .bin file here."));

        updateFirmware(5000);
        QVERIFY(waitForText("QVN firmware update successful"));
        const Dialogs::Prompt asked = mDialogs->prompts().at(1);
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to update the QVN firmware ?"));
        QCOMPARE(asked.informativeText,
                 QStringLiteral("Image: update.bin, 5.016 bytes, 5 pages\nFirmware on the Quavrint Sync now: 1.01.02"));
        QCOMPARE(imageNote->text(), QStringLiteral("Update sends: update.bin (5.016 bytes, 5 pages)"));
    }

    // Closing the window during an update asks, and says what stopping
    // means for the device; the progress dialog, titled with the program's
    // name, tells the page it is at.
    void closingDuringAnUpdate()
    {
        startStalledUpdate();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(progress()->labelText().startsWith("Data transfer in progress\n"));
        QCOMPARE(progress()->windowTitle(), QStringLiteral("Quavrint Sync"));
        QVERIFY(!firmwarePage()->isEnabled());

        // The dialog's own close asks too, and stays.
        mDialogs->clear();
        mDialogs->answerQuestion(false);
        QVERIFY(!progress()->close());
        QVERIFY(progress()->isVisible());
        QCOMPARE(mDialogs->texts(), QStringList{"A firmware update is in progress. Stop it?"});

        mDialogs->clear();
        mDialogs->answerQuestion(false);
        QVERIFY(!mWindow->close());
        QCOMPARE(mDialogs->texts(), QStringList{"A firmware update is in progress. Stop it and close?"});
        const Dialogs::Prompt asked = mDialogs->prompts().at(0);
        QCOMPARE(asked.acceptText, QStringLiteral("Stop and Close"));
        QVERIFY(asked.informativeText.startsWith("Stopped now, the update does not complete: the Quavrint Sync stays "
                                                 "in its firmware loader"));
        QVERIFY(TransferOutManager::instance()->isTransferring());

        mDialogs->answerQuestion(true);
        QVERIFY(mWindow->close());
        QVERIFY(!TransferOutManager::instance()->isTransferring());
        QCOMPARE(mDialogs->texts().size(), 2); // no box after the stop the user chose
    }

    // Stopped from the progress dialog, the update ends as one that did not
    // complete, and the image stays for "Update".
    void stoppedFromTheProgress()
    {
        startStalledUpdate();
        if (QTest::currentTestFailed())
            return;
        mDialogs->clear();
        mDialogs->answerQuestion(true);
        QTest::keyClick(progress(), Qt::Key_Escape);
        QCOMPARE(mDialogs->texts(),
                 (QStringList{"A firmware update is in progress. Stop it?", "The firmware update was stopped"}));
        QVERIFY(mDialogs->prompts().last().informativeText.startsWith("The firmware update did not complete"));
        QVERIFY(!TransferOutManager::instance()->isTransferring());
        QTRY_VERIFY(!progress()->isVisible());
        QVERIFY(firmwarePage()->isEnabled());
        QVERIFY(button(firmwarePage(), "mUpdateButton")->isEnabled());
    }

    void firmwareUpdate_data() { EmulatedDevice::addTransportRows(); }
    void firmwareUpdate()
    {
        DeviceEmulatorOptions options;
        options.bootMode = true;
        options.refusePage = -1;
        QVERIFY(startDevice(options));
        showWindow();
        QVERIFY(waitForPage());
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Firmware Loader"));
        QCOMPARE(tabs()->widget(0), firmwarePage());
        QVERIFY(!codesOf(mDevice->received()).contains(CMD_REQUEST_TEMPOMAP));

        QSignalSpy values(TransferOutManager::instance(), &TransferOutManager::setProgressValue);
        const QByteArray data = updateFirmware(5000);
        QVERIFY(waitForText("QVN firmware update successful"));
        QCOMPARE(mDevice->firmwareImage(), data);
        // The dialog is closed by the device's final answer, not before.
        QVERIFY(!values.isEmpty());
        for (int i = 0; i + 1 < values.size(); ++i)
            QVERIFY(values.at(i).at(0).toInt() < 100);
        QCOMPARE(values.last().at(0).toInt(), 100);
        QTRY_VERIFY(!progress()->isVisible());

        const QList<SentPage> pages = pagesReceived();
        QCOMPARE(pages.size(), 5);
        for (int p = 0; p < 5; ++p) {
            QCOMPARE(pages[p].kind, int(CMD_FIRMWARE_PAGE_HEADER));
            QCOMPARE(pages[p].page, p);
            QCOMPARE(pages[p].lastPage, 4);
            QCOMPARE(pages[p].bytes, data.mid(p * 1024, 1024));
        }
        QVERIFY(button(firmwarePage(), "mUpdateButton")->isEnabled());
    }

    void refusedFirmwarePage_data() { EmulatedDevice::addTransportRows(); }
    void refusedFirmwarePage()
    {
        DeviceEmulatorOptions options;
        options.bootMode = true;
        options.refusePage = 1;
        QVERIFY(startDevice(options));
        showWindow();
        QVERIFY(waitForPage());
        const QByteArray data = updateFirmware(3000);
        QVERIFY(waitForText("QVN firmware update successful"));
        QCOMPARE(mDevice->firmwareImage(), data);
        QCOMPARE(pageOrder(), overJack() ? (QList<int>{0, 1, 2}) : (QList<int>{0, 1, 1, 2}));
    }

    void silentDevice_data() { EmulatedDevice::addTransportRows(); }
    void silentDevice()
    {
        DeviceEmulatorOptions options;
        options.bootMode = true;
        options.silentAfterPage = 0;
        QVERIFY(startDevice(options));
        showWindow();
        QVERIFY(waitForPage());
        QElapsedTimer clock;
        clock.start();
        updateFirmware(3000);
        QVERIFY(waitForText("QVN transfer timed out"));
        QVERIFY(clock.elapsed() >= DeviceFacts::kPageTimeoutMs);
        QTRY_VERIFY(!progress()->isVisible());
        QVERIFY(!mDialogs->texts().contains("QVN firmware update successful"));

        // The image stays held: "Update" asks, then tries again from page 0.
        // Sent: page 0, answered, and page 1, again at each time-out but the last.
        const int sent = pageOrder().size();
        QCOMPARE(sent, overJack() ? 2 : 2 + DeviceFacts::kPageTimeoutResends);
        QCOMPARE(pageOrder().last(), 1);
        QVERIFY(button(firmwarePage(), "mUpdateButton")->isEnabled());
        mDialogs->answerQuestion(true);
        QTest::mouseClick(button(firmwarePage(), "mUpdateButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(pageOrder().size(), sent + 1, kDeviceMs);
        QCOMPARE(pageOrder().last(), 0);
        QCOMPARE(mDialogs->texts().mid(2), QStringList{"Are you sure you want to update the QVN firmware ?"});
        QVERIFY(QTest::qWaitFor([this] { return mDialogs->texts().size() == 4; }, kDeviceMs));
        QCOMPARE(mDialogs->texts().last(), QStringLiteral("QVN transfer timed out"));
    }

    void refusedCompletion_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("bootMode");
        QTest::addColumn<QString>("text");
        for (const Transport transport : {Transport::InProcess, Transport::Jack}) {
            const char* name = transport == Transport::InProcess ? "in-process link" : "JACK";
            QTest::addRow("%s, firmware", name)
                << transport << true
                << "QVN firmware update failed: the Quavrint Sync refused the image it received as a whole.\nIt "
                   "stays in its firmware loader: run the update again.";
            QTest::addRow("%s, tempo maps", name)
                << transport << false
                << "Tempo Map transfer failed: the Quavrint Sync refused the tempo maps it received as a whole.\n"
                   "Sync again to send them once more.";
        }
    }
    void refusedCompletion()
    {
        QFETCH(bool, bootMode);
        QFETCH(QString, text);
        DeviceEmulatorOptions options;
        options.bootMode = bootMode;
        options.refuseCompletion = true;
        options.tempoMap = TempoFiles::image(
            TempoFiles::nineSlots({{2, TempoFiles::record(TempoFiles::fullItems(20), "Held")}}));
        QVERIFY(startDevice(options));
        showWindow();
        QVERIFY(waitForPage());
        QSignalSpy values(TransferOutManager::instance(), &TransferOutManager::setProgressValue);
        if (bootMode) {
            updateFirmware(1500);
        } else {
            QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
            // The device's maps are in the rows before Sync sends them back.
            auto* held = tempo->findChild<TempoSlotWidget*>("slot3");
            QTRY_COMPARE_WITH_TIMEOUT(held->tempoMap().size(), 20, kDeviceMs);
            QTest::mouseClick(button(tempo, "mSyncButton"), Qt::LeftButton);
        }
        QVERIFY2(waitForText(text), qPrintable(mDialogs->texts().join(" | ")));
        // What to do is said once, by the refusal.
        QCOMPARE(mDialogs->prompts().last().informativeText, QString());
        QCOMPARE(values.last().at(0).toInt(), 100);
        QTRY_VERIFY(!progress()->isVisible());
        QVERIFY(!mDialogs->texts().contains(bootMode ? "QVN firmware update successful" : "Tempo Map transfer successful"));
        if (bootMode)
            QVERIFY(mDevice->firmwareImage().isEmpty());
        else
            QCOMPARE(mDevice->tempoMapImage(), options.tempoMap);
    }

    // Pages refused every time end the transfer after five refusals of the
    // first page; answers that come twice make no page skipped.
    void pageAnswerFaults_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("bootMode");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("text");
        for (const Transport transport : {Transport::InProcess, Transport::Jack}) {
            const char* name = transport == Transport::InProcess ? "in-process link" : "JACK";
            QTest::addRow("%s, firmware, every page refused", name)
                << transport << true << true << "QVN firmware update failed: the Quavrint Sync refused page 1 of 3 5 times";
            QTest::addRow("%s, tempo maps, every page refused", name)
                << transport << false << true << "Tempo Map transfer failed: the Quavrint Sync refused page 1 of 2 5 times";
            QTest::addRow("%s, firmware, every answer twice", name)
                << transport << true << false << "QVN firmware update successful";
            QTest::addRow("%s, tempo maps, every answer twice", name)
                << transport << false << false << "Tempo Map transfer successful";
        }
    }
    void pageAnswerFaults()
    {
        QFETCH(bool, bootMode);
        QFETCH(bool, refuse);
        QFETCH(QString, text);
        DeviceEmulatorOptions options;
        options.bootMode = bootMode;
        options.refuseEveryPage = refuse;
        options.repeatPageAnswers = !refuse;
        options.tempoMap = TempoFiles::image(
            TempoFiles::nineSlots({{4, TempoFiles::record(TempoFiles::fullItems(300), "Held")}})); // two pages
        QVERIFY(connectWindow(options));
        QByteArray sent;
        if (bootMode) {
            sent = updateFirmware(2500);
        } else {
            QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
            QTRY_COMPARE_WITH_TIMEOUT(tempo->findChild<TempoSlotWidget*>("slot5")->tempoMap().size(), 300, kDeviceMs);
            sent = options.tempoMap;
            QTest::mouseClick(button(tempo, "mSyncButton"), Qt::LeftButton);
        }
        QVERIFY2(waitForText(text), qPrintable(mDialogs->texts().join(" | ")));
        QTRY_VERIFY(!progress()->isVisible());
        const QList<int> order = pageOrder();
        const int pages = bootMode ? 3 : 2;
        if (refuse) {
            QCOMPARE(order, QList<int>(overJack() ? 1 : DeviceFacts::kMaxPageRefusals, 0));
            QVERIFY(bootMode ? mDevice->firmwareImage().isEmpty() : mDevice->tempoMapImage() == options.tempoMap);
        } else {
            QCOMPARE(order.size(), pages);
            for (int p = 0; p < pages; ++p)
                QCOMPARE(order[p], p);
            QCOMPARE(bootMode ? mDevice->firmwareImage() : mDevice->tempoMapImage(), sent);
        }
        QCOMPARE(mDialogs->texts().count(text), 1);
    }

    // A device unplugged, or its JACK server stopped, during an update: the
    // transfer ends at once with the reason, not by its time-out, and the
    // image stays for "Update"; once the server and the device are back the
    // poll finds the device again.
    void goneDuringATransfer_data()
    {
        QTest::addColumn<Transport>("transport");
        QTest::addColumn<bool>("serverStops");
        QTest::newRow("unplugged, in-process link") << Transport::InProcess << false;
        QTest::newRow("unplugged, JACK") << Transport::Jack << false;
        QTest::newRow("JACK server stopped") << Transport::Jack << true;
    }
    void goneDuringATransfer()
    {
        QFETCH(bool, serverStops);
        DeviceEmulatorOptions options;
        options.bootMode = true;
        options.silentAfterPage = 0;
        QVERIFY(connectWindow(options));
        updateFirmware(3000);
        QTRY_COMPARE_WITH_TIMEOUT(pageOrder(), (QList<int>{0, 1}), kDeviceMs);
        if (serverStops)
            EmulatedDevice::stopJack();
        else
            mDevice->unplug();
        QVERIFY(waitForText(serverStops ? "The transfer failed: the MIDI system went away"
                                        : "The Quavrint Sync was disconnected during the transfer"));
        QCOMPARE(mDialogs->prompts().last().informativeText,
                 QStringLiteral("The firmware update did not complete: the device stays in its firmware loader; run "
                                "the update again (Update sends the same image)"));
        QVERIFY(!mDialogs->texts().contains("QVN transfer timed out"));
        QTRY_VERIFY(!progress()->isVisible());
        QVERIFY(!TransferOutManager::instance()->isTransferring());
        QTRY_COMPARE_WITH_TIMEOUT(tabs()->count(), 0, DeviceFacts::kPollIntervalMs + 1000);
        QVERIFY(FileManager::instance()->hasSource());
        if (serverStops) {
            QVERIFY2(mDevice->plugIn(), qPrintable(mDevice->output()));
            QVERIFY(waitForPage());
        }
    }

    // The versions and the old-firmware state are those of the device now
    // connected: one that does not tell its versions shows none, and one
    // with current firmware after an old one has Load File and Sync at once.
    void anotherDeviceAfterAnOldOne_data() { EmulatedDevice::addTransportRows(); }
    void anotherDeviceAfterAnOldOne()
    {
        DeviceEmulatorOptions old;
        QVERIFY(DeviceEmulatorOptions::parseVersion("1.01.02", old.firmware));
        QVERIFY(DeviceEmulatorOptions::parseVersion("1.07.00", old.hardware));
        QVERIFY(connectWindow(old));
        QTRY_VERIFY(mWindow->isOldFirmware());
        QWidget* tempo = mWindow->findChild<QWidget*>("mTempo");
        QVERIFY(!button(tempo, "mSyncButton")->isEnabled());
        mDevice->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(tabs()->count() == 0, DeviceFacts::kPollIntervalMs + 1000);

        DeviceEmulatorOptions silent;
        silent.connectOnly = true;
        QVERIFY(startDevice(silent));
        const QString blank = QStringLiteral("Quavrint Sync --- Hardware version :  Firmware version :  \n"
                                             "Desktop Loader Version : 1.1.01");
        QTRY_COMPARE_WITH_TIMEOUT(info(), blank, kDeviceMs);
        QVERIFY(!mWindow->isOldFirmware());
        QVERIFY(button(tempo, "mSyncButton")->isEnabled());
        QVERIFY(button(tempo, "mLoadButton")->isEnabled());
        QTest::qWait(300);
        QCOMPARE(info(), blank);
    }

    void unplugAndComeBack_data() { EmulatedDevice::addTransportRows(); }
    void unplugAndComeBack()
    {
        QVERIFY(startDevice(DeviceEmulatorOptions()));
        showWindow();
        QVERIFY(waitForPage());

        mDevice->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(tabs()->count() == 0, DeviceFacts::kPollIntervalMs + 1000);
        QCOMPARE(MIDIComms::instance(), nullptr); // the tick destroyed the service
        QCOMPARE(info(), QStringLiteral("Quavrint Sync MIDI ports are not connected"));
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("QuavrintSYNC : Tempo Map Loader"));

        // Back: the utility finds it by itself within two poll ticks.
        QVERIFY2(mDevice->plugIn(), qPrintable(mDevice->output()));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitForPage());
        QVERIFY2(clock.elapsed() <= 2 * DeviceFacts::kPollIntervalMs + 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(tabs()->widget(0)->objectName(), QStringLiteral("mTempo"));
        QVERIFY(MIDIComms::instance());
    }
};

int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    DeviceWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicewindow.moc"
