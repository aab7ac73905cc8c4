#pragma once

// For tests of the encoder pipeline: a send bitrate controller that keeps
// what the pipeline tells it and answers a set available bandwidth.

#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"

namespace webrtc {
namespace test {

class RecordingBitrateController : public SendBitrateController {
 public:
  explicit RecordingBitrateController(Clock* clock)
      : SendBitrateController(clock, nullptr) {}

  void SetStartBitrate(uint32_t ssrc, int start_bitrate_bps) override {
    start_bitrates[ssrc] = start_bitrate_bps;
  }
  void SetMinMaxBitrate(uint32_t ssrc, int min_bps, int max_bps) override {
    min_max_bitrates[ssrc] = {min_bps, max_bps};
  }
  bool AvailableBandwidth(uint32_t ssrc, uint32_t* bandwidth) const override {
    (void)ssrc;
    *bandwidth = available_bps;
    return true;
  }
  void DeactivateSsrc(uint32_t ssrc) override { deactivated.push_back(ssrc); }

  uint32_t available_bps = 0;
  std::map<uint32_t, int> start_bitrates;
  std::map<uint32_t, std::pair<int, int>> min_max_bitrates;
  std::vector<uint32_t> deactivated;
};

}  // namespace test
}  // namespace webrtc
