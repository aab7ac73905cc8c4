/*
 * Puts threads to sleep on a pthread condition variable and wakes them. Both sleeps cast the
 * caller's lock to CriticalSectionPosix and hand its raw mutex to pthread, so the lock must be of
 * that class. The caller must hold it exactly once: the mutex is recursive, and a wait may give up
 * just one level.
 */
#include "webrtc/system_wrappers/source/condition_variable_posix.h"

#include <errno.h>
#include <time.h>

#include "webrtc/system_wrappers/source/critical_section_posix.h"

namespace webrtc {

ConditionVariableWrapper* ConditionVariableWrapper::CreateConditionVariable() {
  return new ConditionVariablePosix();
}

ConditionVariablePosix::ConditionVariablePosix() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Time-outs are measured on the monotonic clock, so that setting the
  // wall-clock time neither shortens nor stretches them.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&cond_, &attr);
  pthread_condattr_destroy(&attr);
}

ConditionVariablePosix::~ConditionVariablePosix() {
  pthread_cond_destroy(&cond_);
}

bool ConditionVariablePosix::SleepCS(CriticalSectionWrapper& crit_sect,
                                     uint32_t max_time_in_ms) {
  CriticalSectionPosix* cs = static_cast<CriticalSectionPosix*>(&crit_sect);
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += max_time_in_ms / 1000;
  deadline.tv_nsec += static_cast<long>(max_time_in_ms % 1000) * 1000000L;
  // Carries into the seconds, as tv_nsec must stay below one billion: 1500 ms after 10.7 s gives
  // 11 s plus 1200000000 ns, which becomes 12.2 s.
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  // Spurious wakes return true as well, so callers must test their condition again.
  return pthread_cond_timedwait(&cond_, &cs->mutex_, &deadline) != ETIMEDOUT;
}

void ConditionVariablePosix::SleepCS(CriticalSectionWrapper& crit_sect) {
  CriticalSectionPosix* cs = static_cast<CriticalSectionPosix*>(&crit_sect);
  pthread_cond_wait(&cond_, &cs->mutex_);
}

void ConditionVariablePosix::Wake() {
  pthread_cond_signal(&cond_);
}

void ConditionVariablePosix::WakeAll() {
  pthread_cond_broadcast(&cond_);
}

}  // namespace webrtc
