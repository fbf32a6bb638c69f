// The firmware page through the dialog seam: enabling, the file step with
// its question, drops, "Update".
#include "firmware/FirmwareWidget.h"
#include "support/DeviceMessages.h"
#include "support/DeviceTalk.h"
#include "support/Drops.h"
#include "support/FirmwareFiles.h"
#include "support/RecordingComms.h"
#include "support/ScriptedDialogs.h"
#include "support/SentPages.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

#include "firmware/FirmwareImage.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class FirmwarePageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Owns the bus, file and transfer objects that the next four fields point to; those are
    // borrowed, so cleanup() deletes none of them itself.
    DeviceTalk* mTalk = nullptr;
    std::shared_ptr<RecordingComms::Bus> mBus;
    FileManager* mFiles = nullptr;
    TransferOutManager* mOut = nullptr;
    TransferInManager* mIn = nullptr;
    ScriptedDialogs* mDialogs = nullptr;
    FirmwareWidget* mPage = nullptr;

    QPushButton* load() const { return mPage->findChild<QPushButton*>("mLoadButton"); }
    QPushButton* update() const { return mPage->findChild<QPushButton*>("mUpdateButton"); }
    // Writes a valid image with that many data bytes and returns its path. The same name gives the
    // same path, so a second write replaces the first file.
    QString image(const QString& name, int dataBytes)
    {
        return FirmwareFiles::write(mDir.path(), name, FirmwareFiles::image(FirmwareFiles::dataOf(dataBytes)));
    }
    static QByteArray imageBytes(int dataBytes) { return FirmwareFiles::image(FirmwareFiles::dataOf(dataBytes)); }
    // QVERIFY returns from this helper alone: a failed connection marks the test as failed, but
    // the calling test still runs its next line.
    void connectDevice() { QVERIFY(mTalk->connectDevice()); }
    // Waits until a page has been sent and returns the pages put together from the bus messages.
    // The lambda holds its own shared pointer to the bus, so it does not depend on this object.
    QList<SentPage> sentWhole() const
    {
        auto bus = mBus;
        return waitForPages([bus] { return bus->messages(); }, 1);
    }

private slots:
    // Runs before every test function and every data row, so no held image or queued answer
    // carries over. The page is built last and cleanup() deletes it first, so the dialogs and the
    // managers exist for its whole life.
    void init()
    {
        mTalk = new DeviceTalk;
        mBus = mTalk->bus;
        mFiles = mTalk->files;
        mOut = mTalk->out;
        mIn = mTalk->in;
        mDialogs = new ScriptedDialogs;
        mPage = new FirmwareWidget;
        mPage->show();
    }
    void cleanup()
    {
        delete mPage;
        delete mDialogs;
        delete mTalk;
    }

    void form()
    {
        QCOMPARE(mPage->objectName(), QStringLiteral("FirmwareWidgetClass"));
        auto* text = mPage->findChild<QPlainTextEdit*>("mTextBox");
        QVERIFY(!text->isEnabled());
        QCOMPARE(text->toPlainText(),
                 QStringLiteral("Do not interrupt, power down or unplug the Quavrint Sync during the firmware update "
                                "process.\nIt might take a few minutes.\n\n\n\n\n\n\n\n\n\n"));
        QCOMPARE(text->styleSheet(), QStringLiteral("background-image: url(:/images/Resources/logo.png);\n"
                                                    "background-repeat:  no-repeat; \n"
                                                    "background-position: center center; \n"
                                                    "selection-color: darkblue"));
        QVERIFY(text->font().bold());
        QCOMPARE(text->font().pointSize(), 10);
        QCOMPARE(load()->text(), QStringLiteral("&Load"));
        QCOMPARE(update()->text(), QStringLiteral("&Update"));
        QVERIFY(update()->isDefault());
    }

    void beforeTheFirstConnection()
    {
        QVERIFY(!load()->isEnabled());
        QVERIFY(!update()->isEnabled());
        QVERIFY(!mPage->acceptDrops());
    }

    void confirmedLoadStartsTheUpload()
    {
        connectDevice();
        QVERIFY(load()->isEnabled());
        QVERIFY(!update()->isEnabled());
        QVERIFY(mPage->acceptDrops());
        // The file answer is for the dialog that "Load" opens, the question answer for the
        // confirmation that follows once the image has been accepted.
        mDialogs->answerFile(image("image.bin", 100));
        mDialogs->answerQuestion(true);
        QTest::mouseClick(load(), Qt::LeftButton);
        QCOMPARE(mDialogs->texts(), QStringList{"Are you sure you want to update the QVN firmware ?"});
        // texts() holds the question only, while prompts() also records the file dialog, which
        // came first and so has index 0.
        const Dialogs::Prompt open = mDialogs->prompts().at(0);
        QCOMPARE(open.caption, QStringLiteral("Open Firmware File"));
        QCOMPARE(open.filter, QStringLiteral("Firmware binary Files (*.bin)"));
        QVERIFY(open.dir.isEmpty());
        QCOMPARE(open.parent.data(), mPage);
        // No reply has been fed in, so the transfer is still open here.
        QVERIFY(mOut->isTransferring());
        QCOMPARE(sentWhole().size(), 1);
        // The file has 116 bytes, a 16-byte header and 100 of data; only the data goes to the
        // device.
        QCOMPARE(sentWhole().at(0).bytes, FirmwareFiles::dataOf(100));
    }

    void cancelKeepsTheHeldImage()
    {
        connectDevice();
        // Starts the upload without the page, so the image held from here on did not come through
        // "Load".
        mFiles->startFirmwareUpload(imageBytes(100));
        const auto complete = DeviceMessages::answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        // The page must have gone out before the completion is fed in, so that the reply answers
        // an upload that was really sent.
        QCOMPARE(sentWhole().size(), 1);
        mIn->decodeMessage(complete.data(), int(complete.size()));
        QTRY_VERIFY(update()->isEnabled());
        // Emptied so that the check after the declined load sees only what that load sent.
        mBus->clear();

        mDialogs->clear();
        mDialogs->answerFile(image("other.bin", 200));
        mDialogs->answerQuestion(false);
        QTest::mouseClick(load(), Qt::LeftButton);
        QVERIFY(mBus->messages().empty());
        QVERIFY(mFiles->hasSource());
        // One answer is enough: "Update" asks for confirmation but opens no file dialog.
        mDialogs->answerQuestion(true);
        QTest::mouseClick(update(), Qt::LeftButton);
        QCOMPARE(sentWhole().size(), 1);
        QCOMPARE(sentWhole().at(0).bytes, FirmwareFiles::dataOf(100)); // still the first image
    }

    // "Update" sends the bytes that were checked at Load, after asking again,
    // whether the last upload was completed or refused; the file on disk may
    // have been replaced or cut meanwhile.
    void updateAsksAndSendsTheCheckedBytes_data()
    {
        QTest::addColumn<int>("ending");
        QTest::newRow("after a completed update") << int(MSG_ACK);
        QTest::newRow("after a refused update") << int(MSG_NACK);
    }
    void updateAsksAndSendsTheCheckedBytes()
    {
        QFETCH(int, ending);
        connectDevice();
        const QString path = image("image.bin", 100);
        mDialogs->answerFile(path);
        mDialogs->answerQuestion(true);
        QTest::mouseClick(load(), Qt::LeftButton);
        QCOMPARE(sentWhole().size(), 1);
        // The row carries the reply type as an int, cast back here to the byte the message takes.
        const auto answer = DeviceMessages::answer(std::uint8_t(ending), CMD_FIRMWARE_TRANSFER_COMPLETE);
        mIn->decodeMessage(answer.data(), int(answer.size()));
        QTRY_VERIFY(!mOut->isTransferring());
        QVERIFY(update()->isEnabled());
        // Replaces the loaded file with a valid image of 50 bytes. Had "Update" read the disk
        // again, 50 bytes would be sent instead of 100; the comparison with path proves that the
        // same file was overwritten.
        QVERIFY(FirmwareFiles::write(mDir.path(), "image.bin", FirmwareFiles::image(FirmwareFiles::dataOf(50))) == path);
        mBus->clear();
        mDialogs->clear();

        mDialogs->answerQuestion(false);
        QTest::mouseClick(update(), Qt::LeftButton);
        QCOMPARE(mDialogs->texts(), QStringList{"Are you sure you want to update the QVN firmware ?"});
        QVERIFY(mBus->messages().empty());

        mDialogs->answerQuestion(true);
        QTest::mouseClick(update(), Qt::LeftButton);
        QCOMPARE(sentWhole().size(), 1);
        QCOMPARE(sentWhole().at(0).bytes, FirmwareFiles::dataOf(100));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // The text is 28 bytes long, more than a header, so it is refused for its signature and
        // not for its length.
        QTest::newRow("not an image") << "notes.bin" << QByteArray("just some text, not firmware")
                                      << "the file does not begin with the signature \"quavrint\"";
        // The content is a valid image, so only the upper-case suffix can cause the refusal.
        QTest::newRow("suffix not exactly bin") << "image.BIN" << FirmwareFiles::image(FirmwareFiles::dataOf(10))
                                                << "the file name does not end in \".bin\"";
        // These 8 bytes are the whole signature, so the length is what fails.
        QTest::newRow("cut short") << "short.bin" << QByteArray("quavrint") << "the file is 8 bytes long, shorter than the 16-byte header";
        QTest::newRow("header only") << "header.bin" << FirmwareFiles::image(QByteArray())
                                     << "the image holds no firmware data, only its 16-byte header";
        QByteArray changed = FirmwareFiles::image(QByteArray("abc"));
        // Index 16 is the first byte after the header: "abc" becomes "xbc" while the header keeps
        // the checksum of "abc". The stored value is written out in the expected text, the
        // computed one is worked out from "xbc".
        changed[16] = 'x';
        QTest::newRow("data changed") << "changed.bin" << changed
                                      << "checksum mismatch: stored 0xFCE58C51, computed 0x" + QString::asprintf(
                                             "%08X", FirmwareImage::imageCrc(reinterpret_cast<const std::uint8_t*>("xbc"), 3));
    }
    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        connectDevice();
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), name, bytes));
        QTest::mouseClick(load(), Qt::LeftButton);
        // The list has one entry, so a refused file never leads to the confirmation question.
        QCOMPARE(mDialogs->texts(), QStringList{"The file is not a QVN firmware update: " + why});
        QVERIFY(!mOut->isTransferring());
        QVERIFY(mBus->messages().empty());
    }

    // Load and drop alike: a pipe is refused without waiting for a writer.
    void aPipeIsRefusedUnread()
    {
        connectDevice();
        const QString pipe = mDir.filePath("pipe.bin");
        // The name ends in ".bin", so the suffix is no ground for refusal. Opening a pipe for
        // reading normally blocks until a writer comes, and none does here.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        mDialogs->answerFile(pipe);
        QTest::mouseClick(load(), Qt::LeftButton);
        QVERIFY(Drops::dragEnter(mPage, {pipe}));
        QVERIFY(Drops::drop(mPage, {pipe}));
        const QString refusal = "The file is not a QVN firmware update: it is not a regular file (a folder, a pipe "
                                "or a device)";
        // One refusal comes from the click and one from the drop; the drag itself was accepted.
        QCOMPARE(mDialogs->texts(), (QStringList{refusal, refusal}));
        QVERIFY(mBus->messages().empty());
        QFile::remove(pipe);
    }

    void cancelledDialogChangesNothing()
    {
        connectDevice();
        // An empty path stands for a cancelled file dialog.
        mDialogs->answerFile(QString());
        QTest::mouseClick(load(), Qt::LeftButton);
        QVERIFY(mDialogs->texts().isEmpty());
        QVERIFY(!mFiles->hasSource());
    }

    void dropsLoadTheLastFile_data()
    {
        QTest::addColumn<bool>("windowsShell");
        QTest::newRow("local-file URLs") << false;
        QTest::newRow("with a Filename format") << true;
    }
    void dropsLoadTheLastFile()
    {
        QFETCH(bool, windowsShell);
        connectDevice();
        const QString first = image("first.bin", 100);
        // The two sizes differ, so the bytes sent show which file was taken: 300 means the last.
        const QString last = image("last.bin", 300);
        QVERIFY(Drops::dragEnter(mPage, {first, last}));
        mDialogs->answerQuestion(true);
        QVERIFY(Drops::drop(mPage, {first, last}, windowsShell));
        QCOMPARE(mDialogs->texts().size(), 1);
        QCOMPARE(sentWhole().size(), 1);
        QCOMPARE(sentWhole().at(0).bytes, FirmwareFiles::dataOf(300));
    }

    void disconnection()
    {
        connectDevice();
        mFiles->startFirmwareUpload(imageBytes(100));
        mOut->sendConnectRequest(); // the next probe reports not connected
        QVERIFY(!load()->isEnabled());
        // "Update" stays enabled without a device because an image is held, unlike before the
        // first connection, when there was none.
        QVERIFY(update()->isEnabled());
        QVERIFY(!mPage->acceptDrops());
    }
};

// Widgets need the application object this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FirmwarePageTest)
#include "tst_firmwarepage.moc"
