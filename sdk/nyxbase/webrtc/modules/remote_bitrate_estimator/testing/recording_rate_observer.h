#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"

namespace webrtc {
namespace testing {

// Keeps every estimate a remote estimator reports, and can run a hook from
// inside the notification (to call back into the estimator).
class RecordingRateObserver : public RemoteRateObserver {
 public:
  struct Report {
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate_bps;
  };

  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override {
    reports_.push_back(Report{ssrcs, bitrate_bps});
    if (hook_)
      hook_(ssrcs, bitrate_bps);
  }

  void set_hook(std::function<void(const std::vector<uint32_t>&, uint32_t)> hook) {
    hook_ = hook;
  }
  const std::vector<Report>& reports() const { return reports_; }
  bool updated() const { return !reports_.empty(); }
  uint32_t latest_bitrate() const {
    return reports_.empty() ? 0 : reports_.back().bitrate_bps;
  }
  void Reset() { reports_.clear(); }

 private:
  std::vector<Report> reports_;
  std::function<void(const std::vector<uint32_t>&, uint32_t)> hook_;
};

// The 24-bit absolute send time (6.18 fixed point seconds) of
// |send_time_ms|, rounded up so that the receiver's truncating conversion
// gives the same millisecond back.
inline uint32_t AbsSendTime(int64_t send_time_ms) {
  return static_cast<uint32_t>(((send_time_ms << 18) + 999) / 1000) & 0x00FFFFFF;
}

}  // namespace testing
}  // namespace webrtc
