#pragma once

// For tests of lip sync without a voice engine: a video-sync interface
// whose delay estimate, RTP objects and answer to a minimum playout delay
// are scripted, and which keeps every minimum playout delay asked of it.

#include <stdint.h>

#include <vector>

#include "webrtc/voice/include/voe_video_sync.h"

namespace webrtc {
namespace testing {

class FakeVoEVideoSync : public VoEVideoSync {
 public:
  // The delay estimate; |result| -1 makes GetDelayEstimate fail.
  void SetDelayEstimate(int jitter_buffer_ms, int playout_buffer_ms,
                        int result = 0) {
    jitter_buffer_ms_ = jitter_buffer_ms;
    playout_buffer_ms_ = playout_buffer_ms;
    delay_result_ = result;
  }
  // The channel's RTP objects; null ones make GetRtpRtcp fail.
  void SetRtpObjects(ModuleRtpRtcpImpl* rtp_rtcp, RtpReceiver* receiver) {
    rtp_rtcp_ = rtp_rtcp;
    receiver_ = receiver;
  }
  void set_refuse_playout_delay(bool refuse) { refuse_delay_ = refuse; }
  // (channel, delay) of every SetMinimumPlayoutDelay, oldest first.
  const std::vector<std::pair<int, int>>& min_playout_delays() const {
    return min_playout_delays_;
  }

  int Release() override { return 0; }
  int GetPlayoutBufferSize(int& buffer_ms) override {
    buffer_ms = playout_buffer_ms_;
    return 0;
  }
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override {
    min_playout_delays_.push_back(std::make_pair(channel, delay_ms));
    return refuse_delay_ ? -1 : 0;
  }
  int SetInitialPlayoutDelay(int, int) override { return 0; }
  int GetDelayEstimate(int, int* jitter_buffer_delay_ms,
                       int* playout_buffer_delay_ms) override {
    if (delay_result_ != 0)
      return delay_result_;
    *jitter_buffer_delay_ms = jitter_buffer_ms_;
    *playout_buffer_delay_ms = playout_buffer_ms_;
    return 0;
  }
  int GetLeastRequiredDelayMs(int) const override { return 0; }
  int SetInitTimestamp(int, uint32_t) override { return 0; }
  int SetInitSequenceNumber(int, int16_t) override { return 0; }
  int GetPlayoutTimestamp(int, uint32_t& timestamp) override {
    timestamp = 0;
    return 0;
  }
  int GetRtpRtcp(int, ModuleRtpRtcpImpl** rtp_rtcp,
                 RtpReceiver** rtp_receiver) override {
    if (!rtp_rtcp_ || !receiver_)
      return -1;
    *rtp_rtcp = rtp_rtcp_;
    *rtp_receiver = receiver_;
    return 0;
  }

 private:
  int jitter_buffer_ms_ = 0;
  int playout_buffer_ms_ = 0;
  int delay_result_ = 0;
  ModuleRtpRtcpImpl* rtp_rtcp_ = nullptr;
  RtpReceiver* receiver_ = nullptr;
  bool refuse_delay_ = false;
  std::vector<std::pair<int, int>> min_playout_delays_;
};

}  // namespace testing
}  // namespace webrtc
