// The tempo-map page on its own, through the dialog seam and a recording
// port service: space and buttons, Sync, Clear All, backups, the device's
// maps and slot names in the rows.
#include "support/DeviceTalk.h"
#include "support/FileFaults.h"
#include "support/FirmwareFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/SentPages.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/FileManager.h"
#include "transfer/SysExCodec.h"
#include "transfer/TransferInManager.h"
#include "transfer/TransferOutManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using TempoFiles::fullItems;
using TempoFiles::record;

namespace {

// What a row loaded from "name.mid" hands to an image.
TempoSlotRecord rowRecord(int items, const QString& name, bool loop = false, int countIn = 0)
{
    return record(fullItems(items), name, loop, countIn);
}

// Gives an empty array when the file cannot be opened, so a comparison with expected bytes fails
// instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expected reasons come from strerror at run time, so they match whatever wording the C
// library of the test machine uses for the error.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kTooLarge =
    QStringLiteral("The tempo maps do not fit into the QVN: please delete slots until they fit");
const QString kReplaceQuestion = QStringLiteral(
    "The tempo maps of the Quavrint Sync differ from the rows on this page, which hold changes that are neither "
    "synced nor saved.\n\nReplace the rows with the tempo maps of the Quavrint Sync?");
const QString kOpenedQuestion = QStringLiteral(
    "The tempo maps of the Quavrint Sync differ from the rows on this page, which were opened from set.qvn and not "
    "synced since.\n\nReplace the rows with the tempo maps of the Quavrint Sync?");

// Writes beyond `bytes` fail in this process, as on a full disk, until the
// object goes; SIGXFSZ does what it does by default (it would end the test).
class FileSizeLimit
{
public:
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges may raise its soft limit only up to the hard one, and the destructor has to get
    // back to the old value.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mPrevious);
        // With the default action a write past the limit kills the process, so a test survives
        // only if the code that saves deals with SIGXFSZ itself.
        mPreviousHandler = std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit = mPrevious;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back up before the old handler returns, so no write in between can meet
        // the low limit under a different handler.
        setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }

private:
    rlimit mPrevious;
    void (*mPreviousHandler)(int);
};

} // namespace

class TempoPageTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // These three are made anew in init() for every test function and every data row, so queued
    // answers, recorded texts and bus messages do not carry over. mDir is not: files written there
    // stay until the whole run ends.
    DeviceTalk* mTalk = nullptr;
    ScriptedDialogs* mDialogs = nullptr;
    TempoWidget* mPage = nullptr;

    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    QPushButton* button(const char* name) const { return mPage->findChild<QPushButton*>(name); }
    QPushButton* sync() const { return button("mSyncButton"); }
    QPushButton* clearButton() const { return button("mClearBtn"); }
    QPushButton* loadFile() const { return button("mLoadButton"); }
    QPushButton* saveFile() const { return button("mSaveButton"); }
    QProgressBar* progressBar() const { return mPage->findChild<QProgressBar*>("mProgressBar"); }
    int bar() const { return progressBar()->value(); }
    QLabel* spaceNote() const { return mPage->findChild<QLabel*>("mSpaceNote"); }
    QLabel* doneNote() const { return mPage->findChild<QLabel*>("mDoneNote"); }
    bool barWarns() const
    {
        const QColor colour = progressBar()->palette().color(QPalette::Highlight);
        return colour != QApplication::palette(progressBar()).color(QPalette::Highlight) && colour.red() > 150
            && colour.green() < 60 && colour.blue() < 60;
    }
    // Sync, Clear All, Save File.
    QList<bool> totalButtons() const { return {sync()->isEnabled(), clearButton()->isEnabled(), saveFile()->isEnabled()}; }

    // Writes a MIDI file with this many items and loads it through the row's own button. The row
    // takes its name from the file's base name, so name doubles as the expected slot name. The
    // answer is queued first because the click opens the file prompt at once.
    void loadRow(int index, int items, const QString& name = QStringLiteral("song"))
    {
        mDialogs->answerFile(FirmwareFiles::write(mDir.path(), name + ".mid", TempoFiles::midiOfItems(items)));
        QTest::mouseClick(row(index)->findChild<QPushButton*>("mLoadButton"), Qt::LeftButton);
    }
    void clickWithFile(QPushButton* target, const QString& path)
    {
        mDialogs->answerFile(path);
        QTest::mouseClick(target, Qt::LeftButton);
    }
    QString backup(const QString& name, const QByteArray& bytes) const
    {
        return FirmwareFiles::write(mDir.path(), name, bytes);
    }
    void deviceSends(const DeviceMessages::Message& message) { mTalk->deviceSends(message); }
    // The device's tempo maps, as they come after a connection.
    void deviceSendsMaps(const QByteArray& image)
    {
        for (const auto& page : DeviceMessages::download(image))
            for (const auto& message : page)
                deviceSends(message);
    }
    // The same on the MIDI input thread, as the port service delivers them.
    void deviceSendsMapsFromInput(const QByteArray& image)
    {
        // The thread is joined, so all messages have been handed over on return, but the page may
        // not have taken them in yet. Callers therefore wait with QTRY_COMPARE or qWait before
        // they look at the rows.
        std::thread input([this, image] { deviceSendsMaps(image); });
        input.join();
    }
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but the caller
    // goes on with its next line.
    void connectDevice() { QVERIFY(mTalk->connectDevice()); }
    // Plays the device's side of a Sync and returns the bytes it received. Each page is
    // acknowledged before the next is awaited: for two pages the first answer asks for the next
    // page and the second reports the transfer complete. A count of pages other than expected
    // gives an empty array, which no image equals.
    QByteArray sentImage(int pages)
    {
        auto bus = mTalk->bus;
        QByteArray image;
        for (int p = 0; p < pages; ++p) {
            const QList<SentPage> sent = waitForPages([bus] { return bus->messages(); }, p + 1);
            if (sent.size() != p + 1)
                return QByteArray();
            deviceSends(DeviceMessages::answer(MSG_ACK, p + 1 < pages ? CMD_REQUEST_NEXT_PAGE
                                                                      : CMD_FIRMWARE_TRANSFER_COMPLETE));
        }
        // Joins every page on the bus, not just the number asked for, so a surplus page would show
        // as extra bytes in the comparison.
        for (const SentPage& page : sentPages(mTalk->bus->messages()))
            image += page.bytes;
        return image;
    }
    // The rows as an image would hold them.
    QVector<TempoSlotRecord> rows() const
    {
        // The rows pass through the same record() as the expected sets, so both sides are built
        // alike and can be compared field by field.
        QVector<TempoSlotRecord> records;
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            records << record(row(i)->tempoMap(), row(i)->slotName(), row(i)->isLoop(), row(i)->countIn());
        return records;
    }
    // Expects one record for each row, in row order. The name on the row is put through
    // nameField() first because the records hold it in its stored form.
    void compareRows(const QVector<TempoSlotRecord>& expected)
    {
        for (int i = 0; i < TempoWidget::kSlotCount; ++i) {
            QCOMPARE(row(i)->tempoMap(), expected[i].items);
            QCOMPARE(TempoMapStore::nameField(row(i)->slotName()), expected[i].name);
            QCOMPARE(row(i)->isLoop(), expected[i].loop);
            QCOMPARE(row(i)->countIn(), expected[i].countIn);
        }
    }

    // Where a click aimed at the last row's Delete lands, in the page.
    QPoint lastDeleteButton() const
    {
        mPage->layout()->activate();
        return row(TempoWidget::kSlotCount - 1)->findChild<QPushButton*>("mDeleteButton")->mapTo(mPage, QPoint());
    }

private slots:
    // The texts below are written in the C locale's digits; one test shows German ones.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        mTalk = new DeviceTalk;
        mDialogs = new ScriptedDialogs;
        mPage = new TempoWidget;
        mPage->show();
    }
    void cleanup()
    {
        delete mPage;
        delete mDialogs;
        delete mTalk;
    }

    void freshPage()
    {
        QCOMPARE(totalButtons(), (QList<bool>{false, true, false}));
        QVERIFY(loadFile()->isEnabled());
        QCOMPARE(bar(), 0);
        for (int i = 0; i < TempoWidget::kSlotCount; ++i) {
            QCOMPARE(row(i)->findChild<QLabel*>("slotNumberLabel")->text(), QStringLiteral("Slot &%1:").arg(i + 1));
            QCOMPARE(row(i)->slotName(), QStringLiteral("empty"));
        }
    }

    // Over the capacity the bar shows the true share in a warning colour
    // and the note says why Sync is off; Clear All, Delete and Load stay.
    void space_data()
    {
        QTest::addColumn<QList<int>>("items"); // loaded into rows 1, 2, ... in turn
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("fits");
        QTest::newRow("100 items: 9 %") << QList<int>{100} << 9 << true;
        QTest::newRow("1024 items: 100 %") << QList<int>{1024} << 100 << true;
        QTest::newRow("1024 over three rows") << QList<int>{1000, 20, 4} << 100 << true;
        QTest::newRow("one item more") << QList<int>{1024, 1} << 100 << false;
        QTest::newRow("1100 items: 107 %") << QList<int>{100, 1000} << 107 << false;
        QTest::newRow("2048 items: 200 %") << QList<int>{1024, 1024} << 200 << false;
    }
    void space()
    {
        QFETCH(QList<int>, items);
        QFETCH(int, shown);
        QFETCH(bool, fits);
        const QPoint deleteAt = lastDeleteButton();
        for (int i = 0; i < items.size(); ++i)
            loadRow(i, items[i]);
        QCOMPARE(lastDeleteButton(), deleteAt); // the note takes no room from the rows
        QCOMPARE(bar(), shown);
        int bytes = 0;
        for (int count : items)
            bytes += count * 4;
        QCOMPARE(progressBar()->text(), QStringLiteral("%1 of 4096 bytes used").arg(bytes));
        QCOMPARE(totalButtons(), (QList<bool>{fits, true, fits}));
        QVERIFY(loadFile()->isEnabled());
        QCOMPARE(barWarns(), !fits);
        QCOMPARE(spaceNote()->isVisible(), !fits);
        if (!fits)
            QCOMPARE(spaceNote()->text(), kTooLarge);

        // Deleting rows until the total fits makes the set usable again.
        QTest::mouseClick(row(items.size() - 1)->findChild<QPushButton*>("mDeleteButton"), Qt::LeftButton);
        QCOMPARE(totalButtons().at(0), items.size() > 1);
        QVERIFY(!barWarns());
        QVERIFY(!spaceNote()->isVisible());
        QVERIFY(bar() <= 100);
    }

    // The bar and its tool tip in the user's digits.
    void spaceInTheUsersLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        loadRow(0, 308);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(progressBar()->text(), QStringLiteral("1.232 of 4.096 bytes used"));
        QCOMPARE(progressBar()->toolTip(), QStringLiteral("All slots: 1.232 of 4.096 bytes used, 2.864 bytes left"));
    }

    // Clear All empties a set too large as well.
    void clearAllOverTheCapacity()
    {
        // 1000 + 100 items are over the capacity of 1024, so the warning is on before the click.
        loadRow(0, 1000);
        loadRow(1, 100);
        mDialogs->answerQuestion(true);
        QTest::mouseClick(clearButton(), Qt::LeftButton);
        QCOMPARE(bar(), 0);
        QVERIFY(!barWarns());
        QVERIFY(!spaceNote()->isVisible());
        QCOMPARE(totalButtons(), (QList<bool>{false, false, false}));
    }

    void connectionEnabling()
    {
        // The spy has to exist before the first connection, because the test reads the state from
        // the signal's most recent emission.
        QSignalSpy connected(mTalk->out, &TransferOutManager::sigQVNConnected);
        connectDevice();
        // Connecting enables Sync even with all rows empty.
        QCOMPARE(totalButtons(), (QList<bool>{true, true, false}));
        QVERIFY(loadFile()->isEnabled());
        // This probe gets no answer and the page is told that the device is gone. Sync and Load
        // File must stay enabled all the same.
        mTalk->out->sendConnectRequest(); // the next probe: not connected
        QCOMPARE(connected.last().at(0).toBool(), false);
        QVERIFY(sync()->isEnabled());
        QVERIFY(loadFile()->isEnabled());
    }

    void clearAll_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void clearAll()
    {
        QFETCH(bool, ok);
        loadRow(0, 10);
        loadRow(4, 20);
        row(0)->setCountInAndLoop(0x84);
        row(8)->setCountInAndLoop(0x02);
        const QVector<TempoSlotRecord> before = rows();
        mTalk->bus->clear();

        mDialogs->answerQuestion(ok);
        QTest::mouseClick(clearButton(), Qt::LeftButton);
        QCOMPARE(mDialogs->texts(), QStringList{"Are you sure you want to clear all tempo maps?"});
        QCOMPARE(mDialogs->prompts().last().parent.data(), mPage);
        if (!ok) {
            compareRows(before);
            QVERIFY(mTalk->bus->messages().empty());
            QVERIFY(!doneNote()->isVisible());
            return;
        }
        compareRows(TempoFiles::nineSlots({}));
        QCOMPARE(bar(), 0);
        QCOMPARE(totalButtons(), (QList<bool>{false, false, false}));
        QCOMPARE(mTalk->bus->codes(), QList<int>{CMD_CLEAR_TEMPOMAPS});
        // Done is said on the page (texts() above: no box to close).
        QVERIFY(doneNote()->isVisible());
        QCOMPARE(doneNote()->text(), QStringLiteral("All tempo maps are cleared, on the Quavrint Sync as well."));
        // The next change to the set makes it old news.
        loadRow(2, 5);
        QVERIFY(!doneNote()->isVisible());
    }

    void loadBackups_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("version 2") << false;
        QTest::newRow("version 1 keeps count-in and loop") << true;
    }
    void loadBackups()
    {
        QFETCH(bool, legacy);
        QVector<TempoSlotRecord> set = TempoFiles::nineSlots({{0, rowRecord(3, "Opening", true, 2)},
                                                              {2, rowRecord(1, "Ballad", false, 8)},
                                                              {8, rowRecord(200, "Sixteen chars 16", true, 0)}});
        const QByteArray bytes = legacy ? TempoFiles::legacyImage(set) : TempoFiles::image(set);
        // Gives every row loop and a count-in of 3 beforehand, so settings left on the page can be
        // told apart from settings read from the file.
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            row(i)->setCountInAndLoop(0x83);
        // Row 5 is empty in the backup. Loading a map here first shows that a backup also empties
        // rows it holds nothing for.
        loadRow(5, 7);
        clickWithFile(loadFile(), backup("set.qvn", bytes));

        const Dialogs::Prompt open = mDialogs->prompts().last();
        QCOMPARE(open.caption, QStringLiteral("Open TempoMap File"));
        QCOMPARE(open.filter, QStringLiteral("Quavrint Sync Tempo Map Files (*.qvn)"));
        QVERIFY(open.dir.isEmpty());
        QCOMPARE(open.parent.data(), mPage);

        // A version 1 image brings maps and names only, so all nine rows, the empty ones included,
        // must still have the 0x83 set above: loop on, count-in 3.
        if (legacy)
            for (TempoSlotRecord& slot : set) {
                slot.loop = true;
                slot.countIn = 3;
            }
        compareRows(set);
        QVERIFY(row(0)->isMarked());
        // 3 + 1 + 200 items: 204 * 100 / 1024 is 19.9, shown as 19.
        QCOMPARE(bar(), 19); // 204 items
        QCOMPARE(totalButtons(), (QList<bool>{true, true, true}));
    }

    // A file that is no backup is refused with the reason; the rows stay.
    void unreadableBackupChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // 304 bytes are more than the 224-byte header, so the version is the reason given and not
        // the length.
        QTest::newRow("unknown version") << QByteArray("QVN\x05", 4) + QByteArray(300, '\0')
                                         << "Its version 5 is not known (1 and 2 are)";
        QTest::newRow("shorter than its header")
            << TempoFiles::image(TempoFiles::nineSlots({{0, rowRecord(1, "x")}})).left(100)
            << "It is 100 bytes long, shorter than the 224-byte header of version 2";
        // Only 4 bytes long, yet the reason names the signature: it is checked before the length.
        QTest::newRow("not a backup at all") << QByteArray("MThd") << "It does not begin with the signature \"QVN\"";
        // Long enough for a header and with a known version in byte 3, so only the missing
        // signature can lead to the refusal.
        QByteArray zeros(TempoMapStore::kHeaderSize, '\0');
        zeros[3] = 2;
        QTest::newRow("224 zeros with version 2") << zeros << "It does not begin with the signature \"QVN\"";
        // Empty bytes are the mark for this case: the test then makes a FIFO instead of writing a
        // file.
        QTest::newRow("a FIFO") << QByteArray() << "Not a regular file but a named pipe (FIFO)";
    }
    void unreadableBackupChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        loadRow(1, 50, "kept");
        row(1)->setCountInAndLoop(0x85);
        const QVector<TempoSlotRecord> before = rows();
        QString path = mDir.filePath("odd.qvn");
        // mDir is shared by all data rows, and a FIFO cannot be made where a file already exists.
        QFile::remove(path);
        // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the
        // test. The page has to notice the file type without waiting for data.
        if (bytes.isEmpty())
            QVERIFY(FileFaults::makeFifo(path));
        else
            path = backup("odd.qvn", bytes);
        mDialogs->answerFile(path);
        QTest::mouseClick(loadFile(), Qt::LeftButton);
        compareRows(before);
        QCOMPARE(bar(), 4);
        QCOMPARE(mDialogs->texts(),
                 QStringList{"The file is not a Quavrint Sync tempo map backup, or it is damaged\n\n" + path + ": "
                             + reason});
        // Calls the opening function directly, without the file prompt, to check its return value.
        // It comes after the comparison of the texts, so a message from this second attempt does
        // not count there.
        QVERIFY(!mPage->openBackupFile(path));
        QFile::remove(path);
    }

    void saveAndLoadAgain()
    {
        loadRow(0, 5, "ABCDEFGHIJKLMNOPQRST"); // 20 characters: stored as 16
        loadRow(3, 300, "Long song");
        // 0x86 is loop with a count-in of 6, and 0x01 below is no loop with 1. Both must appear in
        // the saved image and come back from it.
        row(0)->setCountInAndLoop(0x86);
        row(3)->setCountInAndLoop(0x01);
        const QString path = mDir.filePath("backup.qvn");
        clickWithFile(saveFile(), path);

        const Dialogs::Prompt save = mDialogs->prompts().last();
        QCOMPARE(save.kind, Dialogs::Kind::SaveFile);
        QCOMPARE(save.caption, QStringLiteral("Save TempoMap File"));
        QCOMPARE(save.filter, QStringLiteral("Quavrint Sync Tempo Map Files (*.qvn)"));
        // The save prompt has neither a start folder nor a parent, unlike the one for opening,
        // which has the page as its parent.
        QVERIFY(save.dir.isNull());
        QVERIFY(save.parent.isNull());

        const auto expected = TempoFiles::nineSlots(
            {{0, rowRecord(5, "ABCDEFGHIJKLMNOP", true, 6)}, {3, rowRecord(300, "Long song", false, 1)}});
        QCOMPARE(readFile(path), TempoFiles::image(expected));

        // Clearing in between makes sure that what is compared afterwards comes from the file and
        // not from rows left as they were.
        mDialogs->answerQuestion(true);
        QTest::mouseClick(clearButton(), Qt::LeftButton);
        clickWithFile(loadFile(), path);
        compareRows(expected);
        QCOMPARE(row(0)->slotName(), QStringLiteral("ABCDEFGHIJKLMNOP"));
        // A second text would mean that saving or loading had shown a message or asked something
        // of its own.
        QVERIFY(mDialogs->texts().size() == 1); // Clear All's question only
    }

    void savedNameGetsTheSuffix_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << false << false << true;
        QTest::newRow("replaced on OK") << true << true << true;
        QTest::newRow("kept on Cancel") << true << false << false;
    }
    void savedNameGetsTheSuffix()
    {
        QFETCH(bool, exists);
        QFETCH(bool, replace);
        QFETCH(bool, written);
        // A folder of its own for each data row, so a mine.qvn written by one case cannot turn the
        // next into a case of replacing.
        QTemporaryDir folder;
        const QString chosen = folder.filePath("mine");
        const QByteArray previous("previous backup");
        if (exists)
            FirmwareFiles::write(folder.path(), "mine.qvn", previous);
        loadRow(0, 2);
        // The name is chosen without a suffix. The page adds .qvn and only then finds the existing
        // file, so the file answer is used first and the question after it.
        mDialogs->answerFile(chosen);
        if (exists)
            mDialogs->answerQuestion(replace);
        QTest::mouseClick(saveFile(), Qt::LeftButton);

        // Nothing may be written under the bare name, whatever the answer was.
        QVERIFY(!QFile::exists(chosen));
        QCOMPARE(mDialogs->texts(),
                 exists ? QStringList{"mine.qvn already exists.\nDo you want to replace it?"} : QStringList());
        QCOMPARE(readFile(chosen + ".qvn"),
                 written ? TempoFiles::image(TempoFiles::nineSlots({{0, rowRecord(2, "song")}})) : previous);
    }

    // A save that fails says where and why, and leaves the old backup as
    // it was; a file-size limit ends it with that message, not a signal.
    void saveErrors_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder that does not exist") << "missing" << systemReason(ENOENT);
        QTest::newRow("file-size limit") << "full" << systemReason(EFBIG);
        QTest::newRow("read-only folder") << "read-only" << systemReason(EACCES);
        QTest::newRow("a FIFO") << "fifo" << "Not a regular file but a named pipe (FIFO)";
        QTest::newRow("a folder") << "folder" << systemReason(EISDIR);
    }
    void saveErrors()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        // Permission bits do not stop root, so the save would succeed and the expected EACCES
        // would never come.
        if (where == "read-only" && geteuid() == 0)
            QSKIP("root writes into read-only folders (the store's tests run that case as another user)");
        loadRow(0, 100);
        QTemporaryDir folder;
        // The old backup is a valid image of a different set, so a file partly overwritten or
        // replaced would not compare equal to it.
        const QByteArray previous = TempoFiles::image(TempoFiles::nineSlots({{4, rowRecord(1, "old")}}));
        QString path = folder.filePath("backup.qvn");
        if (where == "missing")
            path = folder.filePath("no such folder/backup.qvn");
        else if (where == "fifo")
            QVERIFY(FileFaults::makeFifo(path));
        else if (where == "folder")
            QVERIFY(QDir(folder.path()).mkdir("backup.qvn"));
        else
            FirmwareFiles::write(folder.path(), "backup.qvn", previous);
        {
            // The limit of 64 bytes is less than the 224-byte header, so the save fails early in
            // the image. It applies to the whole process, and this block ends it before the checks
            // below, whose output may itself go to a file.
            std::unique_ptr<FileSizeLimit> full(where == "full" ? new FileSizeLimit(64) : nullptr);
            if (where == "read-only") {
                // The old file stays writable and only its folder is closed. Overwriting it in
                // place would succeed, so the expected error can come only from creating or
                // renaming something in the folder.
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
                QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
            }
            clickWithFile(saveFile(), path);
            // Gives the folder its write permission back, without which QTemporaryDir could not
            // remove its contents. In the other cases this changes nothing that matters.
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // The error is the only text even where backup.qvn exists. The page's own question about
        // replacing appears in savedNameGetsTheSuffix, where the page itself completed the name.
        QCOMPARE(mDialogs->texts(), QStringList{"The backup file could not be saved\n\n" + path + ": " + reason});
        if (where == "full" || where == "read-only") {
            QCOMPARE(readFile(path), previous);
            // Hidden entries are listed too, so a temporary file left behind by the failed save
            // would be found.
            QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"backup.qvn"});
        }
        // The save must not have replaced the FIFO with a regular file either.
        if (where == "fifo")
            QVERIFY(FileFaults::isFifo(path));
    }

    void syncSendsTheRows()
    {
        loadRow(1, 3, "Verse");
        loadRow(6, 290, "Whole show");
        row(1)->setCountInAndLoop(0x84);
        connectDevice();
        QSignalSpy ended(mTalk->out, &TransferOutManager::sigTransferEnded);
        QTest::mouseClick(sync(), Qt::LeftButton);
        QVERIFY(mTalk->out->isTransferring());

        const auto expected = TempoFiles::nineSlots(
            {{1, rowRecord(3, "Verse", true, 4)}, {6, rowRecord(290, "Whole show")}});
        // Both rows together hold 293 items of 4 bytes, which gives the 1172 bytes after the
        // header.
        QCOMPARE(sentImage(2), TempoFiles::image(expected)); // 224 + 1172 bytes: two pages
        QTRY_VERIFY(!mTalk->out->isTransferring());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(1).toString(), QStringLiteral("Tempo Map transfer successful"));
        // The image handed over for the transfer must be released once the transfer has ended.
        QVERIFY(!mTalk->files->hasSource());
        QVERIFY(row(1)->isMarked()); // names stay red after a Sync
    }

    void syncRefusals_data()
    {
        QTest::addColumn<QList<int>>("items");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing to sync") << QList<int>{} << "There is no tempo map to sync";
        // 1000 + 25 is 1025, one item above the capacity.
        QTest::newRow("above the capacity")
            << QList<int>{1000, 25} << "The tempo maps do not fit into the QVN: please delete slots until they fit";
    }
    void syncRefusals()
    {
        QFETCH(QList<int>, items);
        QFETCH(QString, message);
        for (int i = 0; i < items.size(); ++i)
            loadRow(i, items[i]);
        connectDevice();
        QVERIFY(sync()->isEnabled()); // connecting enables it whatever the total
        QTest::mouseClick(sync(), Qt::LeftButton);
        QCOMPARE(mDialogs->texts(), QStringList{message});
        QVERIFY(!mTalk->out->isTransferring());
        QVERIFY(!mTalk->files->hasSource());
        // Lets the event loop run for a moment, so that a transfer started late would have reached
        // the bus before it is checked.
        QTest::qWait(20);
        QVERIFY(mTalk->bus->messages().empty());
    }

    // After a reconnect the device's maps replace the rows unasked only when
    // the rows hold nothing that is neither on the device nor in a file, or
    // hold what the device sends; otherwise (rows opened from a file and not
    // synced since among them) the user is asked first, and Keep rows, the
    // default, keeps them.
    void downloadAfterReconnect_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replace"); // the answer, when asked
        QTest::newRow("untouched page") << "nothing" << false << false;
        QTest::newRow("rows loaded: Cancel keeps them") << "loaded" << true << false;
        QTest::newRow("rows loaded: OK replaces them") << "loaded" << true << true;
        QTest::newRow("rows loaded and saved") << "saved" << false << false;
        QTest::newRow("rows loaded and synced") << "synced" << false << false;
        QTest::newRow("rows from a backup file: Keep keeps them") << "backup" << true << false;
        QTest::newRow("rows from a backup file: Replace replaces them") << "backup" << true << true;
        QTest::newRow("rows cleared with Clear All") << "cleared" << false << false;
        QTest::newRow("a count-in changed after the last download") << "count-in" << true << false;
        QTest::newRow("rows as the device holds them") << "same" << false << false;
    }
    void downloadAfterReconnect()
    {
        QFETCH(QString, before);
        QFETCH(bool, asked);
        QFETCH(bool, replace);
        const auto onDevice = TempoFiles::nineSlots({{0, rowRecord(1, "Intro", false, 1)},
                                                     {2, rowRecord(400, "Concert", true, 4)},
                                                     {7, rowRecord(2, "Encore", true, 0)}});
        const QByteArray image = TempoFiles::image(onDevice);
        QVERIFY(image.size() > 1024);
        connectDevice();
        if (before == "loaded" || before == "saved" || before == "cleared" || before == "synced") {
            loadRow(4, 9, "mine");
            row(8)->setCountInAndLoop(0x88);
        }
        if (before == "saved")
            clickWithFile(saveFile(), mDir.filePath("mine.qvn"));
        if (before == "synced") {
            QTest::mouseClick(sync(), Qt::LeftButton);
            QVERIFY(!sentImage(1).isEmpty());
            QTRY_VERIFY(!mTalk->out->isTransferring());
        }
        if (before == "cleared") {
            mDialogs->answerQuestion(true);
            QTest::mouseClick(clearButton(), Qt::LeftButton);
        }
        if (before == "backup")
            clickWithFile(loadFile(), backup("set.qvn", TempoFiles::image(TempoFiles::nineSlots(
                                                           {{5, rowRecord(3, "From a file", true, 2)}}))));
        if (before == "count-in") {
            deviceSendsMapsFromInput(image);
            QTRY_COMPARE(row(2)->tempoMap().size(), 400);
            row(2)->setCountInAndLoop(0x86);
        }
        if (before == "same") {
            loadRow(0, 1, "Intro");
            row(0)->setCountInAndLoop(0x01);
            loadRow(2, 400, "Concert");
            row(2)->setCountInAndLoop(0x84);
            loadRow(7, 2, "Encore");
            row(7)->setCountInAndLoop(0x80);
        }
        const QVector<TempoSlotRecord> rowsBefore = rows();
        const int textsBefore = mDialogs->texts().size();
        if (asked)
            mDialogs->answerQuestion(replace);
        deviceSendsMapsFromInput(image);
        if (asked)
            QTRY_COMPARE(mDialogs->texts().size(), textsBefore + 1);
        if (!asked || replace)
            QTRY_COMPARE(row(2)->tempoMap().size(), 400);
        QTest::qWait(20);

        const QString question = before == "backup" ? kOpenedQuestion : kReplaceQuestion;
        QCOMPARE(mDialogs->texts().mid(textsBefore), asked ? QStringList{question} : QStringList());
        if (asked) {
            QCOMPARE(mDialogs->prompts().last().parent.data(), mPage);
            QCOMPARE(mDialogs->prompts().last().acceptText, QStringLiteral("Replace rows"));
            QCOMPARE(mDialogs->prompts().last().rejectText, QStringLiteral("Keep rows"));
        }
        if (asked && !replace) {
            compareRows(rowsBefore);
            return;
        }
        compareRows(onDevice);
        QVERIFY(row(2)->isMarked());
        QCOMPARE(bar(), 39); // 403 items
        QCOMPARE(totalButtons(), (QList<bool>{true, true, true}));
    }

    // A second download while the question is open: OK takes what the
    // device sent last, Cancel keeps the rows and asks no more for it.
    void downloadWhileAsking_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void downloadWhileAsking()
    {
        QFETCH(bool, replace);
        // The two sets fill different rows, so the result shows which download was taken and
        // whether anything of the other remained.
        const QByteArray first = TempoFiles::image(TempoFiles::nineSlots({{0, rowRecord(5, "First")}}));
        const QByteArray second = TempoFiles::image(TempoFiles::nineSlots({{1, rowRecord(7, "Second")}}));
        connectDevice();
        loadRow(4, 9, "mine");
        const QVector<TempoSlotRecord> rowsBefore = rows();
        mDialogs->answerQuestion(replace);
        // Must be set up before the first download, since that one opens the question. The second
        // set then arrives while the prompt still waits for its answer.
        mDialogs->whileNextPromptIsOpen([&] { deviceSendsMaps(second); });
        deviceSendsMaps(first);
        QTest::qWait(20);
        // A single question covers both downloads, whichever answer it gets.
        QCOMPARE(mDialogs->texts(), QStringList{kReplaceQuestion});
        compareRows(replace ? TempoFiles::nineSlots({{1, rowRecord(7, "Second")}}) : rowsBefore);
    }

    void unreadableDeviceMapsChangeNothing()
    {
        loadRow(0, 100);
        const QVector<TempoSlotRecord> before = rows();
        QByteArray image = TempoFiles::image(TempoFiles::nineSlots({{0, rowRecord(2, "x")}}));
        // Byte 3 of the image is the version, the same byte the backup cases vary. The rest of the
        // image stays valid.
        image[3] = 7; // an unknown version
        deviceSendsMaps(image);
        QTest::qWait(20);
        compareRows(before);
        QCOMPARE(bar(), 9);
    }

    void slotNameReports()
    {
        loadRow(2, 1);
        // The signal is emitted directly, as if the device had reported a name. Its slot index
        // counts from 0 like row().
        emit mTalk->out->setSlotName(QStringLiteral("On the device"), 2);
        QCOMPARE(row(2)->slotName(), QStringLiteral("On the device"));
        // Loading a file marks a row's name, and a name reported by the device takes the mark off
        // again.
        QVERIFY(!row(2)->isMarked());
        // The nine rows have the indexes 0 to 8, so 9 is the first one out of range. It must be
        // ignored and must not end up on another row.
        emit mTalk->out->setSlotName(QStringLiteral("nowhere"), 9); // no such row
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            QVERIFY(row(i)->slotName() != QStringLiteral("nowhere"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the output of moc has to be included
// after it, or the build lacks its meta-object code.
QTEST_MAIN(TempoPageTest)
#include "tst_tempopage.moc"
