// The set as the performer's document, in the window: prepared without a
// device, saved and opened again, and what a device's maps do to it.
#include "app/InstanceChannel.h"
#include "app/QuavrintSync.h"
#include "app/StartupOptions.h"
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using DeviceMessages::Message;

Q_DECLARE_METATYPE(Dialogs::SaveChoice)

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
    QString backup(const QString& name, const QMap<int, TempoSlotRecord>& filled) const
    {
        return FirmwareFiles::write(mDir.path(), name, TempoFiles::image(TempoFiles::nineSlots(filled)));
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The title as the window shows it, the unsaved mark put in.
    QString shownTitle() const
    {
        QString title = mWindow->windowTitle();
        return title.replace(QStringLiteral("[*]"), mWindow->isWindowModified() ? QStringLiteral("*") : QString());
    }
    QList<TempoSlotWidget::DeviceState> states() const
    {
        QList<TempoSlotWidget::DeviceState> all;
        for (int i = 0; i < TempoWidget::kSlotCount; ++i)
            all << row(i)->deviceState();
        return all;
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

    // The set's file in the title; Open, Save and Save As by their keys.
    void documentByKeys()
    {
        showWindow();
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01"));
        const QString path = backup("set.qvn", {{1, TempoFiles::record(TempoFiles::fullItems(4), "Opener")}});
        mDialogs->answerFile(path);
        QTest::keyClick(mWindow, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(row(1)->slotName(), QStringLiteral("Opener"));
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn"));
        QCOMPARE(page()->recentFiles(), QStringList{QFileInfo(path).absoluteFilePath()});

        loadRow(5, 3, "Encore");
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn*"));
        // Save writes the document's file without asking.
        const int prompts = mDialogs->prompts().size();
        QTest::keyClick(mWindow, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(mDialogs->prompts().size(), prompts);
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn"));
        QCOMPARE(readFile(path), TempoFiles::image(TempoFiles::nineSlots(
                                     {{1, TempoFiles::record(TempoFiles::fullItems(4), "Opener")},
                                      {5, TempoFiles::record(TempoFiles::fullItems(3), "Encore")}})));

        // Save As names another file, which becomes the document.
        const QString other = mDir.filePath("other.qvn");
        mDialogs->answerFile(other);
        QTest::keyClick(mWindow, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(mDialogs->prompts().last().kind, Dialogs::Kind::SaveFile);
        QCOMPARE(readFile(other), readFile(path));
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - other.qvn"));
        QCOMPARE(page()->recentFiles().first(), QFileInfo(other).absoluteFilePath());
        // The set's menu on the page offers the same, the recent files with them.
        auto* menuButton = page()->findChild<QToolButton*>("mSetButton");
        QVERIFY(menuButton && menuButton->isVisible());
        QVERIFY(menuButton->menu()->actions().contains(page()->fileActions().first()));
    }

    // The title's unsaved mark follows Undo and Redo in the window: undone
    // back to what the file holds, the set is saved again.
    void unsavedMarkFollowsUndo()
    {
        showWindow();
        QVERIFY(QTest::qWaitForWindowActive(mWindow));
        mDialogs->answerFile(backup("set.qvn", {{1, TempoFiles::record(TempoFiles::fullItems(4), "Opener")}}));
        QTest::keyClick(mWindow, Qt::Key_O, Qt::ControlModifier);
        loadRow(5, 3, "Encore");
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn*"));
        QTest::keyClick(mWindow, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn"));
        QCOMPARE(row(5)->slotName(), QStringLiteral("empty"));
        QTest::keyClick(mWindow, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shownTitle(), QStringLiteral("QuavrintSYNC : 1.1.01 - set.qvn*"));
        QCOMPARE(row(5)->slotName(), QStringLiteral("Encore"));
    }

    // Unsaved changes when the window closes or another set opens: Save,
    // Discard or Cancel.
    void unsavedChangesAsk_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<Dialogs::SaveChoice>("choice");
        QTest::addColumn<bool>("goesOn");
        for (const QString step : {"close", "open"}) {
            QTest::addRow("%s: Save", qPrintable(step)) << step << Dialogs::SaveChoice::Save << true;
            QTest::addRow("%s: Discard", qPrintable(step)) << step << Dialogs::SaveChoice::Discard << true;
            QTest::addRow("%s: Cancel", qPrintable(step)) << step << Dialogs::SaveChoice::Cancel << false;
        }
    }
    void unsavedChangesAsk()
    {
        QFETCH(QString, step);
        QFETCH(Dialogs::SaveChoice, choice);
        QFETCH(bool, goesOn);
        showWindow();
        const QString mine = backup("mine.qvn", {{0, TempoFiles::record(TempoFiles::fullItems(2), "Mine")}});
        QVERIFY(page()->openBackupFile(mine));
        loadRow(2, 6, "Added");
        const QString next = backup("next.qvn", {{4, TempoFiles::record(TempoFiles::fullItems(9), "Next")}});

        mDialogs->answerSave(choice);
        if (step == "close") {
            QCOMPARE(mWindow->close(), goesOn);
            QCOMPARE(mWindow->isVisible(), !goesOn);
        } else {
            QCOMPARE(page()->openDocument(next), goesOn);
            QCOMPARE(row(4)->tempoMap().size(), goesOn ? 9 : 0);
        }
        QCOMPARE(mDialogs->prompts().last().kind, Dialogs::Kind::SaveChanges);
        QCOMPARE(mDialogs->texts().last(), QStringLiteral("Do you want to save the changes to mine.qvn?"));
        // Saved only on Save; Cancel keeps the rows as they were.
        const bool saved = choice == Dialogs::SaveChoice::Save;
        QMap<int, TempoSlotRecord> inFile{{0, TempoFiles::record(TempoFiles::fullItems(2), "Mine")}};
        if (saved)
            inFile.insert(2, TempoFiles::record(TempoFiles::fullItems(6), "Added"));
        QCOMPARE(readFile(mine), TempoFiles::image(TempoFiles::nineSlots(inFile)));
        if (!goesOn)
            QCOMPARE(row(2)->tempoMap().size(), 6);
        // Nothing to lose: nothing asked.
        if (step == "open" && goesOn) {
            const int prompts = mDialogs->prompts().size();
            QVERIFY(page()->openDocument(mine));
            QCOMPARE(mDialogs->prompts().size(), prompts);
        }
    }

    // A set opened from the command line, then the device's download: the
    // rows stay unless the user says to replace them, and each row says how
    // it compares with the device.
    void openedSetMeetsTheDevice_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Keep rows") << false;
        QTest::newRow("Replace rows") << true;
    }
    void openedSetMeetsTheDevice()
    {
        QFETCH(bool, replace);
        showWindow();
        const QString path = backup("show.qvn", {{0, TempoFiles::record(TempoFiles::fullItems(5), "Intro")},
                                                 {1, TempoFiles::record(TempoFiles::fullItems(6), "Verse")},
                                                 {2, TempoFiles::record(TempoFiles::fullItems(7), "Outro")}});
        QVERIFY(StartupOptions::openBackup(mWindow, path));
        connectDevice();
        using State = TempoSlotWidget::DeviceState;
        QCOMPARE(states(), QList<State>(9, State::Unknown));

        mDialogs->answerQuestion(replace);
        deviceSendsMaps(TempoFiles::image(TempoFiles::nineSlots(
            {{0, TempoFiles::record(TempoFiles::fullItems(5), "Intro")},
             {1, TempoFiles::record(TempoFiles::fullItems(2), "Old verse")},
             {4, TempoFiles::record(TempoFiles::fullItems(3), "Gone")}})));
        QTRY_COMPARE(mDialogs->pendingAnswers(), 0);
        const Dialogs::Prompt asked = mDialogs->prompts().last();
        QVERIFY(asked.text.contains("opened from show.qvn and not synced since"));
        QCOMPARE(asked.rejectText, QStringLiteral("Keep rows"));
        if (!replace) {
            QCOMPARE(row(1)->slotName(), QStringLiteral("Verse"));
            QCOMPARE(row(2)->tempoMap().size(), 7);
            QCOMPARE(states(), (QList<State>{State::OnDevice, State::Changed, State::NotOnDevice, State::Unknown,
                                             State::Changed, State::Unknown, State::Unknown, State::Unknown,
                                             State::Unknown}));
            QVERIFY(row(2)->findChild<QWidget*>("slotNameLabel")->toolTip().contains("empty on the Quavrint Sync"));
            return;
        }
        QTRY_COMPARE(row(1)->slotName(), QStringLiteral("Old verse"));
        QCOMPARE(row(4)->slotName(), QStringLiteral("Gone"));
        QCOMPARE(states(), (QList<State>{State::OnDevice, State::OnDevice, State::Unknown, State::Unknown,
                                         State::OnDevice, State::Unknown, State::Unknown, State::Unknown,
                                         State::Unknown}));
    }

    // A second start hands its file to the window that runs, and ends.
    void secondStartHandsOver()
    {
        showWindow();
        InstanceChannel channel;
        connect(&channel, &InstanceChannel::fileHandedOver, mWindow, &QuavrintSync::openDocument);
        QVERIFY(channel.listen());
        const QString path = backup("handed.qvn", {{3, TempoFiles::record(TempoFiles::fullItems(8), "Handed")}});

        QProcess second;
        second.start(QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath("quavrint-sync"), {path});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(row(3)->slotName(), QStringLiteral("Handed"));
        QCOMPARE(page()->documentPath(), path);
    }
};

int main(int argc, char* argv[])
{
    // The window's channel in a folder of this run's own, as a session's.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    applicationClass app(argc, argv);
    TempoDocumentTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tempodocument.moc"
