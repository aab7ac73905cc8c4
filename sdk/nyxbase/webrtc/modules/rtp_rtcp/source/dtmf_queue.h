#pragma once

#include <stdint.h>

#include <atomic>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// Telephone events waiting to be sent, first in first out, at most 20.
class DtmfQueue {
 public:
  static constexpr int kMaxQueuedEvents = 20;

  DtmfQueue();
  virtual ~DtmfQueue();

  // -1 when 20 events are already waiting.
  int32_t AddDtmf(uint8_t key, uint16_t length_ms, uint8_t level);
  // The oldest event, removed; -1 when none waits.
  int8_t NextDtmf(uint8_t* key, uint16_t* length_ms, uint8_t* level);
  // Takes no lock: asked for every packet sent.
  bool PendingDtmf();
  void ResetDtmf();

 private:
  rtc::CriticalSection crit_;
  uint8_t next_empty_index_;
  // |next_empty_index_| for PendingDtmf, stored under |crit_|.
  std::atomic<int> pending_{0};
  uint8_t key_[kMaxQueuedEvents];
  uint16_t length_[kMaxQueuedEvents];
  uint8_t level_[kMaxQueuedEvents];
};

}  // namespace webrtc
