#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace muralis::ThreadSanitizer {

// Marks a hand-over between threads through a channel that ThreadSanitizer cannot
// see, such as Qt's event queue (Qt is not built with the sanitizer): what a thread
// wrote before handOver(token) is visible to the thread that calls takeOver(token)
// after receiving it. Does nothing in other builds.
inline void handOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void takeOver(const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

} // namespace muralis::ThreadSanitizer
