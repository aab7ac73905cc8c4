#pragma once

// A process random generator that tests script: 32-bit draws come from a
// list (then from a fixed-seed sequence), other draws come from that sequence, and
// the whole generator can be made to fail. Installed for its lifetime.

#include <stdint.h>
#include <string.h>

#include <deque>
#include <vector>

#include "webrtc/base/helpers.h"

namespace cricket {
namespace testing {

class ScriptedRandomGenerator : public rtc::RandomGenerator {
 public:
  explicit ScriptedRandomGenerator(std::vector<uint32_t> ids = {})
      : ids_(ids.begin(), ids.end()) {
    previous_ = rtc::SetRandomGeneratorForTesting(this);
  }
  ~ScriptedRandomGenerator() override {
    rtc::SetRandomGeneratorForTesting(previous_);
  }

  void set_fail(bool fail) { fail_ = fail; }
  void Push(uint32_t id) { ids_.push_back(id); }

  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    if (fail_)
      return false;
    if (len == sizeof(uint32_t) && !ids_.empty()) {
      uint32_t id = ids_.front();
      ids_.pop_front();
      memcpy(buf, &id, sizeof(id));
      return true;
    }
    uint8_t* bytes = static_cast<uint8_t*>(buf);
    for (size_t i = 0; i < len; ++i) {
      state_ = state_ * 1664525u + 1013904223u;
      bytes[i] = static_cast<uint8_t>(state_ >> 24);
    }
    return true;
  }

 private:
  std::deque<uint32_t> ids_;
  uint32_t state_ = 12345;
  bool fail_ = false;
  rtc::RandomGenerator* previous_;
};

}  // namespace testing
}  // namespace cricket
