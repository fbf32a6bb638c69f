/*
 * Turns a transfer's start and percentage signals into redraws of one terminal line. A value
 * counts only between start and the first 100, which closes the line.
 */
#include "ProgressBar.h"

#include "Console.h"

namespace {
constexpr int kWidth = 30;
}

ProgressBar::ProgressBar(QObject* parent)
    : QObject(parent)
    , mEnabled(Console::stderrIsTerminal())
{
}

void ProgressBar::start(QString text)
{
    mText = text;
    mValue = 0;
    mRunning = true;
    draw();
}

void ProgressBar::setValue(int value)
{
    // Also drops values that come after 100, which would otherwise draw over the line that was
    // ended.
    if (!mRunning)
        return;
    // Re-sent pages count again, so the sum can pass 100 before the end.
    mValue = qBound(0, value, 100);
    draw();
    if (mValue == 100) {
        mRunning = false;
        if (mEnabled)
            Console::endProgress();
    }
}

void ProgressBar::draw()
{
    if (!mEnabled)
        return;
    // Rounded down, so 50 fills 15 of the 30 places and 99 fills 29: the bar looks full only at
    // 100.
    const int filled = mValue * kWidth / 100;
    Console::errProgress(QStringLiteral("%1 [%2%3] %4 %")
                             .arg(mText, QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('-')))
                             .arg(mValue, 3));
}
