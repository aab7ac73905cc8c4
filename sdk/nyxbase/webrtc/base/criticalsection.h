#pragma once

#include <pthread.h>

#include "webrtc/base/constructormagic.h"

namespace rtc {

// A re-entrant lock: the owning thread may enter again.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();

  void Enter();
  bool TryEnter();
  void Leave();

 private:
  pthread_mutex_t mutex_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CriticalSection);
};

// Enters a section for the lifetime of the scope.
class CritScope {
 public:
  explicit CritScope(CriticalSection* cs) : cs_(cs) { cs_->Enter(); }
  ~CritScope() { cs_->Leave(); }

 private:
  CriticalSection* const cs_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CritScope);
};

// Process-wide busy-wait lock that serialises calls into libraries that are
// not thread-safe. Hold it only around short calls.
class GlobalLockScope {
 public:
  GlobalLockScope();
  ~GlobalLockScope();

 private:
  volatile int* const lock_;

  RTC_DISALLOW_COPY_AND_ASSIGN(GlobalLockScope);
};

}  // namespace rtc
