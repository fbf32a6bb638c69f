#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// Collects the debug log while it exists, from every thread. Set
// QVN_TEST_ECHO_LOG=1 to see the lines on stderr as well.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    bool contains(const QString& line) const;
    int count(const QString& line) const;
    // Lines that start with `prefix`.
    QStringList startingWith(const QString& prefix) const;
    void clear();
    // Runs the event loop until `line` has been logged or `timeoutMs` passed.
    bool waitFor(const QString& line, int timeoutMs = 5000) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable std::mutex mLock;
    QStringList mLines;
    QtMessageHandler mPrevious;
    bool mEcho;
};
