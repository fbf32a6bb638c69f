#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// quavrint-emulator (from QVN_BIN_DIR) as a separate program on the MIDI
// system this process uses (with a JackServer running: that server). Each
// object has a fresh state directory unless given one, so a second emulator
// can take over the state of the first.
//
//   EmulatorProcess emulator;
//   QVERIFY2(emulator.start({"--boot"}), qPrintable(emulator.output()));
//   ... emulator.firmwareImage() ...
class EmulatorProcess
{
public:
    // An empty `stateDir` makes a temporary one, removed with this object.
    explicit EmulatorProcess(const QString& stateDir = QString());
    ~EmulatorProcess();

    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    static QString program();
    // Waits until ports named "QuavrintSYNC" are listed in both directions
    // (true) or in neither (false); false on time-out.
    static bool waitForDevicePorts(bool listed, int timeoutMs = 10000);

    // Starts the emulator with `options` and --state, and waits until its
    // ports are listed.
    bool start(const QStringList& options = QStringList(), int timeoutMs = 15000);
    // Ends it as SIGTERM does (the ports close) and waits.
    void stop();
    bool waitForExit(int timeoutMs);
    bool isRunning() const;
    int exitCode() const { return mProcess.exitCode(); }

    QString stateDir() const { return mStateDir; }
    // The files of the state directory (see quavrint-emulator --help);
    // empty when missing.
    QByteArray tempoMapImage() const;
    QByteArray firmwareImage() const;
    // Every message the utility sent it so far, in order.
    QList<QByteArray> receivedMessages() const;
    // What the emulator printed so far, and why start() failed.
    QString output() const;

private:
    QByteArray stateFile(const char* name) const;

    std::unique_ptr<QTemporaryDir> mTemporary;
    QString mStateDir;
    QTemporaryDir mLogDir;
    QProcess mProcess;
    QString mOutput;
};
