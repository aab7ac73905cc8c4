#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/simulated_rtp_sender.h"

namespace webrtc {
namespace testing {

// An encoder that hits its target exactly: every frame interval it hands
// its sender a frame of target / frame rate bits. It takes its target from
// the bitrate distributor.
class SimulatedVideoEncoder : public SendBitrateObserver {
 public:
  SimulatedVideoEncoder(SimulatedRtpSender* sender, int frames_per_second)
      : sender_(sender),
        frame_interval_us_(1000000 / frames_per_second),
        frames_per_second_(frames_per_second),
        target_bps_(0),
        next_frame_us_(-1) {}

  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t /* fraction_loss */,
                        int64_t /* rtt_ms */) override {
    target_bps_ = bitrate_bps;
  }
  void OnSsrcNetworkChanged(uint32_t /* ssrc */, uint32_t bitrate_bps,
                            uint8_t /* fraction_loss */,
                            int64_t /* rtt_ms */) override {
    target_bps_ = bitrate_bps;
  }

  // Encodes a frame when one is due at |now_us|.
  void Tick(int64_t now_us) {
    if (next_frame_us_ < 0)
      next_frame_us_ = now_us;
    if (now_us < next_frame_us_)
      return;
    next_frame_us_ += frame_interval_us_;
    const size_t bytes = target_bps_ / 8 / frames_per_second_;
    if (bytes > 0)
      sender_->SendFrame(bytes, now_us / 1000);
  }

  uint32_t target_bps() const { return target_bps_; }

 private:
  SimulatedRtpSender* const sender_;
  const int64_t frame_interval_us_;
  const int frames_per_second_;
  uint32_t target_bps_;
  int64_t next_frame_us_;
};

}  // namespace testing
}  // namespace webrtc
