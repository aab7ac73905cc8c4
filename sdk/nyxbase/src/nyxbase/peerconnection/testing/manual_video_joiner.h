#pragma once

// A video joiner without its thread: the test turns the loop itself, so
// that each joined frame follows from the frames delivered before it. It
// records what it would tell the audio mixer instead of telling it.

#include <stdint.h>

#include <mutex>
#include <vector>

#include "src/nyxbase/peerconnection/videojoiner.h"

namespace rtcimp {
namespace testing {

class ManualVideoJoiner : public VideoJoiner {
 public:
  static rtcbase::scoped_refptr<ManualVideoJoiner> Create(
      RenderManager* renders) {
    return new rtcbase::RefCountedObject<ManualVideoJoiner>(renders);
  }

  // One turn of the joiner's loop; true when a frame was delivered.
  using VideoJoiner::Turn;

  std::vector<uint64_t> base_stamps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return base_stamps_;
  }
  std::vector<bool> waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
  }

 protected:
  explicit ManualVideoJoiner(RenderManager* renders)
      : VideoJoiner(renders, false) {}

  // Recorded, then passed on to the mixer.
  void MixerWaitForBaseTS(AudioMixer* mixer, bool wait) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waits_.push_back(wait);
    }
    VideoJoiner::MixerWaitForBaseTS(mixer, wait);
  }
  void MixerSetBaseTS(AudioMixer* mixer, uint64_t ts) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      base_stamps_.push_back(ts);
    }
    VideoJoiner::MixerSetBaseTS(mixer, ts);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<uint64_t> base_stamps_;
  std::vector<bool> waits_;
};

}  // namespace testing
}  // namespace rtcimp
