#include "src/nyxbase/testing/sdk_fake_clock.h"

#include <mutex>
#include <vector>

#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/timeutils.h"

namespace rtcbase {
namespace testing {

// The SDK's threads outlive a test and read the clock at any moment: one
// may have taken the clock's pointer just before it is put back. So a
// clock is put back, never freed, and such a late reader still reads a
// valid, if frozen, clock.
class SdkFakeClock::Imp {
 public:
  explicit Imp(uint32_t start_ms)
      : clock_(new rtc::FakeClock(start_ms)),
        previous_(rtc::SetClockForTesting(clock_)) {}
  ~Imp() {
    rtc::SetClockForTesting(previous_);
    static std::mutex retiredLock;
    static std::vector<rtc::FakeClock*>* retired =
        new std::vector<rtc::FakeClock*>();
    std::lock_guard<std::mutex> lock(retiredLock);
    retired->push_back(clock_);
  }
  rtc::FakeClock* clock() const { return clock_; }

 private:
  rtc::FakeClock* clock_;
  rtc::ClockInterface* previous_;
};

SdkFakeClock::SdkFakeClock(uint32_t start_ms) : imp_(new Imp(start_ms)) {}

SdkFakeClock::~SdkFakeClock() {
  delete imp_;
}

uint32_t SdkFakeClock::TickMs() const {
  return imp_->clock()->TickMs();
}

void SdkFakeClock::SetTickMs(uint32_t ms) {
  imp_->clock()->SetTickMs(ms);
}

void SdkFakeClock::AdvanceMs(uint32_t ms) {
  imp_->clock()->AdvanceMs(ms);
}

}  // namespace testing
}  // namespace rtcbase
