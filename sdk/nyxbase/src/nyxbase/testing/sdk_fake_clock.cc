#include "src/nyxbase/testing/sdk_fake_clock.h"

#include "webrtc/base/testing/fake_clock.h"

namespace rtcbase {
namespace testing {

class SdkFakeClock::Imp : public rtc::ScopedFakeClock {
 public:
  explicit Imp(uint32_t start_ms) : rtc::ScopedFakeClock(start_ms) {}
};

SdkFakeClock::SdkFakeClock(uint32_t start_ms) : imp_(new Imp(start_ms)) {}

SdkFakeClock::~SdkFakeClock() {
  delete imp_;
}

uint32_t SdkFakeClock::TickMs() const {
  return imp_->TickMs();
}

void SdkFakeClock::SetTickMs(uint32_t ms) {
  imp_->SetTickMs(ms);
}

void SdkFakeClock::AdvanceMs(uint32_t ms) {
  imp_->AdvanceMs(ms);
}

}  // namespace testing
}  // namespace rtcbase
