#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <vector>

namespace webrtc {

// One encoded frame pushed by the application, with what its receiver needs.
struct EncodedAudioFrame {
  std::vector<uint8_t> data;
  size_t length = 0;
  int32_t samples_per_channel = 0;
  int32_t sample_rate = 0;
  int32_t channels = 0;
  int32_t payload_type = 0;
  EncodedAudioFrame* next_free = nullptr;
};

// Recycles frame records between the application's pushes and the capture
// thread without a lock: a lock-free free list with atomic counts. A record
// given back stays on the list while fewer than half of all records are
// idle; otherwise it is freed.
class EncodedAudioFramePool {
 public:
  EncodedAudioFramePool();
  ~EncodedAudioFramePool();

  EncodedAudioFrame* Take();
  void GiveBack(EncodedAudioFrame* frame);

  int allocated() const { return allocated_; }
  int in_use() const { return in_use_; }

 private:
  EncodedAudioFrame* Pop();

  std::atomic<EncodedAudioFrame*> free_head_;
  std::atomic<int> allocated_;
  std::atomic<int> in_use_;
  // Pops and pushes of the free list race only through these two: a
  // popper holds the list (spins while another pops) so that no record is
  // taken twice when one is given back in between (the ABA case).
  std::atomic<bool> popping_;
};

}  // namespace webrtc
