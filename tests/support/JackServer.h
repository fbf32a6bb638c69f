#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A JACK server with the dummy driver for one test: `jackd -n NAME -r -d
// dummy -r 48000 -p 256`, under a name of its own so that suites run in
// parallel never meet. Synchronous (-S) unless the test asks for JACK's
// default, asynchronous mode or QVN_JACK_MODE=async is in the environment,
// as in the CTest twin SUITE_async of every JACK suite: on a busy machine an
// asynchronous server loses or repeats the MIDI of a client whose cycle came
// late, which only a synchronous server lets a suite count exactly.
// tst_jackstress runs both modes.
// While it runs, JACK_DEFAULT_SERVER names it and QVN_MIDI_API is "jack" in
// this process, and so in every program it starts (an emulator, the utility),
// even on a machine with an ALSA sequencer. Stopped by its PID.
//
//   JackServer jack;
//   QVERIFY2(jack.start(), qPrintable(jack.output()));
class JackServer
{
public:
    enum class Mode { Default, Asynchronous, Synchronous };

    // An empty name makes one from the program's name, its PID and a count.
    explicit JackServer(const QString& name = QString(), Mode mode = Mode::Default);
    ~JackServer();

    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts the server and waits until a client can connect to it.
    bool start(int timeoutMs = 60000);
    void stop();
    bool isRunning() const;

    QString name() const { return mName; }
    bool isSynchronous() const { return mSynchronous; }
    // What jackd printed so far, and why start() failed.
    QString output() const;

private:
    bool canConnect() const;
    bool launch(const QDeadlineTimer& deadline);

    QString mName;
    bool mSynchronous;
    QTemporaryDir mLogDir;
    QProcess mProcess;
    QString mOutput;
    QByteArray mPreviousServer;
    QByteArray mPreviousApi;
    bool mEnvironmentSet = false;
};
