// qvn pack writes the bytes that the tempo page's "Save File" writes for rows
// loaded with the same files and given the same count-ins and loops.

#include "support/FirmwareFiles.h"
#include "support/QvnFixtures.h"
#include "support/QvnProcess.h"
#include "support/ScriptedDialogs.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace QvnFixtures;

// Each data row drives two routes to the same image: clicks on the page's load and save buttons,
// and a qvn pack command line built from the same slots and flags. The two output files are then
// compared byte for byte.
class TestQvnPage : public QObject
{
    Q_OBJECT

private:
    // Indexes count from 0 and object names from 1, so row(0) finds "slot1". An unknown name gives
    // null, and the callers do not check for it.
    TempoSlotWidget* row(int index) const
    {
        return mPage->findChild<TempoSlotWidget*>(QStringLiteral("slot%1").arg(index + 1));
    }
    // The answer is queued before the click, because the file dialog is asked for while the click
    // is being handled.
    void click(QPushButton* button, const QString& path)
    {
        mDialogs->answerFile(path);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A file that cannot be opened reads as empty, just like an empty one, so callers must check
    // for that before comparing two results.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir mDir;
    std::unique_ptr<ScriptedDialogs> mDialogs;
    std::unique_ptr<TempoWidget> mPage;

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // The explicit length 7 keeps the NUL and the x behind "Later"; without it the name would
        // end at the NUL.
        for (const auto& file : QList<QPair<QString, QByteArray>>{
                 {"Opener.live.mid", twoRuns()},
                 {"Four.mid", fourBars()},
                 {"Full.mid", oneBarRuns(1024)},
                 {"A very long file name that will not fit.mid", fourBars()},
                 {"old set.qvn", imageV2({entry(0, 0, "empty", 0), entry(0, 4, QByteArray("Later\0x", 7), 0x85)},
                                         QByteArray("\x42\x01\x10\x27", 4))}})
            QVERIFY(!FirmwareFiles::write(mDir.path(), file.first, file.second).isEmpty());
    }
    // Runs before every data row, so no slot or flag carries over from the row before.
    void init()
    {
        mDialogs = std::make_unique<ScriptedDialogs>();
        mPage = std::make_unique<TempoWidget>();
        mPage->show();
    }
    // The page goes first, so it never outlives the scripted dialogs.
    void cleanup()
    {
        mPage.reset();
        mDialogs.reset();
    }

    void packEqualsSaveFile_data()
    {
        QTest::addColumn<QStringList>("files");      // SLOT=FILE
        QTest::addColumn<QList<int>>("flags");       // per slot: loop << 7 | count-in
        // 0x82 is loop on with count-in 2 for slot 1. Slot 9 gets count-in 8 although no file is
        // loaded there.
        QTest::newRow("two songs, a count-in and a loop")
            << QStringList{"1=Opener.live.mid", "3=Four.mid"} << QList<int>{0x82, 0, 0, 0, 0, 0, 0, 0, 0x08};
        QTest::newRow("a slot taken from a backup") << QStringList{"2=Four.mid", "5=old set.qvn"}
                                                    << QList<int>{0, 0x80, 0, 0, 0x03, 0, 0, 0, 0};
        QTest::newRow("the whole capacity in one slot") << QStringList{"9=Full.mid"} << QList<int>(9, 0);
        // The row shows it shortened; both store its first 16 bytes.
        QTest::newRow("a name longer than the bar")
            << QStringList{"4=A very long file name that will not fit.mid"} << QList<int>(9, 0);
    }
    void packEqualsSaveFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, flags);

        QStringList pack{"pack", "-o", mDir.filePath("packed.qvn")};
        for (const QString& file : files) {
            const int slot = file.section('=', 0, 0).toInt();
            // Takes everything after the first '=', so a file name may itself contain one.
            const QString path = mDir.filePath(file.section('=', 1));
            click(row(slot - 1)->findChild<QPushButton*>("mLoadButton"), path);
            pack << QStringLiteral("%1=%2").arg(slot).arg(path);
        }
        for (int slot = 1; slot <= flags.size(); ++slot) {
            row(slot - 1)->setCountInAndLoop(BYTEu(flags[slot - 1]));
            // A zero count-in or a cleared loop bit adds no option, so pack's defaults are
            // compared too. 0x82 becomes "--count-in 1=2" and "--loop 1".
            if (flags[slot - 1] & 0x7F)
                pack << "--count-in" << QStringLiteral("%1=%2").arg(slot).arg(flags[slot - 1] & 0x7F);
            if (flags[slot - 1] & 0x80)
                pack << "--loop" << QString::number(slot);
        }
        click(mPage->findChild<QPushButton*>("mSaveButton"), mDir.filePath("saved.qvn"));
        // A leftover answer would mean that some click never asked for its file.
        QCOMPARE(mDialogs->pendingAnswers(), 0);

        const QvnRun run = QvnProcess::run(pack);
        QCOMPARE(run.exitCode, 0);
        const QByteArray saved = read(mDir.filePath("saved.qvn"));
        // Without this, two unreadable files would compare as equal.
        QVERIFY(!saved.isEmpty());
        QCOMPARE(read(mDir.filePath("packed.qvn")).toHex(' '), saved.toHex(' '));
        // Slot 4 has index 3, so its name is read at byte 8 + 72 + 4 = 84.
        if (QTest::currentDataTag() == QByteArray("a name longer than the bar"))
            QCOMPARE(saved.mid(8 + 3 * 24 + 4, 16), QByteArray("A very long file"));
    }
};

QTEST_MAIN(TestQvnPage)
#include "tst_qvnpage.moc"
