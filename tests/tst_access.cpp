// The window as a screen reader and a keyboard reach it: every control a
// user can operate has a name (unique on its page, with the slot's number
// on the rows), the plot has its runs in words, and every page action is
// reached by keys alone.
#include "app/QuavrintSync.h"
#include "firmware/FirmwareWidget.h"
#include "support/DeviceMessages.h"
#include "support/DeviceTalk.h"
#include "support/FirmwareFiles.h"
#include "support/ScriptedDialogs.h"
#include "support/TempoFiles.h"
#include "tempo/TempoPlot.h"
#include "tempo/TempoRunModel.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotView.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"
#include "transfer/TransferOutManager.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Roles of what a user operates.
bool isInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

struct Control
{
    QString what; // the object's name and its role
    QAccessible::Role role;
    QString name;
};

// The visible controls a user operates or can focus, as the accessibility
// tree has them.
void walk(QAccessibleInterface* node, QVector<Control>& found)
{
    if (!node || node->state().invisible)
        return;
    if (isInteractive(node->role()) || node->state().focusable) {
        const QObject* object = node->object();
        found.append({QStringLiteral("%1 (role %2)")
                          .arg(object ? object->objectName() : QStringLiteral("?"))
                          .arg(int(node->role())),
                      node->role(), node->text(QAccessible::Name)});
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), found);
}

QVector<Control> controlsOf(QWidget* widget)
{
    QVector<Control> found;
    walk(QAccessible::queryAccessibleInterface(widget), found);
    return found;
}

TempoMapItem run(int bars, int numerator, int exponent, int tempo)
{
    return TempoMapItems::pack(TempoMapItems::timeSignatureByte(std::uint8_t(numerator), std::uint8_t(exponent)),
                               std::uint8_t(bars), std::uint16_t(tempo));
}

// Keys as the window system delivers them: to the focused control, through
// the shortcuts, the Menu key as a context menu.
void press(QWidget* window, const QKeySequence& keys)
{
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(window->window()->windowHandle(), keys[i].key(), keys[i].keyboardModifiers());
}

} // namespace

class AccessTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mDialogs = new ScriptedDialogs; }
    void cleanup()
    {
        delete mDialogs;
        mDialogs = nullptr;
    }

    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("tempo page without a device") << "offline";
        QTest::newRow("tempo page with a device") << "tempo";
        QTest::newRow("firmware page") << "firmware";
    }
    void everyControlHasAName()
    {
        QFETCH(QString, page);
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tempo = window.findChild<TempoWidget*>("mTempo");
        if (page != QLatin1String("offline")) {
            window.QVNBootMode(page == QLatin1String("firmware"));
            tempo->setDeviceReachable(true);
            emit TransferOutManager::instance()->sigQVNConnected(true);
        }
        if (page == QLatin1String("tempo"))
            QVERIFY(tempo->openBackupFile(backup()));
        QCoreApplication::processEvents();

        const QVector<Control> controls = controlsOf(&window);
        QVERIFY(controls.size() >= (page == QLatin1String("firmware") ? 3 : 50));
        // A tab and its tab bar say the same; two buttons must not.
        QStringList unnamed, twice;
        QHash<QPair<int, QString>, QString> seen;
        for (const Control& control : controls) {
            const QPair<int, QString> key(int(control.role), control.name);
            if (control.name.trimmed().isEmpty())
                unnamed << control.what;
            else if (seen.contains(key))
                twice << QStringLiteral("\"%1\": %2 and %3").arg(control.name, seen[key], control.what);
            seen.insert(key, control.what);
        }
        const auto named = [&](QAccessible::Role role, const QString& name) { return seen.value({int(role), name}); };
        QVERIFY2(unnamed.isEmpty(), qPrintable("without a name:\n  " + unnamed.join("\n  ")));
        QVERIFY2(twice.isEmpty(), qPrintable("one name for two controls:\n  " + twice.join("\n  ")));
        if (page == QLatin1String("firmware")) {
            QAccessibleInterface* warning =
                QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("mTextBox"));
            QCOMPARE(warning->text(QAccessible::Name), QStringLiteral("Warning"));
            QVERIFY(warning->text(QAccessible::Description).startsWith("Do not interrupt"));
        } else {
            QVERIFY(named(QAccessible::SpinBox, "Slot 3 count-in").startsWith("mCountInSpinner"));
            QVERIFY(named(QAccessible::PushButton, "Delete slot 9").startsWith("mDeleteButton"));
            QVERIFY(named(QAccessible::CheckBox, "Slot 2 loop").startsWith("mLoopBtn"));
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window.findChild<QWidget*>("mProgressBar"));
            QVERIFY(!bar->text(QAccessible::Name).isEmpty());
        }
    }

    // A row's name bar says the slot's number, its stored name and its length.
    void rowBarSaysWhatTheSlotHolds()
    {
        TempoWidget page;
        page.slotSet()->fill(2, {run(4, 4, 2, 12000), run(12, 3, 2, 9000)}, QStringLiteral("Waltz"));
        auto* bar = page.findChild<TempoSlotWidget*>("slot3")->findChild<QWidget*>("slotNameLabel");
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Slot 3: Waltz"));
        QVERIFY2(node->text(QAccessible::Description).startsWith("2 runs, 16 bars, "),
                 qPrintable(node->text(QAccessible::Description)));
        QVERIFY(node->state().focusable);
        page.slotSet()->clearSlot(2);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Slot 3: empty"));
    }

    // The plot in words: each run as the table lists it; a long map's first
    // runs and how many more the table holds.
    void plotHasItsRunsInWords()
    {
        TempoWidget page;
        auto* row = page.findChild<TempoSlotWidget*>("slot1");
        page.slotSet()->fill(0, {run(4, 4, 2, 9600), run(8, 6, 3, 12050), run(1, 7, 3, 12050)}, "Song");
        TempoSlotView* view = TempoSlotView::showFor(row);
        QVERIFY(view);
        auto* plot = view->findChild<TempoPlot*>("plot");
        const QAbstractItemModel* table = view->findChild<QTableView*>("runTable")->model();
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(plot);
        QVERIFY(!node->text(QAccessible::Name).isEmpty());
        const QStringList runs = node->text(QAccessible::Description).split("; ");
        QCOMPARE(runs.size(), table->rowCount());
        for (int i = 0; i < table->rowCount(); ++i)
            for (int column = 0; column < 3; ++column) {
                const QString cell = table->index(i, column).data().toString();
                QVERIFY2(runs[i].contains(cell), qPrintable(runs[i] + " lacks " + cell));
            }

        TempoMap longMap;
        for (int i = 0; i < 300; ++i)
            longMap << run(1, 4, 2, 9000 + 10 * (i % 2));
        page.slotSet()->setMap(0, longMap);
        const QString words = node->text(QAccessible::Description);
        QVERIFY2(words.endsWith("260 more runs in the table"), qPrintable(words.right(60)));
        view->close();
    }

    // Each of the page's actions by keys: a mnemonic or a standard shortcut,
    // and Return on the button it focuses.
    void pageActionsByKeys_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("asked"); // caption of a file dialog, text of a question
        const int open = int(Dialogs::Kind::OpenFile), save = int(Dialogs::Kind::SaveFile);
        QTest::newRow("Load File: Alt+F") << QKeySequence("Alt+F") << open << "Open TempoMap File";
        QTest::newRow("Save File: Alt+V") << QKeySequence("Alt+V") << save << "Save TempoMap File";
        QTest::newRow("Clear All: Alt+A") << QKeySequence("Alt+A") << int(Dialogs::Kind::Question)
                                          << "Are you sure you want to clear all tempo maps?";
        QTest::newRow("Open: Ctrl+O") << QKeySequence(QKeySequence::Open) << open << "Open TempoMap File";
        QTest::newRow("Save: Ctrl+S") << QKeySequence(QKeySequence::Save) << save << "Save TempoMap File";
        QTest::newRow("Save As: Ctrl+Shift+S") << QKeySequence("Ctrl+Shift+S") << save << "Save TempoMap File";
        QTest::newRow("Tempo Map Backup: Alt+B, Return") << QKeySequence("Alt+B, Return") << open
                                                         << "Open TempoMap File";
        // Nine rows share the row's mnemonics: the first focuses row 1's.
        QTest::newRow("a row's Load: Alt+L, Return") << QKeySequence("Alt+L, Return") << open << "Open MIDI File";
    }
    void pageActionsByKeys()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(int, kind);
        QFETCH(QString, asked);
        TempoWidget page;
        page.slotSet()->fill(0, {run(4, 4, 2, 12000)}, "Song");
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        if (kind == int(Dialogs::Kind::Question))
            mDialogs->answerQuestion(false);
        else
            mDialogs->answerFile(QString());
        press(&page, keys);
        // A mnemonic presses its button a moment later, as it shows it pressed.
        QTRY_COMPARE(mDialogs->prompts().size(), 1);
        const Dialogs::Prompt prompt = mDialogs->prompts().constFirst();
        QCOMPARE(int(prompt.kind), kind);
        QCOMPARE(kind == int(Dialogs::Kind::Question) ? prompt.text : prompt.caption, asked);
    }

    // The Menu key on a row, on its name or on its count-in, opens the row's
    // menu (not the count-in field's Cut and Copy); E exports.
    void rowMenuByKeys_data()
    {
        QTest::addColumn<QKeySequence>("focus");
        QTest::addColumn<QString>("focused");
        QTest::newRow("on the name: Alt+1") << QKeySequence("Alt+1") << "slotNameLabel";
        QTest::newRow("on the count-in: Alt+N") << QKeySequence("Alt+N") << "mCountInSpinner";
    }
    void rowMenuByKeys()
    {
        QFETCH(QKeySequence, focus);
        QFETCH(QString, focused);
        TempoWidget page;
        page.slotSet()->fill(0, {run(4, 4, 2, 12000)}, "Song");
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        press(&page, focus);
        QWidget* control = QApplication::focusWidget();
        QCOMPARE(control->objectName(), focused);
        // What the window system sends for the Menu key.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, control->rect().center(),
                                  control->mapToGlobal(control->rect().center()));
        QApplication::sendEvent(control, &menuKey);
        auto* menu = page.findChild<TempoSlotWidget*>("slot1")->findChild<QMenu*>("slotMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->findChild<QAction*>("showTempoMapAction"));
        mDialogs->answerFile(QString());
        QTest::keyClick(menu, Qt::Key_E);
        QTRY_COMPARE(mDialogs->prompts().size(), 1);
        QCOMPARE(mDialogs->prompts().constFirst().caption, QStringLiteral("Export as MIDI File"));
    }

    // Sync is the first stop of Tab, and Alt+S presses it.
    void syncByKeys()
    {
        TempoWidget page;
        page.slotSet()->fill(0, {run(4, 4, 2, 12000)}, "Song");
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* sync = page.findChild<QPushButton*>("mSyncButton");
        QVERIFY(sync->isEnabled());
        QSignalSpy pressed(sync, &QPushButton::clicked);
        for (int tabs = 0; tabs < 2 && QApplication::focusWidget() != sync; ++tabs)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &page, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sync);
        QTest::keyClick(sync, Qt::Key_Return);
        QCOMPARE(pressed.size(), 1);
        press(&page, QKeySequence("Alt+S"));
        QTRY_COMPARE(pressed.size(), 2);
    }

    // A row's slot: Alt and its number focus its name, Return shows its map,
    // Alt+E then Return empties it.
    void slotByKeys()
    {
        TempoWidget page;
        page.slotSet()->fill(2, {run(4, 4, 2, 12000)}, "Song");
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* row = page.findChild<TempoSlotWidget*>("slot3");
        auto* bar = row->findChild<QLabel*>("slotNameLabel");
        const QImage unfocused = bar->pixmap().toImage();
        press(&page, QKeySequence("Alt+3"));
        QCOMPARE(QApplication::focusWidget(), bar);
        // The focus shows: a frame in the palette's colour for it.
        const QImage focused = bar->pixmap().toImage();
        QVERIFY(focused != unfocused);
        QCOMPARE(focused.pixelColor(1, focused.height() / 2), page.palette().color(QPalette::Highlight));
        press(&page, QKeySequence("Return"));
        auto* view = row->findChild<TempoSlotView*>();
        QVERIFY(view && view->isVisible());
        view->close();
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // Alt+E cycles through the rows' Delete buttons.
        for (int i = 0; i < 3; ++i)
            press(&page, QKeySequence("Alt+E"));
        QCOMPARE(QApplication::focusWidget(), row->findChild<QWidget*>("mDeleteButton"));
        press(&page, QKeySequence("Return"));
        QVERIFY(row->tempoMap().isEmpty());
        // The count-in and the loop by their labels' mnemonics.
        press(&page, QKeySequence("Alt+N"));
        QCOMPARE(QApplication::focusWidget(), page.findChild<TempoSlotWidget*>("slot1")->findChild<QSpinBox*>());
    }

    // Quit and the keys' help work wherever the window has the focus.
    void windowKeys()
    {
        QuavrintSync window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        press(&window, QKeySequence(QKeySequence::HelpContents));
        QCOMPARE(mDialogs->texts(), QStringList{QuavrintSync::keysText()});
        press(&window, QKeySequence("Ctrl+Q"));
        QVERIFY(!window.isVisible());
    }

    // The firmware page: Alt+L chooses an image; Return, once one is held,
    // asks to send it again.
    void firmwareByKeys()
    {
        DeviceTalk talk;
        QTemporaryDir dir;
        FirmwareWidget page;
        QVERIFY(talk.connectDevice());
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        mDialogs->answerFile(
            FirmwareFiles::write(dir.path(), "image.bin", FirmwareFiles::image(FirmwareFiles::dataOf(100))));
        mDialogs->answerQuestion(true);
        press(&page, QKeySequence("Alt+L"));
        QTRY_COMPARE(mDialogs->prompts().size(), 2);
        QCOMPARE(mDialogs->prompts().constFirst().caption, QStringLiteral("Open Firmware File"));
        const auto done = DeviceMessages::answer(MSG_ACK, CMD_FIRMWARE_TRANSFER_COMPLETE);
        talk.deviceSends(done);
        QTRY_VERIFY(page.findChild<QPushButton*>("mUpdateButton")->isEnabled());
        mDialogs->clear();
        mDialogs->answerQuestion(false);
        // Return where no button takes it presses the default one.
        page.setFocus();
        press(&page, QKeySequence("Return"));
        QTRY_COMPARE(mDialogs->texts(), QStringList{"Are you sure you want to update the QVN firmware ?"});
    }

private:
    QString backup()
    {
        const QString path = mDir.filePath("maps.qvn");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(TempoFiles::image(TempoFiles::nineSlots({{0, TempoFiles::record(TempoFiles::fullItems(5), "Intro")},
                                                                {4, TempoFiles::record(TempoFiles::fullItems(9), "Ballad")}})));
        return path;
    }

    QTemporaryDir mDir;
    ScriptedDialogs* mDialogs = nullptr;
};

QTEST_MAIN(AccessTest)
#include "tst_access.moc"
