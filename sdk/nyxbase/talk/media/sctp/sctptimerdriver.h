#pragma once

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace cricket {

// Moves the SCTP stack's timers from a thread of our own. The stack's own
// timer thread sleeps its whole tick before it looks at the stop flag, and
// its raw-socket receive threads (started when the process may open raw
// sockets) notice a stop only at their 100 ms receive timeout; this one
// waits on a condition that Stop wakes at once. Its thread is named
// "SctpTimerDriver".
class SctpTimerDriver {
 public:
  // |tick| gets the milliseconds of rtc::Time() passed since its last call
  // (since Start for the first one), every |period_ms| or later.
  SctpTimerDriver(uint32_t period_ms, std::function<void(uint32_t)> tick);
  ~SctpTimerDriver();

  SctpTimerDriver(const SctpTimerDriver&) = delete;
  SctpTimerDriver& operator=(const SctpTimerDriver&) = delete;

  void Start();
  // Returns once the thread has ended; no tick runs after it.
  void Stop();

 private:
  void Run();

  const uint32_t period_ms_;
  const std::function<void(uint32_t)> tick_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool named_ = false;
  std::thread thread_;
};

}  // namespace cricket
