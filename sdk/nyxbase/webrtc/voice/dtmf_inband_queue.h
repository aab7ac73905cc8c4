#pragma once

#include <stdint.h>

#include <atomic>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// The in-band DTMF digits a channel still has to play, at most 20, filled
// from API threads and drained on the capture thread.
class InbandDtmfQueue {
 public:
  static constexpr int kMaxQueueSize = 20;

  explicit InbandDtmfQueue(int32_t id);
  virtual ~InbandDtmfQueue();

  int32_t id() const { return id_; }

  // -1 when 20 tones wait already.
  int QueueTone(uint8_t event, uint16_t length_ms, uint8_t attenuation_db);
  // The first tone's event, -1 when there is none.
  int16_t TakeTone(uint16_t& length_ms, uint8_t& attenuation_db);
  // Takes no lock: the capture thread asks every 10 ms.
  bool HasQueuedTone();
  void DropQueuedTones();

 private:
  const int32_t id_;
  rtc::CriticalSection lock_;
  uint8_t next_empty_index_;
  // |next_empty_index_| for HasQueuedTone, stored under |lock_|.
  std::atomic<int> queued_{0};
  uint8_t event_buffer_[kMaxQueueSize];
  uint16_t length_buffer_[kMaxQueueSize];
  uint8_t attenuation_buffer_[kMaxQueueSize];
};

}  // namespace webrtc
