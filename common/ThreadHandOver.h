#pragma once

// Marks what one thread hands to another through a queued Qt signal, for
// ThreadSanitizer: Qt's event queue orders the hand-over with locks of its
// own, built without the sanitizer and so invisible to it, and the receiver's
// reads of what the sender made would be reported against its writes. The
// sender releases the object's address before it emits; the receiver
// acquires it first thing, and takes the argument by reference (a copy made
// to call it would come before). Nothing at all in other builds.
#if defined(__SANITIZE_THREAD__)
#define QVN_THREAD_HANDOVER_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVN_THREAD_HANDOVER_MARKS 1
#endif
#endif

#ifdef QVN_THREAD_HANDOVER_MARKS
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ThreadHandOver {

#ifdef QVN_THREAD_HANDOVER_MARKS
inline void handOver(const void* object) { __tsan_release(const_cast<void*>(object)); }
inline void takeOver(const void* object) { __tsan_acquire(const_cast<void*>(object)); }
#else
inline void handOver(const void*) {}
inline void takeOver(const void*) {}
#endif

} // namespace ThreadHandOver
