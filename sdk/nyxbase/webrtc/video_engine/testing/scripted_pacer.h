#pragma once

// For tests of the encoder pipeline's gating: a pacer whose expected queue
// time is set by the test.

#include <stdint.h>

#include <atomic>

#include "webrtc/modules/pacing/paced_sender.h"

namespace webrtc {
namespace test {

class ScriptedPacer : public PacedSender {
 public:
  explicit ScriptedPacer(Clock* clock)
      : PacedSender(clock, nullptr, 1000, 2000, 0) {}

  int64_t ExpectedQueueTimeMs() const override { return expected_queue_ms_; }
  void set_expected_queue_ms(int64_t ms) { expected_queue_ms_ = ms; }

 private:
  std::atomic<int64_t> expected_queue_ms_{0};
};

}  // namespace test
}  // namespace webrtc
