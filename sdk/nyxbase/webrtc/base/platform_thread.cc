#include "webrtc/base/platform_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string.h>

namespace rtc {

namespace {
// The system's limit, without the terminating zero.
const size_t kMaxThreadNameLength = 15;
}  // namespace

PlatformThreadId CurrentThreadId() {
  return static_cast<PlatformThreadId>(syscall(SYS_gettid));
}

PlatformThreadRef CurrentThreadRef() {
  return pthread_self();
}

bool IsThreadRefEqual(const PlatformThreadRef& a, const PlatformThreadRef& b) {
  return pthread_equal(a, b) != 0;
}

void SetCurrentThreadName(const char* name) {
  if (!name)
    return;
  // The system refuses longer names outright rather than cutting them.
  char cut[kMaxThreadNameLength + 1];
  strncpy(cut, name, kMaxThreadNameLength);
  cut[kMaxThreadNameLength] = '\0';
  pthread_setname_np(pthread_self(), cut);
}

}  // namespace rtc
