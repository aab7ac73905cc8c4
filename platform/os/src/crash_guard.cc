#include "nyx_os/crash_guard.h"

#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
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

bool hasAltStack() {
  stack_t current;
  memset(&current, 0, sizeof(current));
  if (sigaltstack(nullptr, &current) != 0)
    return false;
  return (current.ss_flags & SS_DISABLE) == 0;
}

// A thread's alternate stack, with an inaccessible page below it, so that
// a handler running out of it faults instead of writing over whatever is
// mapped there.
class AltStack {
 public:
  bool Map() {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* memory = mmap(nullptr, page + kAltStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
      return false;
    mprotect(memory, page, PROT_NONE);
    stack_t alt;
    memset(&alt, 0, sizeof(alt));
    alt.ss_sp = static_cast<char*>(memory) + page;
    alt.ss_size = kAltStackSize;
    if (sigaltstack(&alt, nullptr) != 0) {
      munmap(memory, page + kAltStackSize);
      return false;
    }
    memory_ = memory;
    size_ = page + kAltStackSize;
    return true;
  }

  // At the thread's end: the system lets go of the stack before it goes.
  ~AltStack() {
    if (!memory_)
      return;
    stack_t off;
    memset(&off, 0, sizeof(off));
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, size_);
  }

 private:
  void* memory_ = nullptr;
  size_t size_ = 0;
};

// The main thread's stack lives as long as the process: thread-local ones
// go at exit, before the static destructors run.
void prepareLastingStack() {
  if (hasAltStack())
    return;
  AltStack* stack = new AltStack;  // never deleted once mapped
  if (!stack->Map())
    delete stack;
}

void installHandlers() {
  if (g_installed.exchange(true))
    return;
  prepareLastingStack();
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

void prepareCrashStackForThisThread() {
  if (hasAltStack())
    return;
  if (::syscall(SYS_gettid) == ::getpid()) {
    prepareLastingStack();
    return;
  }
  thread_local AltStack stack;
  stack.Map();
}

}  // namespace platform
