#include "support/JackListing.h"

#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

namespace {

QString helperProgram()
{
    return QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath(QStringLiteral("tests/qvn-test-jack-listing"));
}

} // namespace

int JackListing::answerMs(const QString& server, int timeoutMs)
{
    QProcess helper;
    helper.setStandardErrorFile(QProcess::nullDevice());
    ChildProcess::endWithParent(helper);
    helper.start(helperProgram(), {server});
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (helper.waitForReadyRead(int(deadline.remainingTime())))
            out += helper.readAllStandardOutput();
        else if (helper.state() == QProcess::NotRunning)
            break;
    }
    out += helper.readAllStandardOutput();
    // The helper's close, after its answer, is not the server's: a short wait.
    if (!helper.waitForFinished(2000)) {
        helper.kill();
        helper.waitForFinished();
    }
    bool ok = false;
    const int ms = out.contains('\n') ? out.trimmed().toInt(&ok) : -1;
    return ok ? ms : -1;
}

JackListing::ClientWatch::~ClientWatch()
{
    stop();
}

bool JackListing::ClientWatch::start(const QString& server)
{
    mHelper.setStandardErrorFile(QProcess::nullDevice());
    ChildProcess::endWithParent(mHelper);
    mHelper.start(helperProgram(), {QStringLiteral("--watch"), server});
    const QDeadlineTimer deadline(10000);
    while (!mHelper.canReadLine() && !deadline.hasExpired())
        if (!mHelper.waitForReadyRead(int(deadline.remainingTime())) && mHelper.state() == QProcess::NotRunning)
            return false;
    return mHelper.readLine().trimmed() == "ready";
}

QStringList JackListing::ClientWatch::stop()
{
    if (mHelper.state() == QProcess::NotRunning)
        return QStringList();
    // Notifications still on their way from the server: until it is quiet,
    // or for a while where other programs' clients come and go all along.
    const QDeadlineTimer longest(3000);
    while (mHelper.waitForReadyRead(300) && !longest.hasExpired()) {
    }
    mHelper.closeWriteChannel();
    if (!mHelper.waitForFinished(2000)) {
        mHelper.kill();
        mHelper.waitForFinished();
    }
    QStringList came;
    for (const QByteArray& line : mHelper.readAllStandardOutput().split('\n'))
        if (line.startsWith('+'))
            came << QString::fromUtf8(line.mid(1));
    return came;
}
