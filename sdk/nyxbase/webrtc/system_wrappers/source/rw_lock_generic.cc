/*
 * Implements the lock as counters and a flag guarded by one critical section, which is held just
 * for the bookkeeping and not while a caller owns the lock. Threads that cannot enter count
 * themselves as waiting and sleep on the condition for their kind; the releasing thread uses those
 * counts to decide whom to wake.
 */
#include "webrtc/system_wrappers/source/rw_lock_generic.h"

namespace webrtc {

RWLockWrapper* RWLockWrapper::CreateRWLock() {
  return new RWLockGeneric();
}

RWLockGeneric::RWLockGeneric()
    : critical_section_(CriticalSectionWrapper::CreateCriticalSection()),
      read_condition_(ConditionVariableWrapper::CreateConditionVariable()),
      write_condition_(ConditionVariableWrapper::CreateConditionVariable()),
      readers_active_(0),
      writer_active_(false),
      readers_waiting_(0),
      writers_waiting_(0) {}

RWLockGeneric::~RWLockGeneric() {}

void RWLockGeneric::AcquireLockExclusive() {
  CriticalSectionScoped cs(critical_section_.get());
  if (writer_active_ || readers_active_ > 0) {
    ++writers_waiting_;
    // Checked again after each wake: another thread may have taken the lock before this one got
    // the critical section back.
    while (writer_active_ || readers_active_ > 0)
      write_condition_->SleepCS(*critical_section_);
    --writers_waiting_;
  }
  writer_active_ = true;
}

void RWLockGeneric::ReleaseLockExclusive() {
  CriticalSectionScoped cs(critical_section_.get());
  writer_active_ = false;
  // One writer can enter at a time, so one is woken; readers can all enter together.
  if (writers_waiting_ > 0)
    write_condition_->Wake();
  else if (readers_waiting_ > 0)
    read_condition_->WakeAll();
}

void RWLockGeneric::AcquireLockShared() {
  CriticalSectionScoped cs(critical_section_.get());
  // Waiting writers go first, so a stream of readers cannot starve them.
  if (writer_active_ || writers_waiting_ > 0) {
    ++readers_waiting_;
    while (writer_active_ || writers_waiting_ > 0)
      read_condition_->SleepCS(*critical_section_);
    --readers_waiting_;
  }
  ++readers_active_;
}

void RWLockGeneric::ReleaseLockShared() {
  CriticalSectionScoped cs(critical_section_.get());
  --readers_active_;
  if (readers_active_ == 0 && writers_waiting_ > 0)
    write_condition_->Wake();
}

void RWLockGeneric::WaitingForTesting(int* readers, int* writers) const {
  CriticalSectionScoped cs(critical_section_.get());
  *readers = readers_waiting_;
  *writers = writers_waiting_;
}

}  // namespace webrtc
