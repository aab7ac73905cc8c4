#pragma once

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// A reader/writer lock: many readers or one writer. A writer that waits goes
// before readers that arrive after it. Not re-entrant; a release must match
// the mode taken.
class RWLockWrapper {
 public:
  // A new lock owned by the caller.
  static RWLockWrapper* CreateRWLock();

  virtual ~RWLockWrapper() {}

  virtual void AcquireLockExclusive() = 0;
  virtual void ReleaseLockExclusive() = 0;

  virtual void AcquireLockShared() = 0;
  virtual void ReleaseLockShared() = 0;
};

// Hold a lock shared / exclusive for the lifetime of the scope.
class ReadLockScoped {
 public:
  explicit ReadLockScoped(RWLockWrapper& rw_lock) : rw_lock_(rw_lock) {
    rw_lock_.AcquireLockShared();
  }
  ~ReadLockScoped() { rw_lock_.ReleaseLockShared(); }

 private:
  RWLockWrapper& rw_lock_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ReadLockScoped);
};

class WriteLockScoped {
 public:
  explicit WriteLockScoped(RWLockWrapper& rw_lock) : rw_lock_(rw_lock) {
    rw_lock_.AcquireLockExclusive();
  }
  ~WriteLockScoped() { rw_lock_.ReleaseLockExclusive(); }

 private:
  RWLockWrapper& rw_lock_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WriteLockScoped);
};

}  // namespace webrtc
