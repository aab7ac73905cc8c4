#include "talk/media/sctp/sctptimerdriver.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace cricket {
namespace {

// Records each tick's elapsed time; every tick moves the fake clock on by
// 7 ms, so the elapsed times show what the driver measured.
class TickLog {
 public:
  explicit TickLog(rtc::FakeClock* clock) : clock_(clock) {}

  void OnTick(uint32_t elapsed_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    elapsed_.push_back(elapsed_ms);
    clock_->AdvanceMs(7);
    changed_.notify_all();
  }
  void WaitForTicks(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return elapsed_.size() >= count; });
  }
  std::vector<uint32_t> Take(size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> first(elapsed_.begin(), elapsed_.begin() + count);
    elapsed_.clear();
    return first;
  }

 private:
  rtc::FakeClock* const clock_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> elapsed_;
};

// A driver asked to stop in the middle of a long period ends at once; one
// that waited its period out would hold this test for an hour.
TEST(SctpTimerDriverTest, StopEndsTheWaitOfAPeriod) {
  int ticks = 0;
  SctpTimerDriver driver(60 * 60 * 1000, [&ticks](uint32_t) { ++ticks; });
  driver.Start();
  driver.Stop();
  EXPECT_EQ(0, ticks);
  // A stopped driver and its destructor stop again harmlessly.
  driver.Stop();
}

// The ticks pass the clock's elapsed time, not the nominal period, and a
// driver runs again after a stop (the SCTP stack starts and finishes with
// the engines, many times in a process).
TEST(SctpTimerDriverTest, TicksCarryTheClocksElapsedTimeAcrossRestarts) {
  rtc::ScopedFakeClock clock(0xFFFFFFF0u);  // the ticks cross the wrap
  TickLog log(&clock);
  SctpTimerDriver driver(1, [&log](uint32_t ms) { log.OnTick(ms); });
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    driver.Start();
    log.WaitForTicks(4);
    driver.Stop();
    EXPECT_EQ((std::vector<uint32_t>{0, 7, 7, 7}), log.Take(4));
  }
}

}  // namespace
}  // namespace cricket
