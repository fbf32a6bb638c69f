/*
 * Takes the time from the line a helper process prints, waiting until a newline, the helper's end
 * or the deadline, and kills a helper that lingers.
 */
#include "support/JackListing.h"

#include "support/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

int JackListing::answerMs(const QString& server, int timeoutMs)
{
    QProcess helper;
    helper.setStandardErrorFile(QProcess::nullDevice());
    ChildProcess::endWithParent(helper);
    helper.start(QDir(qEnvironmentVariable("QVN_BIN_DIR")).filePath(QStringLiteral("tests/qvn-test-jack-listing")),
                 {server});
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        if (helper.waitForReadyRead(int(deadline.remainingTime())))
            out += helper.readAllStandardOutput();
        else if (helper.state() == QProcess::NotRunning)
            break;
    }
    // Picks up what came between the last read and the helper's end.
    out += helper.readAllStandardOutput();
    // The helper's close, after its answer, is not the server's: a short wait.
    if (!helper.waitForFinished(2000)) {
        helper.kill();
        helper.waitForFinished();
    }
    bool ok = false;
    // Without its newline a number may be cut short, 12 instead of 125, so it does not count.
    const int ms = out.contains('\n') ? out.trimmed().toInt(&ok) : -1;
    return ok ? ms : -1;
}
