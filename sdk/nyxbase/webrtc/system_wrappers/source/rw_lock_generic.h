#pragma once

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/condition_variable_wrapper.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {

// A reader/writer lock built of a lock and two condition variables, with
// priority for writers: once a writer waits, new readers wait behind it.
class RWLockGeneric : public RWLockWrapper {
 public:
  RWLockGeneric();
  ~RWLockGeneric() override;

  void AcquireLockExclusive() override;
  void ReleaseLockExclusive() override;

  void AcquireLockShared() override;
  void ReleaseLockShared() override;

  // How many threads wait for the lock shared and exclusive, so that tests
  // can order their threads.
  void WaitingForTesting(int* readers, int* writers) const;

 private:
  std::unique_ptr<CriticalSectionWrapper> critical_section_;
  std::unique_ptr<ConditionVariableWrapper> read_condition_;
  std::unique_ptr<ConditionVariableWrapper> write_condition_;

  int readers_active_;
  bool writer_active_;
  int readers_waiting_;
  int writers_waiting_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RWLockGeneric);
};

}  // namespace webrtc
