#pragma once

#include <pthread.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class CriticalSectionPosix : public CriticalSectionWrapper {
 public:
  CriticalSectionPosix();
  ~CriticalSectionPosix() override;

  void Enter() override;
  void Leave() override;

 private:
  // The condition variable sleeps on the mutex itself.
  friend class ConditionVariablePosix;

  pthread_mutex_t mutex_;

  RTC_DISALLOW_COPY_AND_ASSIGN(CriticalSectionPosix);
};

}  // namespace webrtc
