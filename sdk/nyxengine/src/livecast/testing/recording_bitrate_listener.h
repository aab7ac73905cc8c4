#pragma once

// Keeps every change the send queue asks of the bit rate.

#include <mutex>
#include <vector>

#include "src/livecast/rtmppusher.h"

namespace rtcimp {
namespace testing {

class RecordingBitrateListener : public IBitrateListener {
 public:
  void onBiterateChanged(float change, float, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.push_back(change);
  }
  std::vector<float> changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    changes_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<float> changes_;
};

}  // namespace testing
}  // namespace rtcimp
