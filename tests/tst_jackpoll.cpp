// The window's connection poll on JACK while the server comes and goes: a
// server started after the window, and one that goes away (with the device
// connected, or while the window waits for it) and is started again. Each
// time the device is found within two poll ticks of its ports appearing.
#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "device/DeviceFacts.h"
#include "midi/RtMidiComms.h"
#include "support/EmulatorProcess.h"
#include "support/JackServer.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

const int kTickMs = DeviceFacts::kPollIntervalMs;
const QString kNoMidiSystem = QStringLiteral(
    "No MIDI system is running: neither an ALSA sequencer nor a JACK server.\n"
    "Start a JACK server (jackd or QjackCtl) or load the ALSA sequencer (snd-seq).");

} // namespace

class JackPollTest : public QObject
{
    Q_OBJECT

    JackServer mJack;
    ScriptedDialogs* mDialogs = nullptr;
    QuavrintSync* mWindow = nullptr;

    QTabWidget* tabs() const { return mWindow->findChild<QTabWidget*>("tabWidget"); }
    QString info() const { return mWindow->findChild<QLabel*>("mInfoLabel")->text(); }

    void showWindow()
    {
        mWindow = new QuavrintSync;
        mWindow->show();
    }

    // A tick has made a service that found no server. The service before it
    // is gone, and with it the last client of a server that went away:
    // libjack takes no new client (the test's own, starting the server
    // again) before then.
    bool waitForNoBackEnd()
    {
        return QTest::qWaitFor(
            [] {
                auto* service = dynamic_cast<RtMidiComms*>(MIDIComms::instance());
                return service && service->api() == RtMidi::RTMIDI_DUMMY;
            },
            2 * kTickMs + 1000);
    }

    // Plugs the device in; true when its page shows within two ticks of its
    // ports being listed.
    bool foundWithinTwoTicks(EmulatorProcess& emulator)
    {
        LogCapture log;
        if (!emulator.start()) {
            qWarning("%s", qPrintable(emulator.output()));
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        if (!QTest::qWaitFor([this] { return tabs()->count() == 1; }, 2 * kTickMs + 1000)) {
            qWarning("no page after %lld ms; the emulator said:\n%s", clock.elapsed(), qPrintable(emulator.output()));
            return false;
        }
        // The device's last answer, the end of the download of its maps, has
        // reached the window: deleting the window before would lose the
        // answers still queued for it.
        if (!log.waitFor("<<LAST TEMPOMAP PAGE RECEIVED", 15000))
            return false;
        QCoreApplication::sendPostedEvents();
        return tabs()->widget(0)->objectName() == QLatin1String("mTempo");
    }

private slots:
    void initTestCase()
    {
        // The server's name and JACK alone, also while the server is down.
        qputenv("JACK_DEFAULT_SERVER", mJack.name().toUtf8());
        qputenv("QVN_MIDI_API", "jack");
    }
    void init() { mDialogs = new ScriptedDialogs; }
    void cleanup()
    {
        delete mWindow;
        mWindow = nullptr;
        delete mDialogs;
    }
    void cleanupTestCase() { mJack.stop(); }

    void serverStartedAfterTheWindow()
    {
        QVERIFY(!mJack.isRunning());
        showWindow();
        QCOMPARE(info(), kNoMidiSystem);
        QVERIFY(waitForNoBackEnd());

        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        EmulatorProcess emulator;
        QVERIFY(foundWithinTwoTicks(emulator));
    }

    void serverRestarted_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("while connected") << true;
        QTest::newRow("while waiting for the device") << false;
    }

    void serverRestarted()
    {
        QFETCH(bool, connected);
        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        auto emulator = std::make_unique<EmulatorProcess>();
        showWindow();
        QVERIFY(foundWithinTwoTicks(*emulator));
        if (!connected) {
            emulator.reset();
            QTRY_VERIFY_WITH_TIMEOUT(tabs()->count() == 0, kTickMs + 1000);
        }

        // libjack would go on listing the ports of the server that went
        // away, the device's too: the window must not take it for present.
        mJack.stop();
        QTRY_VERIFY_WITH_TIMEOUT(tabs()->count() == 0, kTickMs + 1000);
        QCOMPARE(info(), QStringLiteral("Quavrint Sync MIDI ports are not connected"));
        emulator.reset();
        QVERIFY(waitForNoBackEnd());
        QCOMPARE(info(), kNoMidiSystem);

        QVERIFY2(mJack.start(), qPrintable(mJack.output()));
        EmulatorProcess again;
        QVERIFY(foundWithinTwoTicks(again));
    }
};

int main(int argc, char* argv[])
{
    applicationClass app(argc, argv);
    JackPollTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jackpoll.moc"
