#pragma once

#include <mutex>
#include <vector>

#include "webrtc/modules/audio_device/include/audio_device_defines.h"

namespace webrtc {
namespace testing {

// Keeps every error and warning the module reports, in order.
class AudioDeviceObserverSpy : public AudioDeviceObserver {
 public:
  void OnErrorIsReported(const ErrorCode error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    errors_.push_back(error);
  }
  void OnWarningIsReported(const WarningCode warning) override {
    std::lock_guard<std::mutex> lock(mutex_);
    warnings_.push_back(warning);
  }

  std::vector<int> Errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }
  std::vector<int> Warnings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return warnings_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> errors_;
  std::vector<int> warnings_;
};

}  // namespace testing
}  // namespace webrtc
