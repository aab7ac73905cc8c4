#pragma once

#include <pthread.h>
#include <sys/types.h>

namespace rtc {

// The kernel's id of a thread (what debuggers and /proc show).
typedef pid_t PlatformThreadId;
// A handle that compares equal only for the same live thread.
typedef pthread_t PlatformThreadRef;

PlatformThreadId CurrentThreadId();
PlatformThreadRef CurrentThreadRef();
bool IsThreadRefEqual(const PlatformThreadRef& a, const PlatformThreadRef& b);

// Names the calling thread for debuggers and tools. The system keeps at most
// 15 bytes of it; longer names are cut there, so objects that need the full
// name keep it themselves.
void SetCurrentThreadName(const char* name);

}  // namespace rtc
