#include "src/nyxbase/peerconnection/audioframepool.h"

#include <new>

#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {

AudioFramePool::AudioFramePool() {
  // Room for the usual queue, so that the list itself does not grow per
  // frame.
  free_.reserve(64);
}

AudioFramePool::~AudioFramePool() {
  for (webrtc::AudioFrame* frame : free_)
    delete frame;
}

webrtc::AudioFrame* AudioFramePool::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  webrtc::AudioFrame* frame = nullptr;
  if (!free_.empty()) {
    frame = free_.back();
    free_.pop_back();
  } else {
    frame = new (std::nothrow) webrtc::AudioFrame();
    if (!frame)
      return nullptr;
    ++made_;
  }
  ++outstanding_;
  return frame;
}

bool AudioFramePool::GiveBack(webrtc::AudioFrame* frame) {
  if (!frame)
    return true;
  std::lock_guard<std::mutex> lock(mutex_);
  --outstanding_;
  const int32_t idle = made_ - outstanding_;
  if (outstanding_ < 0 || idle < 0) {
    ++outstanding_;
    delete frame;
    return false;
  }
  if (idle >= made_ / 2) {
    delete frame;
    --made_;
    return true;
  }
  free_.push_back(frame);
  return true;
}

int32_t AudioFramePool::madeForTesting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return made_;
}

int32_t AudioFramePool::outstandingForTesting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outstanding_;
}

size_t AudioFramePool::freeForTesting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return free_.size();
}

}  // namespace rtcimp
