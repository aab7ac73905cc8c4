#pragma once

// For tests: a video coding module that decodes nothing. It keeps every
// payload handed to it, the playout delays set on it and the RTT, and
// answers a scripted current delay; every other call succeeds and does
// nothing.

#include <stdint.h>

#include <mutex>
#include <vector>

#include "webrtc/modules/video_coding/main/interface/video_coding.h"

namespace webrtc {
namespace testing {

class FakeVideoCodingModule : public VideoCodingModule {
 public:
  struct Payload {
    std::vector<uint8_t> data;
    WebRtcRTPHeader header;
  };

  // Payloads handed in so far.
  std::vector<Payload> payloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
  }
  // Makes OnRtpPayload refuse (answer -1) from now on, or accept again.
  void set_refuse_payloads(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = refuse;
  }
  void set_current_delay_ms(int delay_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_delay_ms_ = delay_ms;
  }
  // Minimum playout delays set, oldest first.
  std::vector<uint32_t> min_playout_delays() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return min_playout_delays_;
  }
  int64_t receive_rtt_ms() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return receive_rtt_ms_;
  }
  int restarts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return restarts_;
  }

  int32_t OnRtpPayload(const uint8_t* payload, size_t payload_length,
                       const WebRtcRTPHeader& rtp_info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuse_)
      return -1;
    Payload p;
    if (payload)
      p.data.assign(payload, payload + payload_length);
    p.header = rtp_info;
    payloads_.push_back(p);
    return 0;
  }
  int32_t SetMinPlayoutDelay(uint32_t min_playout_delay_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    min_playout_delays_.push_back(min_playout_delay_ms);
    return 0;
  }
  int32_t Delay() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_delay_ms_;
  }
  int32_t SetReceiveRtt(int64_t rtt) override {
    std::lock_guard<std::mutex> lock(mutex_);
    receive_rtt_ms_ = rtt;
    return 0;
  }
  int32_t RestartDecoding() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++restarts_;
    return 0;
  }
  const VideoCodecSettings& GetSendCodec() const override {
    return send_codec_;
  }
  int64_t NextProcessDelayMs() override { return 1000; }
  int32_t Process() override { return 0; }

  int32_t SetSendCodec(const VideoCodecSettings* /*send_codec*/, uint32_t /*number_of_cores*/, uint32_t /*max_payload_size*/) override { return 0; }
  VideoCodecType SendCodec() const override { return kVideoCodecUnknown; }
  int32_t SendCodec(VideoCodecSettings* /*current_send_codec*/) const override { return 0; }
  int32_t RegisterExternalEncoder(VideoEncoder* /*external_encoder*/, uint8_t /*payload_type*/, bool /*internal_source*/) override { return 0; }
  int32_t GetCodecConfigParameters(uint8_t* /*buffer*/, int32_t /*size*/) override { return 0; }
  int32_t SendBitrate(uint32_t* /*bit_rate*/) const override { return 0; }
  int32_t SendFrameRate(uint32_t* /*frame_rate*/) const override { return 0; }
  int32_t SetSendConditions(uint32_t /*target_bitrate*/, uint8_t /*loss_rate*/, int64_t /*rtt*/) override { return 0; }
  int32_t SetPayloadSink(VCMEncodedPayloadSink* /*sink*/) override { return 0; }
  int32_t SetSendStatsCallback(VCMSendStatsCallback* /*send_stats*/) override { return 0; }
  int32_t SetProtectionCallback(VCMProtectionCallback* /*protection*/) override { return 0; }
  int32_t SetProtection(VCMProtectionMethodEnum /*method*/, bool /*enable*/) override { return 0; }
  int32_t AddFrame(const VideoFrame& /*video_frame*/, const ContentMetrics* /*content_metrics*/, const CodecFrameInfo* /*codec_frame_info*/) override { return 0; }
  int32_t RequestIntraFrame(int /*stream_index*/) override { return 0; }
  int32_t EnableFrameDropper(bool /*enable*/) override { return 0; }
  int32_t SentFrameCounts(FrameCounts* /*frame_counts*/) const override { return 0; }
  int32_t AddReceiveCodec(const VideoCodecSettings* /*receive_codec*/, int32_t /*number_of_cores*/, bool /*require_key_frame*/) override { return 0; }
  int32_t RegisterExternalDecoder(VideoDecoder* /*external_decoder*/, uint8_t /*payload_type*/, bool /*internal_render_timing*/) override { return 0; }
  int32_t SetRenderCallback(VCMRenderCallback* /*receive_callback*/) override { return 0; }
  int32_t SetReceiveStatsCallback(VCMReceiveStatsCallback* /*cb*/) override { return 0; }
  int32_t SetDecoderTimingCallback(VCMDecoderTimingCallback* /*cb*/) override { return 0; }
  int32_t SetFrameRequestCallback(VCMFrameRequestCallback* /*cb*/) override { return 0; }
  int32_t SetNackRequestCallback(VCMNackRequestCallback* /*cb*/) override { return 0; }
  int32_t Decode(uint16_t /*max_wait_time_ms*/) override { return 0; }
  int32_t SetRenderBufferCallback(VCMRenderBufferCallback* /*cb*/) override { return 0; }
  VideoCodecType CurrentReceiveCodec() const override { return kVideoCodecUnknown; }
  int32_t CurrentReceiveCodec(VideoCodecSettings* /*current*/) const override { return 0; }
  int32_t SetRenderDelayMs(uint32_t /*time_ms*/) override { return 0; }
  uint32_t DiscardedPacketCount() const override { return 0; }
  int SetRobustness(ReceiverRobustness /*robustness_mode*/, VCMDecodeErrorMode /*error_mode*/) override { return 0; }
  void SetErrorMode(VCMDecodeErrorMode /*decode_error_mode*/) override {}
  void SetNackLimits(size_t /*max_nack_list_size*/, int /*max_packet_age_to_nack*/, int /*max_incomplete_time_ms*/) override {}
  int SetMinimumReceiverDelay(int /*desired_delay_ms*/) override { return 0; }
  void SuspendBelowMinBitrate() override {}
  bool IsSuspended() const override { return false; }
  void SetPreDecodeObserver(EncodedImageCallback* /*observer*/, bool /*decode_after_callback*/) override {}
  void SetPostEncodeObserver(EncodedImageCallback* /*observer*/) override {}
  void WakeDecoderForShutdown() override {}

 private:
  mutable std::mutex mutex_;
  std::vector<Payload> payloads_;
  bool refuse_ = false;
  int current_delay_ms_ = 0;
  std::vector<uint32_t> min_playout_delays_;
  int64_t receive_rtt_ms_ = 0;
  int restarts_ = 0;
  VideoCodecSettings send_codec_;
};

}  // namespace testing
}  // namespace webrtc
