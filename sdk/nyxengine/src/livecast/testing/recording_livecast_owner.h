#pragma once

// The livecast as the media pipeline sees it: it keeps the statistics and
// the failures it is told of.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/livecast/medialivecast.h"

namespace rtcimp {
namespace testing {

class RecordingLivecastOwner : public MediaLivecast::Owner {
 public:
  std::string getPushUrl() override { return url_; }
  int getLivecastStatus() override { return 3; }
  void onPublishStats(int fps, int kbps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    stats_.push_back({fps, kbps});
  }
  void onPushFailed(int result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.push_back(result);
  }

  std::vector<std::pair<int, int>> stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
  }
  std::vector<int> failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
  }

  std::string url_ = "rtmp://127.0.0.1/live/cast";

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, int>> stats_;
  std::vector<int> failures_;
};

}  // namespace testing
}  // namespace rtcimp
