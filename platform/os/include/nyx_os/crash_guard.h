#pragma once

// The process's last word on a crash. The first filter set installs a
// handler of SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP that runs
// on a 64 KiB alternate stack, hands the filter what is known of the crash
// and then ends the process with the signal. The alternate stack belongs to
// one thread: the installing thread gets one for good, and every thread
// that starts later prepares its own (prepareCrashStackForThisThread), or
// an overflow of its stack ends the process without a dump.
// The filter runs inside a signal handler: it may call only
// async-signal-safe functions and must prepare everything else before.

#include <signal.h>
#include <ucontext.h>

#include "nyx_os_export.h"

namespace platform {

// What a filter learns of a crash; the pointers stay null where the
// system gave nothing.
struct ExceptionPointers {
  int signal = 0;
  const siginfo_t* info = nullptr;
  const ucontext_t* context = nullptr;
};

// A filter's answers: the process ends after either.
constexpr long kExceptionContinueSearch = 0;
constexpr long kExceptionExecuteHandler = 1;

using ExceptionFilter = long (*)(ExceptionPointers* pointers);

// Makes |filter| the one crashes reach and returns the previous one (null
// at first). Once locked, a call changes nothing and returns null.
NYX_OS_API ExceptionFilter setUnhandledExceptionFilter(ExceptionFilter filter);
// Turns every later setUnhandledExceptionFilter into a no-op, so that no
// library replaces the filter in force.
NYX_OS_API void lockUnhandledExceptionFilter();
// The filter in force.
NYX_OS_API ExceptionFilter currentUnhandledExceptionFilter();

// Gives the calling thread a 64 KiB alternate signal stack, so that the
// filter runs even when the thread crashed for want of stack; the stack is
// freed when the thread ends. Call it first thing in a thread's body,
// whether a filter is set yet or not. Nothing happens on a thread that has
// an alternate stack already (the installing thread, a second call, one a
// sanitizer runtime gave it).
NYX_OS_API void prepareCrashStackForThisThread();

}  // namespace platform
