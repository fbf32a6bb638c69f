#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pthread.h>
#endif

// Holds off the cancellation of the current thread while it lives. libjack
// ends its threads with pthread_cancel; a thread cancelled inside our code
// (at a write to the log, say) would unwind through it, and a catch-all there
// would end the program. Code we run on libjack's threads holds one of these.
class NoThreadCancel
{
public:
#ifdef Q_OS_UNIX
    NoThreadCancel() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &mPrevious); }
    ~NoThreadCancel() { pthread_setcancelstate(mPrevious, nullptr); }

private:
    int mPrevious = PTHREAD_CANCEL_ENABLE;
#endif
};
