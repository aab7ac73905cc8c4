#pragma once

// Steps an audio mixer's thread one wait at a time on a fake clock: the
// thread blocks in each of its waits until the test lets it go, and the
// clock moves by the wait's length (and any lateness the test asks for)
// as it leaves. Between steps the mixer thread stands still, so a test
// writes frames and reads results with no race against a cycle.
//
//   rtc::ScopedFakeClock clock;
//   SteppedMixerPacer pacer(&clock);
//   auto mixer = AudioMixer::CreateForTesting(&pacer);
//   pacer.WaitForSleep();  // the first cycle has run
//   ... OutStream, Write ...
//   pacer.Step();          // one more cycle (or one more 50 ms wait)
//   pacer.FreeRun();       // before uninit: no more blocking

#include <stddef.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace testing {

class SteppedMixerPacer : public AudioMixer::Pacer {
 public:
  explicit SteppedMixerPacer(rtc::FakeClock* clock) : clock_(clock) {}

  void SleepMs(int ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t index = sleeps_.size();
    sleeps_.push_back(ms);
    changed_.notify_all();
    changed_.wait(lock, [&] { return free_ || released_ > index; });
    const int late = index < late_.size() ? late_[index] : 0;
    clock_->AdvanceMs(static_cast<uint32_t>(ms + late));
  }

  // Until the thread stands in a wait it has not been let out of.
  void WaitForSleep() {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool in = changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return sleeps_.size() > released_;
    });
    ASSERT_TRUE(in) << "the mixer thread did not reach its wait";
  }

  // Lets the thread out of its wait |count| times, the clock |lateMs|
  // further each time than the wait asked, and waits until it stands in
  // the next one.
  void Step(int count = 1, int lateMs = 0) {
    for (int i = 0; i < count; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        late_.resize(sleeps_.size(), 0);
        late_.back() = lateMs;
        ++released_;
        changed_.notify_all();
      }
      WaitForSleep();
    }
  }

  // No more blocking: for the end of a test, before the mixer stops.
  void FreeRun() {
    std::lock_guard<std::mutex> lock(mutex_);
    free_ = true;
    changed_.notify_all();
  }

  // The lengths of the waits so far, oldest first.
  std::vector<int> sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }

 private:
  rtc::FakeClock* const clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> sleeps_;
  std::vector<int> late_;
  size_t released_ = 0;
  bool free_ = false;
};

}  // namespace testing
}  // namespace rtcimp
