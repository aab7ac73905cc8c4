#include "webrtc/system_wrappers/source/event_timer_posix.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include "webrtc/base/checks.h"

namespace webrtc {

namespace {

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads a counter descriptor; true when its count was above zero.
bool TakeCount(int fd) {
  uint64_t count = 0;
  ssize_t n;
  do {
    n = read(fd, &count, sizeof(count));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof(count)) && count > 0;
}

}  // namespace

EventTimerWrapper* EventTimerWrapper::Create() {
  return new EventTimerPosix();
}

EventTimerPosix::EventTimerPosix()
    : event_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      timer_fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      timer_running_(false),
      periodic_(false) {
  // Without them the event could not work at all.
  RTC_CHECK(event_fd_ >= 0);
  RTC_CHECK(timer_fd_ >= 0);
}

EventTimerPosix::~EventTimerPosix() {
  StopTimer();
  close(timer_fd_);
  close(event_fd_);
}

bool EventTimerPosix::Set() {
  uint64_t one = 1;
  ssize_t n;
  do {
    n = write(event_fd_, &one, sizeof(one));
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof(one));
}

bool EventTimerPosix::ConsumeEvent() {
  return TakeCount(event_fd_);
}

bool EventTimerPosix::ConsumeTimer() {
  return TakeCount(timer_fd_);
}

EventTypeWrapper EventTimerPosix::Wait(uint32_t max_time) {
  // A pulse releases only threads that wait when it comes: periods that
  // passed before this wait began do not count.
  if (periodic_.load())
    ConsumeTimer();

  const bool forever = max_time == kEventInfinite;
  const int64_t deadline = forever ? 0 : MonotonicMs() + max_time;
  for (;;) {
    int timeout = -1;
    if (!forever) {
      int64_t left = deadline - MonotonicMs();
      if (left < 0)
        left = 0;
      timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    pollfd fds[2] = {{event_fd_, POLLIN, 0}, {timer_fd_, POLLIN, 0}};
    int ready = poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return kEventError;
    }
    if (ready == 0) {
      if (!forever && MonotonicMs() >= deadline)
        return kEventTimeout;
      continue;
    }
    // Setting and a timer expiry are one state: a wait that sees both takes
    // both.
    bool signaled = false;
    if (fds[0].revents & POLLIN)
      signaled |= ConsumeEvent();
    if (fds[1].revents & POLLIN)
      signaled |= ConsumeTimer();
    if (signaled)
      return kEventSignaled;
    // Another waiter took it first.
  }
}

bool EventTimerPosix::StartTimer(bool periodic, uint32_t time) {
  rtc::CritScope lock(&timer_crit_);
  DisarmTimerLocked();
  // The system timer cannot run out after no time at all.
  if (time == 0)
    return false;
  itimerspec timer_value = {};
  timer_value.it_value.tv_sec = time / 1000;
  timer_value.it_value.tv_nsec = static_cast<long>(time % 1000) * 1000000L;
  if (periodic)
    timer_value.it_interval = timer_value.it_value;
  periodic_.store(periodic);
  if (timerfd_settime(timer_fd_, 0, &timer_value, nullptr) != 0) {
    periodic_.store(false);
    return false;
  }
  timer_running_ = true;
  return true;
}

bool EventTimerPosix::StopTimer() {
  rtc::CritScope lock(&timer_crit_);
  DisarmTimerLocked();
  return true;
}

void EventTimerPosix::DisarmTimerLocked() {
  if (!timer_running_)
    return;
  // Re-arming clears the expiry count; a one-shot timer that already ran
  // out has set the event, and that must outlive the timer.
  if (ConsumeTimer() && !periodic_.load())
    Set();
  itimerspec off = {};
  timerfd_settime(timer_fd_, 0, &off, nullptr);
  timer_running_ = false;
  periodic_.store(false);
}

}  // namespace webrtc
