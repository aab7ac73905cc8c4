/*
 * Holds waiting tones in first-in, first-out order in three parallel arrays, where one index
 * describes one tone. QueueTone appends at next_empty_index_, and TakeTone removes the front entry
 * and shifts the rest down. Both work under lock_ and then publish the new count in queued_, which
 * lets HasQueuedTone answer without the lock.
 */
#include "webrtc/voice/dtmf_inband_queue.h"

#include <string.h>

namespace webrtc {

InbandDtmfQueue::InbandDtmfQueue(int32_t id) : id_(id), next_empty_index_(0) {
  memset(event_buffer_, 0, sizeof(event_buffer_));
  memset(length_buffer_, 0, sizeof(length_buffer_));
  memset(attenuation_buffer_, 0, sizeof(attenuation_buffer_));
}

InbandDtmfQueue::~InbandDtmfQueue() {}

int InbandDtmfQueue::QueueTone(uint8_t event,
                               uint16_t length_ms,
                               uint8_t attenuation_db) {
  rtc::CritScope lock(&lock_);
  if (next_empty_index_ >= kMaxQueueSize)
    return -1;
  event_buffer_[next_empty_index_] = event;
  length_buffer_[next_empty_index_] = length_ms;
  attenuation_buffer_[next_empty_index_] = attenuation_db;
  ++next_empty_index_;
  queued_.store(next_empty_index_, std::memory_order_release);
  return 0;
}

int16_t InbandDtmfQueue::TakeTone(uint16_t& length_ms, uint8_t& attenuation_db) {
  // When the queue is empty, both output arguments are left untouched.
  rtc::CritScope lock(&lock_);
  if (next_empty_index_ == 0)
    return -1;
  // Wider than the stored uint8_t, so -1 cannot be mistaken for an event.
  const int16_t event = event_buffer_[0];
  length_ms = length_buffer_[0];
  attenuation_db = attenuation_buffer_[0];
  const size_t rest = next_empty_index_ - 1;
  // Source and destination overlap, which memmove allows and memcpy does not. With three tones
  // queued, two move down.
  memmove(&event_buffer_[0], &event_buffer_[1], rest * sizeof(event_buffer_[0]));
  memmove(&length_buffer_[0], &length_buffer_[1], rest * sizeof(length_buffer_[0]));
  memmove(&attenuation_buffer_[0], &attenuation_buffer_[1],
          rest * sizeof(attenuation_buffer_[0]));
  --next_empty_index_;
  queued_.store(next_empty_index_, std::memory_order_release);
  return event;
}

bool InbandDtmfQueue::HasQueuedTone() {
  return queued_.load(std::memory_order_acquire) > 0;
}

void InbandDtmfQueue::DropQueuedTones() {
  rtc::CritScope lock(&lock_);
  // Resetting the count is enough, as old entries are overwritten before they can be read.
  next_empty_index_ = 0;
  queued_.store(0, std::memory_order_release);
}

}  // namespace webrtc
