#pragma once

// The free audio frames of one mixer input, shared by the voice engine's
// thread that queues frames and the mixer thread that gives them back.
// Frames are made on demand; one given back is kept for reuse unless at
// least half of the frames the pool has made would then lie idle, so that
// a steady producer settles with no allocation while a burst (a backlog
// cut back) is mostly freed again.

#include <stdint.h>

#include <mutex>
#include <vector>

namespace webrtc {
class AudioFrame;
}  // namespace webrtc

namespace rtcimp {

class AudioFramePool {
 public:
  AudioFramePool();
  // Deletes the free frames; frames still out are their holders' to give
  // back first.
  ~AudioFramePool();
  AudioFramePool(const AudioFramePool&) = delete;
  AudioFramePool& operator=(const AudioFramePool&) = delete;

  // A free frame or a new one; null only when memory runs out.
  webrtc::AudioFrame* Take();
  // False (the frame deleted) when the pool has no frame out: a frame it
  // did not hand out. Null is ignored.
  bool GiveBack(webrtc::AudioFrame* frame);

  int32_t madeForTesting() const;
  int32_t outstandingForTesting() const;
  size_t freeForTesting() const;

 private:
  mutable std::mutex mutex_;
  std::vector<webrtc::AudioFrame*> free_;
  // Frames alive that the pool made, and those of them handed out.
  int32_t made_ = 0;
  int32_t outstanding_ = 0;
};

}  // namespace rtcimp
