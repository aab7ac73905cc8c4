#include "talk/media/sctp/sctptimerdriver.h"

#include <pthread.h>

#include <chrono>
#include <utility>

#include "nyx_os/crash_guard.h"
#include "webrtc/base/timeutils.h"

namespace cricket {

SctpTimerDriver::SctpTimerDriver(uint32_t period_ms,
                                 std::function<void(uint32_t)> tick)
    : period_ms_(period_ms), tick_(std::move(tick)) {}

SctpTimerDriver::~SctpTimerDriver() {
  Stop();
}

void SctpTimerDriver::Start() {
  if (thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
    named_ = false;
  }
  thread_ = std::thread([this] {
    platform::prepareCrashStackForThisThread();
    Run();
  });
  // The thread carries its name once Start returns.
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return named_; });
}

void SctpTimerDriver::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void SctpTimerDriver::Run() {
  pthread_setname_np(pthread_self(), "SctpTimerDriver");
  uint32_t last = rtc::Time();
  std::unique_lock<std::mutex> lock(mutex_);
  named_ = true;
  wake_.notify_all();
  while (!wake_.wait_for(lock, std::chrono::milliseconds(period_ms_),
                         [this] { return stop_; })) {
    lock.unlock();
    const uint32_t now = rtc::Time();
    // The clock is 32-bit and wraps; the difference across the wrap holds.
    tick_(now - last);
    last = now;
    lock.lock();
  }
}

}  // namespace cricket
