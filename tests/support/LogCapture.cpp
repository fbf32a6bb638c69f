/*
 * Takes the place of Qt's message handler and keeps the debug messages in a list that tests query
 * or wait on. sInstallLock guards which capture is current, mLock the lines of that capture; the
 * handler takes them in this order, the queries take mLock alone.
 */
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<LogCapture*> sCapture{nullptr};
std::mutex sInstallLock;
} // namespace

LogCapture::LogCapture()
    : mEcho(qEnvironmentVariableIntValue("QVN_TEST_ECHO_LOG") != 0)
{
    // A message from another thread waits in handler() until mPrevious is set.
    std::lock_guard<std::mutex> guard(sInstallLock);
    sCapture = this;
    mPrevious = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> guard(sInstallLock);
    qInstallMessageHandler(mPrevious);
    sCapture = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Held for the whole call: the destructor has to wait, so the capture cannot go away while a
    // message is being stored.
    std::lock_guard<std::mutex> installGuard(sInstallLock);
    LogCapture* capture = sCapture.load();
    if (!capture)
        return;
    if (type == QtDebugMsg) {
        std::lock_guard<std::mutex> guard(capture->mLock);
        capture->mLines << message;
    }
    if (capture->mEcho || type != QtDebugMsg) {
        if (capture->mPrevious)
            capture->mPrevious(type, context, message);
        else
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

QStringList LogCapture::lines() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLines;
}

bool LogCapture::contains(const QString& line) const
{
    // Takes no lock itself: count() does, and std::mutex must not be locked twice by one thread.
    return count(line) > 0;
}

int LogCapture::count(const QString& line) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return int(mLines.count(line));
}

QStringList LogCapture::startingWith(const QString& prefix) const
{
    std::lock_guard<std::mutex> guard(mLock);
    QStringList found;
    for (const QString& line : mLines)
        if (line.startsWith(prefix))
            found << line;
    return found;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(mLock);
    mLines.clear();
}

bool LogCapture::waitFor(const QString& line, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!contains(line)) {
        if (deadline.hasExpired())
            return false;
        // A line that depends on events queued for this thread would never come without this.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
