/*
 * Declares the pthread-backed condition variable, whose sleeps need a critical section that the
 * caller already holds. Copying is disabled because a pthread_cond_t must be used at the address
 * where it was initialised.
 */
#pragma once

#include <pthread.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/condition_variable_wrapper.h"

namespace webrtc {

class ConditionVariablePosix : public ConditionVariableWrapper {
 public:
  ConditionVariablePosix();
  ~ConditionVariablePosix() override;

  bool SleepCS(CriticalSectionWrapper& crit_sect,
               uint32_t max_time_in_ms) override;
  void SleepCS(CriticalSectionWrapper& crit_sect) override;
  void Wake() override;
  void WakeAll() override;

 private:
  pthread_cond_t cond_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ConditionVariablePosix);
};

}  // namespace webrtc
