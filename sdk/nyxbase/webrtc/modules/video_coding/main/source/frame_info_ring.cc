#include "webrtc/modules/video_coding/main/source/frame_info_ring.h"

#include "webrtc/modules/video_coding/main/source/rtp_number_order.h"

namespace webrtc {

VCMFrameInfoRing::VCMFrameInfoRing(int capacity)
    : entries_(capacity > 0 ? capacity : 10, Entry{0, nullptr}),
      write_(0),
      read_(0),
      count_(0) {}

int VCMFrameInfoRing::Add(uint32_t timestamp, VCMDecodeFrameInfo* info) {
  const int capacity = static_cast<int>(entries_.size());
  entries_[write_] = {timestamp, info};
  write_ = (write_ + 1) % capacity;
  if (count_ == capacity) {
    read_ = (read_ + 1) % capacity;
    return -1;
  }
  count_++;
  return 0;
}

VCMDecodeFrameInfo* VCMFrameInfoRing::Pop(uint32_t timestamp) {
  const int capacity = static_cast<int>(entries_.size());
  while (count_ > 0) {
    Entry& e = entries_[read_];
    if (e.timestamp == timestamp) {
      VCMDecodeFrameInfo* info = e.info;
      e.info = nullptr;
      read_ = (read_ + 1) % capacity;
      count_--;
      return info;
    }
    if (IsNewerTimestamp(e.timestamp, timestamp))
      return nullptr;  // not given to the decoder yet, or already gone
    // An older frame the decoder never delivered.
    e.info = nullptr;
    read_ = (read_ + 1) % capacity;
    count_--;
  }
  return nullptr;
}

}  // namespace webrtc
