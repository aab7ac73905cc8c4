#pragma once

#include <stdint.h>

namespace webrtc {

class CriticalSectionWrapper;

// A condition variable over a lock of CriticalSectionWrapper::
// CreateCriticalSection. Wake-ups may be spurious: waiters test their
// condition again after every SleepCS.
class ConditionVariableWrapper {
 public:
  // A new condition variable owned by the caller.
  static ConditionVariableWrapper* CreateConditionVariable();

  virtual ~ConditionVariableWrapper() {}

  // Leaves |crit_sect| (entered once by the caller), sleeps until woken or
  // until |max_time_in_ms| has passed, and enters it again. False only on
  // time-out.
  virtual bool SleepCS(CriticalSectionWrapper& crit_sect,
                       uint32_t max_time_in_ms) = 0;
  // As above, without a time limit.
  virtual void SleepCS(CriticalSectionWrapper& crit_sect) = 0;

  // Wakes one sleeper; all sleepers.
  virtual void Wake() = 0;
  virtual void WakeAll() = 0;
};

}  // namespace webrtc
