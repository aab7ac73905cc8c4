/*
 * Queues telephone events in three parallel arrays whose entry 0 is the oldest event. AddDtmf
 * appends behind the last one, and NextDtmf reads the front and shifts the rest down. Both of them
 * and ResetDtmf hold the lock and mirror the count into pending_, so that PendingDtmf can answer
 * without it.
 */
#include "webrtc/modules/rtp_rtcp/source/dtmf_queue.h"

#include <string.h>

namespace webrtc {

DtmfQueue::DtmfQueue() : next_empty_index_(0) {
  memset(key_, 0, sizeof(key_));
  memset(length_, 0, sizeof(length_));
  memset(level_, 0, sizeof(level_));
}

DtmfQueue::~DtmfQueue() {}

int32_t DtmfQueue::AddDtmf(uint8_t key, uint16_t length_ms, uint8_t level) {
  rtc::CritScope lock(&crit_);
  if (next_empty_index_ >= kMaxQueuedEvents)
    return -1;
  key_[next_empty_index_] = key;
  length_[next_empty_index_] = length_ms;
  level_[next_empty_index_] = level;
  ++next_empty_index_;
  pending_.store(next_empty_index_, std::memory_order_release);
  return 0;
}

int8_t DtmfQueue::NextDtmf(uint8_t* key, uint16_t* length_ms, uint8_t* level) {
  rtc::CritScope lock(&crit_);
  if (next_empty_index_ == 0)
    return -1;
  *key = key_[0];
  *length_ms = length_[0];
  *level = level_[0];
  // With 3 events waiting, 2 entries move down by one; with 1 waiting the size is 0 and nothing
  // moves.
  memmove(&key_[0], &key_[1], (next_empty_index_ - 1) * sizeof(key_[0]));
  memmove(&length_[0], &length_[1],
          (next_empty_index_ - 1) * sizeof(length_[0]));
  memmove(&level_[0], &level_[1], (next_empty_index_ - 1) * sizeof(level_[0]));
  --next_empty_index_;
  pending_.store(next_empty_index_, std::memory_order_release);
  return 0;
}

bool DtmfQueue::PendingDtmf() {
  return pending_.load(std::memory_order_acquire) > 0;
}

void DtmfQueue::ResetDtmf() {
  rtc::CritScope lock(&crit_);
  next_empty_index_ = 0;
  pending_.store(0, std::memory_order_release);
}

}  // namespace webrtc
