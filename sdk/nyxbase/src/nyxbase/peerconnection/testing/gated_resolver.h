#pragma once

// The system's name lookup replaced by one that holds every lookup until
// the test opens its gate, counting how many run at once and how often each
// name was asked for. Every name resolves to 127.0.0.9. One at a time per
// process.

#include "webrtc/base/testing/fake_system_resolver.h"

namespace rtcimp {
namespace testing {

class GatedResolver : public rtc::testing::FakeSystemResolver {
 public:
  GatedResolver() {
    SetOthers({"127.0.0.9"});
    Hold();
  }
};

}  // namespace testing
}  // namespace rtcimp
