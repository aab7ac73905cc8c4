#include "nyx_os/crash_guard.h"

#include <string.h>
#include <unistd.h>

#include <atomic>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<ExceptionFilter> g_filter{nullptr};
std::atomic<bool> g_locked{false};
std::atomic<bool> g_installed{false};
std::atomic<int> g_entered{0};

void onCrash(int signal, siginfo_t* info, void* context) {
  // A second crash, in the filter or on another thread meanwhile, ends
  // the process without a second dump.
  if (g_entered.exchange(1) == 0) {
    ExceptionPointers pointers;
    pointers.signal = signal;
    pointers.info = info;
    pointers.context = static_cast<const ucontext_t*>(context);
    if (ExceptionFilter filter = g_filter.load())
      filter(&pointers);
  }
  // The handler was reset on entry: the signal, pending until we return
  // (or the fault, when the instruction runs again), ends the process as
  // it would have without us.
  ::raise(signal);
}

void installHandlers() {
  if (g_installed.exchange(true))
    return;
  // The stack lives as long as the process.
  static char* stack = new char[kAltStackSize];
  stack_t alt;
  memset(&alt, 0, sizeof(alt));
  alt.ss_sp = stack;
  alt.ss_size = kAltStackSize;
  sigaltstack(&alt, nullptr);
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_sigaction = &onCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals)
    sigaction(s, &action, nullptr);
}

}  // namespace

ExceptionFilter setUnhandledExceptionFilter(ExceptionFilter filter) {
  if (g_locked.load())
    return nullptr;
  installHandlers();
  return g_filter.exchange(filter);
}

void lockUnhandledExceptionFilter() {
  g_locked = true;
}

ExceptionFilter currentUnhandledExceptionFilter() {
  return g_filter.load();
}

}  // namespace platform
