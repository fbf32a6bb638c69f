// One slot row through the dialog seam: numbering, count-in and loop, MIDI
// and backup files chosen or dropped, refusals, the usage bar and its name.
#include "common/FileAccess.h"
#include "support/Drops.h"
#include "support/FileFaults.h"
#include "support/FirmwareFiles.h"
#include "support/MidiBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoSlotWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// QtTest stores test data as QVariant, so TempoMap has to be a known metatype before
// addColumn<TempoMap> and QFETCH can use it. The declaration must stand at global scope, ahead of
// that first use.
Q_DECLARE_METATYPE(TempoMap)

namespace {

// The two background colours of the usage bar. The pixel checks compare them exactly, so a change
// of shade in the widget has to be made here as well.
const QColor kUsed(160, 255, 160);
const QColor kFree(245, 245, 245);

// One matching pixel is enough. Neither background can match: kUsed has red 160, which is not
// above 160, and its green of 255 is far over the limit, while kFree fails on green and blue.
bool hasRedText(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 160 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

// The wording of strerror depends on the system and its locale, so expected messages are built
// from the same call instead of fixed text.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A message box that refuses a file: its headline, then the file and why.
QString refusal(const QString& headline, const QString& path, const QString& reason)
{
    return headline + "\n\n" + path + ": " + reason;
}

// Headlines of the two refusals. The MIDI headline also covers files that cannot be opened at all,
// whatever their suffix.
const QString kNoTempoMap = QStringLiteral("The file does not contain a tempo map");
const QString kNotABackup = QStringLiteral("The file is not a Quavrint Sync tempo map backup, or it is damaged");

// Lightness is the mean of the largest and smallest channel, so kUsed gives 207 and kFree 245,
// both well above 100. Pure red gives 127 and does not count as dark either, which keeps this
// check apart from hasRedText.
bool hasDarkText(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                return true;
    return false;
}

} // namespace

class TempoSlotTest : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Both objects are created in init and deleted in cleanup; the pointers are valid only while a
    // test runs.
    ScriptedDialogs* mDialogs = nullptr;
    TempoSlotWidget* mRow = nullptr;

    QSpinBox* spinner() const { return mRow->findChild<QSpinBox*>("mCountInSpinner"); }
    QCheckBox* loop() const { return mRow->findChild<QCheckBox*>("mLoopBtn"); }
    QLabel* bar() const { return mRow->findChild<QLabel*>("slotNameLabel"); }
    QImage barImage() const { return bar()->pixmap().toImage(); }
    QString write(const QString& name, const QByteArray& bytes) const
    {
        return FirmwareFiles::write(mDir.path(), name, bytes);
    }
    // Typed key by key; QTest's key clicks know ASCII only, so the others
    // come as key events carrying their text, as a keyboard layout sends them.
    static void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClicks(target, QString(c));
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void load(const QString& path)
    {
        mDialogs->answerFile(path);
        QTest::mouseClick(mRow->findChild<QPushButton*>("mLoadButton"), Qt::LeftButton);
    }

private slots:
    // The scripted dialogs come first, so they are in place before the row exists. Slot IDs count
    // from 0, so ID 3 is the row labelled "Slot 4:".
    void init()
    {
        mDialogs = new ScriptedDialogs;
        mRow = new TempoSlotWidget;
        mRow->setSlotID(3);
        mRow->show();
    }
    // Reverse order of init: the row goes while the dialogs object is still alive. QtTest runs
    // this after a failed or skipped test too.
    void cleanup()
    {
        delete mRow;
        delete mDialogs;
    }

    void numbering_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first") << 0 << "Slot &1:";
        QTest::newRow("fifth") << 4 << "Slot &5:";
        QTest::newRow("last") << 8 << "Slot &9:";
    }
    void numbering()
    {
        QFETCH(int, id);
        QFETCH(QString, shown);
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        mRow->setSlotID(id);
        QCOMPARE(mRow->findChild<QLabel*>("slotNumberLabel")->text(), shown);
        mRow->clearSlot();
        QCOMPARE(loaded.at(0).at(0).value<BYTEu>(), BYTEu(id));
    }

    void packedCountInAndLoop_data()
    {
        // Bit 7 of the byte is the loop flag and the low bits hold the count-in: 0x85 is 0x80 plus
        // 5. In 0x0F the low bits give 15, which is limited to 8, and the loop bit is clear.
        QTest::addColumn<int>("packed");
        QTest::addColumn<int>("countIn");
        QTest::addColumn<bool>("looping");
        QTest::newRow("0x85: count-in 5, loop") << 0x85 << 5 << true;
        QTest::newRow("0x0F: above 8 shows 8") << 0x0F << 8 << false;
        QTest::newRow("0x80: loop only") << 0x80 << 0 << true;
    }
    void packedCountInAndLoop()
    {
        QFETCH(int, packed);
        QFETCH(int, countIn);
        QFETCH(bool, looping);
        mRow->setCountInAndLoop(BYTEu(packed));
        // The getter and the spinner are checked separately, so a limit applied to just one of
        // them would show up.
        QCOMPARE(mRow->countIn(), countIn);
        QCOMPARE(spinner()->value(), countIn);
        QCOMPARE(mRow->isLoop(), looping);
    }

    // What the rename field says the device stores, as the name is typed.
    void renamePreview_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("preview");
        QTest::newRow("ASCII, short") << "Opener" << "Opener" << "Stored as: Opener";
        QTest::newRow("ASCII, long") << "be_sharp_bw_redfarn" << "be_sharp_bw_redf"
                                     << "Stored as: be_sharp_bw_redf\nCut to the first 16 characters.";
        QTest::newRow("Latin-1 accents kept") << QStringLiteral("Caf\u00E9 Gr\u00F6\u00DFe")
                                              << QStringLiteral("Caf\u00E9 Gr\u00F6\u00DFe")
                                              << QStringLiteral("Stored as: Caf\u00E9 Gr\u00F6\u00DFe");
        QTest::newRow("outside Latin-1 replaced")
            << QStringLiteral("\u00DCn\u00EFc\u00F8d\u00E9 Stra\u00DFe \u66F2")
            << QStringLiteral("\u00DCn\u00EFc\u00F8d\u00E9 Stra\u00DFe ?")
            << QStringLiteral("Stored as: \u00DCn\u00EFc\u00F8d\u00E9 Stra\u00DFe ?\n"
                              "Characters outside Latin-1 are stored as ?.");
        QTest::newRow("replaced and cut")
            << QStringLiteral("\u66F2 be_sharp_bw_redfarn") << QStringLiteral("? be_sharp_bw_re")
            << QStringLiteral("Stored as: ? be_sharp_bw_re\nCut to the first 16 characters.\n"
                              "Characters outside Latin-1 are stored as ?.");
    }
    void renamePreview()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, preview);
        load(write("song.mid", TempoFiles::midiOfItems(2)));
        mRow->startRename();
        QVERIFY(mRow->isRenaming());
        auto* edit = mRow->findChild<QLineEdit*>("nameEdit");
        auto* shown = mRow->findChild<QLabel*>("storedName");
        QCOMPARE(edit->text(), QStringLiteral("song"));
        QCOMPARE(shown->text(), QStringLiteral("Stored as: song"));
        edit->clear();
        // Said as each character comes, not only at the end.
        type(edit, typed.left(1));
        QCOMPARE(shown->text(), TempoSlotWidget::storedNameText(typed.left(1)));
        type(edit, typed.mid(1));
        QCOMPARE(edit->text(), typed);
        QCOMPARE(shown->text(), preview);
        QCOMPARE(StoredName::of(typed).text, stored);
        // The row is not renamed before Enter.
        QCOMPARE(mRow->slotName(), QStringLiteral("song"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!mRow->isRenaming());
        QCOMPARE(mRow->slotName(), stored);
        QCOMPARE(mRow->slotSet()->slot(mRow->slotID()).name, TempoMapStore::nameField(typed));
    }

    // F2 on the focused row opens the field; Enter renames through the set,
    // Escape keeps the name; an empty row has nothing to rename.
    void renameWithTheKeyboard()
    {
        QVERIFY(QTest::qWaitForWindowExposed(mRow));
        mRow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mRow));
        QTest::keyClick(spinner(), Qt::Key_F2);
        QVERIFY(!mRow->isRenaming());
        QVERIFY(!mRow->renameAction()->isEnabled());

        load(write("song.mid", TempoFiles::midiOfItems(2)));
        mRow->slotSet()->markKept();
        QSignalSpy changed(mRow->slotSet(), &TempoSlotSet::slotChanged);
        spinner()->setFocus();
        QTest::keyClick(spinner(), Qt::Key_F2);
        QVERIFY(mRow->isRenaming());
        QWidget* edit = QApplication::focusWidget();
        QCOMPARE(edit, mRow->findChild<QLineEdit*>("nameEdit"));
        QTest::keyClicks(edit, "Ballad");
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!mRow->isRenaming());
        QCOMPARE(mRow->slotName(), QStringLiteral("song"));
        QVERIFY(changed.isEmpty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        edit = QApplication::focusWidget();
        type(edit, QStringLiteral("Ballade f\u00FCr Z"));
        QTest::keyClick(edit, Qt::Key_Enter);
        QVERIFY(!mRow->isRenaming());
        QCOMPARE(mRow->slotName(), QStringLiteral("Ballade f\u00FCr Z"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(mRow->slotSet()->isUnsaved(mRow->slotID()));
        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(2));
        QVERIFY(mRow->renameAction()->isEnabled());
        QCOMPARE(mRow->renameAction()->shortcut(), QKeySequence(Qt::Key_F2));

        // The row's menu offers the same.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), mRow->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(mRow, &menuEvent);
        auto* menu = mRow->findChild<QMenu*>("slotMenu");
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(mRow->renameAction()));
        QCOMPARE(mRow->renameAction()->text(), QStringLiteral("&Rename…"));
        menu->close();
        mRow->renameAction()->trigger();
        QVERIFY(mRow->isRenaming());
    }

    void freshRowIsEmpty()
    {
        QCOMPARE(mRow->slotName(), QStringLiteral("empty"));
        QVERIFY(!mRow->isMarked());
        QVERIFY(mRow->acceptDrops());
        QCOMPARE(bar()->pixmap().size(), QSize(190, 22));
        // Column 0 is the first to turn green when a slot holds items, so its free colour shows
        // that nothing is counted as used.
        QCOMPARE(barImage().pixelColor(0, 1), kFree);
        QVERIFY(hasDarkText(barImage()));
    }

    void deleteEmptiesAndResets()
    {
        load(write("song.mid", TempoFiles::midiOfItems(3)));
        // 0x83 sets count-in 3 and loop, so that the reset to 0 and off at the end is a real
        // change and not the starting state.
        mRow->setCountInAndLoop(0x83);
        // The spy starts after the load, whose own signal would otherwise make the count 2.
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        QTest::mouseClick(mRow->findChild<QPushButton*>("mDeleteButton"), Qt::LeftButton);
        QCOMPARE(loaded.size(), 1);
        QVERIFY(mRow->tempoMap().isEmpty());
        QCOMPARE(mRow->slotName(), QStringLiteral("empty"));
        QVERIFY(!mRow->isMarked());
        QVERIFY(!hasRedText(barImage()));
        QCOMPARE(spinner()->value(), 0);
        QVERIFY(!loop()->isChecked());
    }

    void loadsMidiFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Intro.mid" << "Intro";
        QTest::newRow("two dots: up to the first") << "song.take2.mid" << "song";
        QTest::newRow("outside Latin-1") << QStringLiteral("Lied-\u00FF-\u65E5\u672C.mid")
                                         << QStringLiteral("Lied-\u00FF-??");
        QTest::newRow("no suffix") << "groove" << "groove";
    }
    void loadsMidiFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        mRow->setCountInAndLoop(0x82);
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        load(write(fileName, TempoFiles::midiOfItems(2)));

        const Dialogs::Prompt open = mDialogs->prompts().at(0);
        QCOMPARE(open.caption, QStringLiteral("Open MIDI File"));
        QCOMPARE(open.filter, QStringLiteral("MIDI Files (*.mid);;All files (*.*)"));
        QVERIFY(open.dir.isEmpty());
        QCOMPARE(open.parent.data(), mRow);
        QVERIFY(mDialogs->texts().isEmpty());

        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(2));
        QCOMPARE(mRow->slotName(), shown);
        QVERIFY(mRow->isMarked());
        QVERIFY(hasRedText(barImage()));
        QCOMPARE(loaded.size(), 1);
        // A MIDI file brings no count-in or loop.
        QCOMPARE(mRow->countIn(), 2);
        QVERIFY(mRow->isLoop());
    }

    // A long file name gives the slot the first 16 bytes the device keeps;
    // the bar shows that name shortened in the middle where it lacks room.
    void longNameIsStoredAndShownShort()
    {
        const QString base = QStringLiteral("WWWWWWWWWWWWWWWMix of a song that goes on and on - final mix");
        load(write(base + ".live.mid", TempoFiles::midiOfItems(1)));
        QCOMPARE(mRow->slotName(), QStringLiteral("WWWWWWWWWWWWWWWM"));
        QCOMPARE(TempoMapStore::nameField(mRow->slotName()), QByteArray("WWWWWWWWWWWWWWWM"));
        mRow->setDeviceState(TempoSlotWidget::DeviceState::NotOnDevice);
        const QString shown = mRow->shownName();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith("WW"));
        QVERIFY(shown.endsWith("WM"));
        // Whole between the bar's insets, in this machine's font.
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(shown) <= bar()->width() - 6);
    }

    // The refusal says why: no MIDI file, a MIDI file without a tempo map,
    // or a file that cannot be read (with the system's reason). A FIFO is
    // not opened, so nothing waits for a writer.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << "notes.txt" << QByteArray("not a MIDI file") << "It is not a Standard MIDI File";
        QTest::newRow("damaged MIDI") << "broken.mid" << TempoFiles::midiOfItems(1).left(20)
                                      << "It is a damaged MIDI file";
        QTest::newRow("backup named QVN in capitals")
            << "backup.QVN"
            << TempoFiles::image(TempoFiles::nineSlots({{0, TempoFiles::record(TempoFiles::fullItems(1), "x")}}))
            << "It is not a Standard MIDI File";
        QTest::newRow("MIDI without a tempo map")
            << "empty.mid"
            << MidiBytes::file(0, 480, {QByteArray()})
            << "The MIDI file holds no tempo map: its first track has no tempo, time-signature or end-of-track event";
        QTest::newRow("a FIFO") << "fifo.mid" << QByteArray() << "Not a regular file but a named pipe (FIFO)";
        QTest::newRow("a FIFO named as a backup") << "fifo.qvn" << QByteArray()
                                                  << "Not a regular file but a named pipe (FIFO)";
        QTest::newRow("a folder") << "folder.mid" << QByteArray() << systemReason(EISDIR);
        QTest::newRow("a file that is gone") << "gone.mid" << QByteArray() << systemReason(ENOENT);
        QTest::newRow("no right to read it") << "locked.mid" << TempoFiles::midiOfItems(2) << systemReason(EACCES);
    }
    void refusedFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = mDir.filePath(fileName);
        if (fileName.startsWith("fifo"))
            QVERIFY(FileFaults::makeFifo(path));
        else if (fileName == "folder.mid")
            QVERIFY(QDir(mDir.path()).mkpath(fileName));
        else if (fileName != "gone.mid")
            write(fileName, bytes);
        if (fileName == "locked.mid") {
            if (geteuid() == 0)
                QSKIP("root reads files without read permission");
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        load(write("before.mid", TempoFiles::midiOfItems(1)));
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        load(path);
        QCOMPARE(mDialogs->texts(), QStringList{refusal(kNoTempoMap, path, reason)});
        QCOMPARE(mDialogs->prompts().last().parent.data(), mRow);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(1));
        QCOMPARE(mRow->slotName(), QStringLiteral("before"));
        QFile::remove(path);
    }

    void cancelledDialogChangesNothing()
    {
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        // The null string reaches the row as an empty path, the same as when the user closes the
        // dialog without a choice.
        load(QString());
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(mRow->slotName(), QStringLiteral("empty"));
    }

    void backupGivesItsFirstFilledSlot_data()
    {
        // pack takes the time-signature byte, the number of bars and the tempo in hundredths of a
        // BPM: 4 bars at 90.00, then 2 bars at 120.00.
        const TempoMap four = {TempoMapItems::pack(0x63, 4, 9000), TempoMapItems::pack(0x42, 2, 12000)};
        // The keys are zero-based, so slots 4 and 7 are filled. The first has loop on and count-in
        // 7, values the row must not adopt, and the second is there to be passed over.
        const auto set = TempoFiles::nineSlots({{3, TempoFiles::record(four, "Fourth", true, 7)},
                                                  {6, TempoFiles::record(TempoFiles::fullItems(1), "Seventh")}});
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TempoMap>("items");
        QTest::addColumn<QString>("name");
        QTest::newRow("version 2, slot 4") << TempoFiles::image(set) << four << "Fourth";
        QTest::newRow("version 1, slot 4") << TempoFiles::legacyImage(set) << four << "Fourth";
        // The name is 16 characters long and fills its field without a closing null, so reading
        // must stop at the field's width.
        QTest::newRow("16-character name") << TempoFiles::image(TempoFiles::nineSlots(
            {{0, TempoFiles::record(four, "Sixteen chars 16")}})) << four << "Sixteen chars 16";
    }
    void backupGivesItsFirstFilledSlot()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TempoMap, items);
        QFETCH(QString, name);
        // Count-in 1 without loop differs from the backup's 7 with loop, so any value taken over
        // from the file would be seen.
        mRow->setCountInAndLoop(0x01);
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        load(write("set.qvn", bytes));
        QVERIFY(mDialogs->texts().isEmpty());
        QCOMPARE(mRow->tempoMap(), items);
        QCOMPARE(mRow->slotName(), name);
        QVERIFY(mRow->isMarked());
        QCOMPARE(loaded.size(), 1);
        // The row takes no count-in or loop from a backup.
        QCOMPARE(mRow->countIn(), 1);
        QVERIFY(!mRow->isLoop());
    }

    // A backup without a filled slot is announced and changes nothing; one
    // that is no backup is refused with the reason.
    void backupsThatGiveNothing_data()
    {
        // "announced" is the number of sigTempoMapLoaded signals expected. It is 1 for a valid
        // backup with no items, even though the row keeps its old map, and 0 when the file is
        // refused.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("announced");
        QTest::addColumn<QString>("reason"); // empty: no message
        // The other cases are cut from a valid one-item image, so that each breaks a single rule
        // of the format.
        QByteArray headerOnly = TempoFiles::image(
            TempoFiles::nineSlots({{0, TempoFiles::record(TempoFiles::fullItems(1), "x")}}));
        headerOnly = headerOnly.left(TempoMapStore::kHeaderSize);
        headerOnly[4] = char(TempoMapStore::kHeaderSize); // total length: the header alone
        // One item takes 4 bytes, so the slot's length fits in this low byte, and zeroing it
        // clears the whole length.
        headerOnly[10] = 0;                                // slot 1's length: no slot holds items
        QTest::newRow("no filled slot: announced") << headerOnly << 1 << "";
        // The length is given explicitly: three letters, the version byte and 14 characters of
        // text make 18. The space after \x07 matters, because a hex digit there would become part
        // of the escape.
        QTest::newRow("unknown version") << QByteArray("QVN\x07 and then some", 18) << 0
                                         << "Its version 7 is not known (1 and 2 are)";
        QByteArray beyond = headerOnly;
        // The total length still covers the header alone, so the data area has 0 bytes while slot
        // 1 claims 0x40, or 64, of them.
        beyond[10] = 0x40; // slot 1 holds 64 bytes of a data area of none
        QTest::newRow("slot beyond the data") << beyond << 0 << "Slot 1 lies outside the data area (bytes 0 to 64 of 0)";
        // The replacement works on a temporary copy, so headerOnly itself stays intact.
        QTest::newRow("no signature") << QByteArray(headerOnly).replace(0, 3, "XYZ") << 0
                                      << "It does not begin with the signature \"QVN\"";
    }
    void backupsThatGiveNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, announced);
        QFETCH(QString, reason);
        load(write("before.mid", TempoFiles::midiOfItems(1)));
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        const QString path = write("odd.qvn", bytes);
        load(path);
        // An empty reason means that no message at all may appear, not a message with an empty
        // text.
        QCOMPARE(mDialogs->texts(), reason.isEmpty() ? QStringList() : QStringList{refusal(kNotABackup, path, reason)});
        QCOMPARE(loaded.size(), announced);
        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(1));
        QCOMPARE(mRow->slotName(), QStringLiteral("before"));
    }

    void drops_data()
    {
        QTest::addColumn<bool>("windowsShell");
        QTest::newRow("local-file URLs") << false;
        QTest::newRow("with a Filename format") << true;
    }
    // Three files in one drop give one signal, and the last of the list ends up in the slot. They
    // hold 1, 2 and 3 items, so the map itself shows which file won.
    void drops()
    {
        QFETCH(bool, windowsShell);
        const QStringList files = {write("one.mid", TempoFiles::midiOfItems(1)),
                                   write("two.mid", TempoFiles::midiOfItems(2)),
                                   write("three.mid", TempoFiles::midiOfItems(3))};
        QVERIFY(Drops::dragEnter(mRow, files));
        QSignalSpy loaded(mRow, &TempoSlotWidget::sigTempoMapLoaded);
        QVERIFY(Drops::drop(mRow, files, windowsShell));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(3));
        QCOMPARE(mRow->slotName(), QStringLiteral("three"));
    }

    // A dropped file whose name is no UTF-8 arrives percent-encoded byte for
    // byte; it opens, and its name keeps what Latin-1 can hold.
    void dropOfANameThatIsNoUtf8()
    {
        const QByteArray name = QFile::encodeName(mDir.path()) + "/caf\xe9 s\xffong.mid";
        const QByteArray bytes = TempoFiles::midiOfItems(2);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" + name.toPercentEncoding("/"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mRow, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mRow, &drop);
        ::unlink(name.constData());
        QVERIFY(mDialogs->texts().isEmpty());
        QCOMPARE(mRow->tempoMap(), TempoFiles::fullItems(2));
        QCOMPARE(mRow->slotName(), QStringLiteral("caf? s?ong"));
        QCOMPARE(TempoMapStore::nameField(FileAccess::decodeName("caf\xe9 s\xffong")),
                 QByteArray("caf? s?ong\0\0\0\0\0\0", 16));
    }

    void dragsThatAreNoFiles()
    {
        QMimeData text;
        text.setText(QStringLiteral("/tmp/song.mid"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        // The flag is cleared first, so that an accepted event could only come from the row's own
        // handler.
        enter.setAccepted(false);
        QApplication::sendEvent(mRow, &enter);
        QVERIFY(!enter.isAccepted());

        QMimeData web;
        // A URL alone is not enough: it must point to a local file. The text above looks like a
        // path and is not taken for one either.
        web.setUrls({QUrl(QStringLiteral("https://example.org/song.mid"))});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(mRow, &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(mRow->slotName(), QStringLiteral("empty"));
    }

    void usageBar_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("greenEnd"); // first column that is not green, in 190ths
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("512 items: half") << 512 << 95;
        QTest::newRow("1024 items: all") << 1024 << 190;
        QTest::newRow("more than the memory: all") << 1500 << 190;
    }
    void usageBar()
    {
        QFETCH(int, items);
        QFETCH(int, greenEnd);
        mRow->slotSet()->setMap(mRow->slotID(), TempoFiles::fullItems(items));
        mRow->updateSlotDisplay(QStringLiteral("name"));
        const QImage image = barImage();
        QCOMPARE(image.width(), 190);
        if (greenEnd > 0)
            QCOMPARE(image.pixelColor(greenEnd - 1, 0), kUsed);
        if (greenEnd < 190)
            QCOMPARE(image.pixelColor(greenEnd, 0), kFree);
        QCOMPARE(mRow->slotName(), items ? QStringLiteral("name") : QStringLiteral("empty"));
    }

    void nameColour()
    {
        mRow->slotSet()->setMap(mRow->slotID(), TempoFiles::fullItems(1));
        mRow->setMarked(true);
        mRow->updateSlotDisplay(QStringLiteral("Marked"));
        QVERIFY(hasRedText(barImage()));
        mRow->showSlotName(QStringLiteral("From the device"));
        QVERIFY(!mRow->isMarked());
        QVERIFY(!hasRedText(barImage()));
        QVERIFY(hasDarkText(barImage()));
        QCOMPARE(mRow->slotName(), QStringLiteral("From the device"));
        mRow->showSlotName(QString());
        QCOMPARE(mRow->slotName(), QStringLiteral("empty"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TempoSlotTest)
#include "tst_temposlot.moc"
