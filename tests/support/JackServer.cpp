#include "support/JackServer.h"

#include "midi/backends/jack/JackClientRegistry.h"
#include "support/ChildProcess.h"
#include "support/JackListing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<int> sCount{0};

void restore(const char* variable, const QByteArray& previous)
{
    if (previous.isNull())
        qunsetenv(variable);
    else
        qputenv(variable, previous);
}

} // namespace

JackServer::JackServer(const QString& name, Mode mode)
    : mName(name)
    , mSynchronous(mode == Mode::Synchronous
                   || (mode == Mode::Default && qgetenv("QVN_JACK_MODE").trimmed() != "async"))
{
    if (mName.isEmpty()) {
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
        mName = QStringLiteral("qvn-%1-%2-%3").arg(program).arg(QCoreApplication::applicationPid()).arg(++sCount);
    }
}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::canConnect() const
{
    return JackListing::answerMs(mName, 5000) >= 0;
}

bool JackServer::start(int timeoutMs)
{
    if (isRunning())
        return true;
    mOutput.clear();
    // Into a file rather than a pipe that nobody may read while a test waits.
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.setStandardOutputFile(mLogDir.filePath(QStringLiteral("jackd.log")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The dummy driver needs no sound card; nothing to reserve over D-Bus.
    environment.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    mProcess.setProcessEnvironment(environment);
    ChildProcess::endWithParent(mProcess);

    // A client of this process whose server went away is closed first:
    // libjack takes none of a new server before.
    QDeadlineTimer deadline(timeoutMs);
    while (JackClientRegistry::holdsAGoneServer() && !deadline.hasExpired())
        QThread::msleep(50);

    // A machine runs at most a few JACK servers at once (jackd: "Too many
    // servers already active"); when all are taken, wait for one to end.
    while (!launch(deadline)) {
        if (deadline.hasExpired()) {
            mOutput = QStringLiteral("jackd -n %1 is not reachable").arg(mName);
            return false;
        }
        QThread::msleep(250);
    }

    if (!mEnvironmentSet) {
        mPreviousServer = qgetenv("JACK_DEFAULT_SERVER");
        mPreviousApi = qgetenv("QVN_MIDI_API");
        mEnvironmentSet = true;
    }
    qputenv("JACK_DEFAULT_SERVER", mName.toUtf8());
    qputenv("QVN_MIDI_API", "jack");
    return true;
}

bool JackServer::launch(const QDeadlineTimer& deadline)
{
    QStringList arguments{QStringLiteral("-n"), mName, QStringLiteral("-r")};
    if (mSynchronous)
        arguments << QStringLiteral("-S");
    arguments << QStringLiteral("-d") << QStringLiteral("dummy") << QStringLiteral("-r") << QStringLiteral("48000")
              << QStringLiteral("-p") << QStringLiteral("256");
    mProcess.start(QStringLiteral("jackd"), arguments);
    if (!mProcess.waitForStarted(5000))
        return false;
    while (!canConnect()) {
        if (mProcess.waitForFinished(20) || mProcess.state() != QProcess::Running || deadline.hasExpired()) {
            ChildProcess::stop(mProcess);
            return false;
        }
    }
    return true;
}

void JackServer::stop()
{
    ChildProcess::stop(mProcess);
    if (mEnvironmentSet) {
        restore("JACK_DEFAULT_SERVER", mPreviousServer);
        restore("QVN_MIDI_API", mPreviousApi);
        mEnvironmentSet = false;
    }
}

bool JackServer::isRunning() const
{
    return mProcess.state() == QProcess::Running;
}

QString JackServer::output() const
{
    QFile log(mLogDir.filePath(QStringLiteral("jackd.log")));
    QString text = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    return mOutput.isEmpty() ? text : text + QLatin1Char('\n') + mOutput;
}
