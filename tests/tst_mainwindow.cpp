// The main window's shell: size, title, form, style, resources, the progress
// dialog and the application's exception guard.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "tempo/TempoSlotSet.h"
#include "tempo/TempoSlotWidget.h"
#include "tempo/TempoWidget.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Throws from inside a slot, so the exception leaves through Qt's event delivery and not through
// the test function. Q_OBJECT lets invokeMethod find the slot by its name; as the class lives in a
// .cpp file, the moc include at the end is needed too.
class Thrower : public QObject
{
    Q_OBJECT
public slots:
    void fail() { throw std::runtime_error("port failure"); }
};

// Searches the window's whole object tree, so the dialog belongs to the window and the pointer
// must not be used after it is gone. Null when there is no such dialog.
QProgressDialog* progressOf(QuavrintSync& window)
{
    return window.findChild<QProgressDialog*>();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void windowShell()
    {
        QuavrintSync window;
        QCOMPARE(QuavrintSync::instance(), &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("QuavrintSYNC : 1.1.01"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.01"));
        QVERIFY(!window.isOldFirmware());
        QVERIFY(!window.windowIcon().isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At least the background's size, and resizable: larger at will,
        // smaller down to what its layout needs.
        const QSize opened = window.size();
        QVERIFY(opened.width() >= 550 && opened.height() >= 500);
        window.resize(opened + QSize(200, 150));
        QCOMPARE(window.size(), opened + QSize(200, 150));
        window.resize(100, 100);
        QCOMPARE(window.size(), window.minimumSizeHint());
        QVERIFY(window.minimumSizeHint().height() < 500);
        QVERIFY(!window.statusBar()->isVisible());
    }

    // The inner block destroys the window before the last check, which expects null and not a
    // pointer to the dead window.
    void registrationEndsWithTheWindow()
    {
        {
            QuavrintSync window;
            QVERIFY(QuavrintSync::instance());
        }
        QCOMPARE(QuavrintSync::instance(), nullptr);
    }

    // A rename still open when the window closes ends as the rows go, after
    // the window itself: nothing of it may reach the window then.
    void closesWithARenameOpen()
    {
        auto* window = new QuavrintSync;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* row = window->findChild<TempoSlotWidget*>(QStringLiteral("slot2"));
        window->findChild<TempoWidget*>()->slotSet()->fill(1, {0x42u | (4u << 8) | (12000u << 16)}, "Verse");
        row->startRename();
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QVERIFY(edit);
        edit->setText(QStringLiteral("Chorus"));
        delete window;
        QCOMPARE(QuavrintSync::instance(), nullptr);
    }

    void formObjects_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::newRow("central") << "centralWidget" << "QWidget";
        QTest::newRow("tabs") << "tabWidget" << "QTabWidget";
        QTest::newRow("tempo page") << "mTempo" << "TempoWidget";
        QTest::newRow("firmware page") << "mFirmware" << "FirmwareWidget";
        QTest::newRow("info") << "mInfoLabel" << "QLabel";
        QTest::newRow("maker logo") << "label" << "QLabel";
        QTest::newRow("menu bar") << "menuBar" << "QMenuBar";
        QTest::newRow("status bar") << "mStatusBar" << "QStatusBar";
    }
    void formObjects()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QuavrintSync window;
        QObject* object = window.findChild<QObject*>(name);
        QVERIFY2(object, qPrintable(name));
        // The meta-object gives the object's own class, not a base: a plain QWidget under the name
        // mTempo would fail here, though findChild accepts it.
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    }

    // The window is not shown here, so these are the values its constructor leaves, with the
    // label's text still "TextLabel".
    void formSettings()
    {
        QuavrintSync window;
        auto* tabs = window.findChild<QTabWidget*>("tabWidget");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Tempo Map"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Firmware Update"));
        QCOMPARE(tabs->currentIndex(), 1);
        auto* info = window.findChild<QLabel*>("mInfoLabel");
        QCOMPARE(info->text(), QStringLiteral("TextLabel"));
        QCOMPARE(info->minimumHeight(), 48);
        QCOMPARE(info->font().pointSize(), 10);
        QCOMPARE(info->frameShape(), QFrame::Panel);
        QCOMPARE(info->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        auto* logo = window.findChild<QLabel*>("label");
        // QPixmap::size() counts device pixels, so this holds at a scale factor of 1; a twin of
        // ratio 2 would give 290 x 56.
        QCOMPARE(logo->pixmap().size(), QSize(145, 28));
    }

    void styleSheetOnTheCentralWidgetOnly()
    {
        QuavrintSync window;
        const QString style = window.centralWidget()->styleSheet();
        QVERIFY(style.contains("QWidget#centralWidget"));
        // The light look's image: under a dark palette the sheet names backLogo-dark.png instead.
        QVERIFY(style.contains("url(:/images/Resources/backLogo.png)"));
        QVERIFY(style.contains("QLabel#mInfoLabel"));
        QVERIFY(style.contains("QTabBar::tab:!selected"));
        // A style sheet also applies to a widget's children, so one set on the window would reach
        // the menu bar.
        QVERIFY(window.styleSheet().isEmpty());
        QVERIFY(window.menuBar()->styleSheet().isEmpty());
    }

    void resourceImages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("icon") << ":/images/Resources/appIcon.png" << QSize(32, 32);
        QTest::newRow("background") << ":/images/Resources/backLogo.png" << QSize(550, 500);
        QTest::newRow("maker logo") << ":/images/Resources/harlundLogo.png" << QSize(145, 28);
        QTest::newRow("firmware logo") << ":/images/Resources/logo.png" << QSize(341, 149);
    }
    void resourceImages()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QuavrintSync window; // registers the resources
        // An image that fails to load is null and has size 0 x 0, so a missing resource fails here
        // as well.
        QCOMPARE(QImage(path).size(), size);
    }

    void progressNeverShowsByItself()
    {
        QuavrintSync window;
        window.show();
        QProgressDialog* progress = progressOf(window);
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QStringLiteral("Data Transfer"));
        // Qt's auto-show fires after 4 s unless the dialog was reset.
        QTest::qWait(4300);
        QVERIFY(!progress->isVisible());
    }

    void progressValues()
    {
        QuavrintSync window;
        window.show();
        QProgressDialog* progress = progressOf(window);
        auto* bar = progress->findChild<QProgressBar*>();
        QVERIFY(bar);

        QMetaObject::invokeMethod(&window, "showProgress", Q_ARG(QString, "Data transfer in progress"));
        QTRY_VERIFY(progress->isVisible());
        QCOMPARE(progress->labelText(), QStringLiteral("Data transfer in progress"));
        QCOMPARE(progress->windowTitle(), QStringLiteral("Quavrint Sync"));
        // The page is kept from the user while it shows; the window still
        // hears a close request, which a modal dialog would swallow.
        QWidget* page = window.findChild<QWidget*>("mTempo");
        QVERIFY(!page->isEnabled());

        // A second start while shown keeps the label.
        QMetaObject::invokeMethod(&window, "showProgress", Q_ARG(QString, "other"));
        QCOMPARE(progress->labelText(), QStringLiteral("Data transfer in progress"));

        QSignalSpy values(bar, &QProgressBar::valueChanged);
        QMetaObject::invokeMethod(&window, "setProgressValue", Q_ARG(int, 40));
        QCOMPARE(progress->value(), 40);
        QMetaObject::invokeMethod(&window, "setProgressValue", Q_ARG(int, 40));
        QCOMPARE(values.count(), 1); // the same value is not passed on
        QMetaObject::invokeMethod(&window, "setProgressValue", Q_ARG(int, 150));
        QVERIFY(values.count() >= 2);
        QCOMPARE(values.at(1).at(0).toInt(), 100);
        QVERIFY(!progress->isVisible());
        QVERIFY(page->isEnabled());
    }

    // Throws by two routes, a timer and a queued call, both delivered while qWait runs the event
    // loop. An exception that got past the application object would end the test program.
    void exceptionFromASlotDoesNotEndTheProgram()
    {
        Thrower thrower;
        QTimer::singleShot(0, &thrower, &Thrower::fail);
        QMetaObject::invokeMethod(&thrower, "fail", Qt::QueuedConnection);
        QTest::qWait(50);
        bool reached = false;
        // Shows that the loop still delivers events after both throws.
        QTimer::singleShot(0, [&] { reached = true; });
        QTRY_VERIFY(reached);
    }
};

// Written out instead of QTEST_MAIN because the tests need applicationClass, under which the
// throwing slots run. It is built before any widget and outlives the test object.
int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
