#include "webrtc/base/event.h"

#include <pthread.h>
#include <time.h>

#include <new>

#include "webrtc/base/checks.h"

namespace rtc {

// The event object of this system: a flag guarded by a mutex, and a
// condition variable on which waiters sleep until the flag is set.
// A manual-reset event stays set until Reset and releases every waiter; an
// automatic-reset event releases one waiter per Set, as the first waiter to
// run takes the flag back down. Setting an already set event changes
// nothing: Sets do not accumulate.
struct Event::Handle {
  pthread_mutex_t mutex;
  // Broadcast on Set. Timed waits are measured on the monotonic clock, so
  // that changes of the wall-clock time do not shorten or stretch them.
  pthread_cond_t cond;
  // False: the wait that sees the event signalled also resets it.
  bool manual_reset;
  bool signaled;
};

// The fatal check in the constructor stays on the line that the message of a
// failed event creation names (line 34): keep the lines above it as they are.

Event::Event(bool manual_reset, bool initially_signaled)
    : event_handle_(CreateHandle(manual_reset, initially_signaled)) {
  // Failing to create an event leaves the process unable to synchronise.
  RTC_CHECK(event_handle_);
}

Event::~Event() {
  pthread_cond_destroy(&event_handle_->cond);
  pthread_mutex_destroy(&event_handle_->mutex);
  delete event_handle_;
}

void Event::Set() {
  pthread_mutex_lock(&event_handle_->mutex);
  event_handle_->signaled = true;
  // Every waiter wakes; with automatic reset the first to run consumes the
  // event and the others wait again.
  pthread_cond_broadcast(&event_handle_->cond);
  pthread_mutex_unlock(&event_handle_->mutex);
}

void Event::Reset() {
  pthread_mutex_lock(&event_handle_->mutex);
  event_handle_->signaled = false;
  pthread_mutex_unlock(&event_handle_->mutex);
}

bool Event::Wait(int milliseconds) {
  // A negative time is an unsigned count of milliseconds for the system, so
  // every negative value waits without practical limit.
  const bool forever = milliseconds < 0;
  struct timespec deadline;
  if (!forever) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }

  Handle* h = event_handle_;
  int error = 0;
  pthread_mutex_lock(&h->mutex);
  while (!h->signaled && error == 0) {
    if (forever)
      error = pthread_cond_wait(&h->cond, &h->mutex);
    else
      error = pthread_cond_timedwait(&h->cond, &h->mutex, &deadline);
  }
  const bool signaled = h->signaled;
  if (signaled && !h->manual_reset)
    h->signaled = false;
  pthread_mutex_unlock(&h->mutex);
  return signaled;
}

// Returns null when the system refuses an event object.
Event::Handle* Event::CreateHandle(bool manual_reset, bool initially_signaled) {
  Event::Handle* h = new (std::nothrow) Event::Handle;
  if (!h)
    return nullptr;
  h->manual_reset = manual_reset;
  h->signaled = initially_signaled;
  if (pthread_mutex_init(&h->mutex, nullptr) != 0) {
    delete h;
    return nullptr;
  }
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Waits are measured on the monotonic clock, unaffected by changes of the
  // wall-clock time.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  const int error = pthread_cond_init(&h->cond, &attr);
  pthread_condattr_destroy(&attr);
  if (error != 0) {
    pthread_mutex_destroy(&h->mutex);
    delete h;
    return nullptr;
  }
  return h;
}

}  // namespace rtc
