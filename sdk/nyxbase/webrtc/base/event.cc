#include "webrtc/base/event.h"

#include <errno.h>
#include <time.h>

namespace rtc {

Event::Event(bool manual_reset, bool initially_signaled)
    : is_manual_reset_(manual_reset), event_status_(initially_signaled) {
  pthread_mutex_init(&event_mutex_, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Waits are measured on the monotonic clock, unaffected by changes of the
  // wall-clock time.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&event_cond_, &attr);
  pthread_condattr_destroy(&attr);
}

Event::~Event() {
  pthread_mutex_destroy(&event_mutex_);
  pthread_cond_destroy(&event_cond_);
}

void Event::Set() {
  pthread_mutex_lock(&event_mutex_);
  event_status_ = true;
  pthread_cond_broadcast(&event_cond_);
  pthread_mutex_unlock(&event_mutex_);
}

void Event::Reset() {
  pthread_mutex_lock(&event_mutex_);
  event_status_ = false;
  pthread_mutex_unlock(&event_mutex_);
}

bool Event::Wait(int milliseconds) {
  int error = 0;
  struct timespec deadline;
  if (milliseconds != kForever) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }

  pthread_mutex_lock(&event_mutex_);
  while (!event_status_ && error == 0) {
    if (milliseconds == kForever)
      error = pthread_cond_wait(&event_cond_, &event_mutex_);
    else
      error = pthread_cond_timedwait(&event_cond_, &event_mutex_, &deadline);
  }
  const bool signaled = event_status_;
  if (signaled && !is_manual_reset_)
    event_status_ = false;
  pthread_mutex_unlock(&event_mutex_);
  return signaled;
}

}  // namespace rtc
