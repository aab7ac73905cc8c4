#pragma once

#include <stdint.h>

#include <atomic>

#include "webrtc/base/criticalsection.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {
namespace voe {

// The voice engine's error state: whether it is initialised and the code
// the last failing operation of the engine, its channels or its mixers
// recorded (webrtc/voice/include/voe_errors.h).
class Statistics {
 public:
  explicit Statistics(uint32_t instance_id);
  ~Statistics();

  int32_t SetInitialized();
  int32_t SetUnInitialized();
  // Read without the lock by every thread of the engine.
  bool Initialized() const;

  // Always 0. The level and the text that accompany a code at the failure
  // site are not kept.
  int32_t SetLastError(int32_t error) const;
  int32_t SetLastError(int32_t error, TraceLevel level) const;
  int32_t SetLastError(int32_t error, TraceLevel level, const char* msg) const;

  int32_t LastError() const;

  uint32_t instance_id() const { return instance_id_; }

 private:
  mutable rtc::CriticalSection lock_;
  const uint32_t instance_id_;
  mutable int32_t last_error_;
  std::atomic<bool> initialized_;
};

}  // namespace voe
}  // namespace webrtc
