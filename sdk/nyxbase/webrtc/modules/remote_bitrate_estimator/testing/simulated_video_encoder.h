#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace webrtc {
namespace testing {

// An encoder that hits its target exactly: every frame interval it hands
// its RTP/RTCP module a frame of target / frame rate bits (a key frame
// first, then delta frames), stamped with the 90 kHz capture time. It takes
// its target from the bitrate distributor.
class SimulatedVideoEncoder : public SendBitrateObserver {
 public:
  SimulatedVideoEncoder(ModuleRtpRtcpImpl* module, int8_t payload_type,
                        int frames_per_second)
      : module_(module),
        payload_type_(payload_type),
        frame_interval_us_(1000000 / frames_per_second),
        frames_per_second_(frames_per_second),
        target_bps_(0),
        next_frame_us_(-1),
        frames_(0) {}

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
    if (bytes == 0)
      return;
    if (frame_.size() < bytes)
      frame_.resize(bytes, 0x5A);
    const int64_t capture_ms = now_us / 1000;
    module_->SendOutgoingData(frames_ == 0 ? kVideoFrameKey : kVideoFrameDelta,
                              payload_type_, static_cast<uint32_t>(capture_ms * 90),
                              capture_ms, frame_.data(), bytes);
    ++frames_;
  }

  uint32_t target_bps() const { return target_bps_; }
  int frames() const { return frames_; }

 private:
  ModuleRtpRtcpImpl* const module_;
  const int8_t payload_type_;
  const int64_t frame_interval_us_;
  const int frames_per_second_;
  uint32_t target_bps_;
  int64_t next_frame_us_;
  int frames_;
  std::vector<uint8_t> frame_;
};

}  // namespace testing
}  // namespace webrtc
