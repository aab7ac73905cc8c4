#pragma once

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// A re-entrant lock of the media modules: the thread that holds it may enter
// again, and must leave as often as it entered.
class CriticalSectionWrapper {
 public:
  // A new lock owned by the caller.
  static CriticalSectionWrapper* CreateCriticalSection();

  virtual ~CriticalSectionWrapper() {}

  virtual void Enter() = 0;
  virtual void Leave() = 0;
};

// Holds a lock for the lifetime of the scope.
class CriticalSectionScoped {
 public:
  explicit CriticalSectionScoped(CriticalSectionWrapper* critsec)
      : ptr_crit_sec_(critsec) {
    ptr_crit_sec_->Enter();
  }
  ~CriticalSectionScoped() { ptr_crit_sec_->Leave(); }

 private:
  CriticalSectionWrapper* const ptr_crit_sec_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CriticalSectionScoped);
};

}  // namespace webrtc
