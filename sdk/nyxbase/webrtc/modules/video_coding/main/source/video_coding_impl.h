/*
 * Declares the concrete module and the small adapter through which its encoded images leave. An
 * image travels from the sender to the adapter and on to whichever observer is registered at that
 * moment, under the adapter's lock. The module owns its sender, its receiver and, if asked to, the
 * event factory. The order in which these members are declared matters for construction and
 * destruction.
 */
#pragma once

// The module facade: a thin layer over the sender and the receiver.

#include <memory>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/video_coding/main/interface/event_factory.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/video_receiver.h"
#include "webrtc/modules/video_coding/main/source/video_sender.h"

namespace webrtc {

// Hands every encoded image to an observer that may come and go.
class EncodedImageCallbackWrapper : public EncodedImageCallback {
 public:
  // Until Register is called, images are accepted and dropped.
  EncodedImageCallbackWrapper() : observer_(nullptr) {}
  // Replaces the previous observer; null detaches it. OnEncodedImage holds the same lock during
  // its call, so once this returns on another thread, the old observer is no longer in use and may
  // be deleted.
  void Register(EncodedImageCallback* observer) {
    rtc::CritScope lock(&lock_);
    observer_ = observer;
  }
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo* info,
                         const RTPFragmentationHeader* fragmentation) override {
    // The lock is kept for the whole of the observer's call, not just while the pointer is read.
    // Otherwise the observer could be unregistered and freed halfway through. The price is that a
    // slow observer holds up Register.
    rtc::CritScope lock(&lock_);
    if (observer_)
      return observer_->OnEncodedImage(image, info, fragmentation);
    // Having no observer isn't an error, so the encoder side sees success.
    return 0;
  }

 private:
  rtc::CriticalSection lock_;
  EncodedImageCallback* observer_;
};

// Has no lock of its own apart from the one in the wrapper, so what may be called from which
// thread is decided by the sender and the receiver.
class VideoCodingModuleImpl : public VideoCodingModule {
 public:
  // With |owns_event_factory| true the factory is deleted along with the module; with false the
  // caller still has to free it, after the module.
  VideoCodingModuleImpl(Clock* clock,
                        EventFactory* event_factory,
                        bool owns_event_factory,
                        VCMEncoderRateObserver* encoder_rate_observer,
                        VCMQMSettingsCallback* qm_settings_callback);
  ~VideoCodingModuleImpl() override;

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;
  // Nothing depends on the thread the module is attached to; the periodic work is driven by
  // NextProcessDelayMs and Process alone.
  void OnProcessThreadAttached(ProcessThread*) override {}

  int32_t SetSendCodec(const VideoCodecSettings* send_codec,
                       uint32_t number_of_cores,
                       uint32_t max_payload_size) override;
  const VideoCodecSettings& GetSendCodec() const override;
  VideoCodecType SendCodec() const override;
  int32_t SendCodec(VideoCodecSettings* current_send_codec) const override;
  int32_t RegisterExternalEncoder(VideoEncoder* external_encoder,
                                  uint8_t payload_type,
                                  bool internal_source) override;
  int32_t GetCodecConfigParameters(uint8_t* buffer, int32_t size) override;
  int32_t SendBitrate(uint32_t* bit_rate) const override;
  int32_t SendFrameRate(uint32_t* frame_rate) const override;
  int32_t SetSendConditions(uint32_t target_bitrate,
                            uint8_t loss_rate,
                            int64_t rtt) override;
  int32_t SetReceiveRtt(int64_t rtt) override;
  int32_t SetPayloadSink(VCMEncodedPayloadSink* sink) override;
  int32_t SetSendStatsCallback(VCMSendStatsCallback* send_stats) override;
  int32_t SetProtectionCallback(VCMProtectionCallback* protection) override;
  int32_t SetProtection(VCMProtectionMethodEnum method, bool enable) override;
  int32_t AddFrame(const VideoFrame& video_frame,
                   const ContentMetrics* content_metrics,
                   const CodecFrameInfo* codec_frame_info) override;
  int32_t RequestIntraFrame(int stream_index) override;
  int32_t EnableFrameDropper(bool enable) override;
  int32_t SentFrameCounts(FrameCounts* frame_counts) const override;

  int32_t AddReceiveCodec(const VideoCodecSettings* receive_codec,
                          int32_t number_of_cores,
                          bool require_key_frame) override;
  int32_t RegisterExternalDecoder(VideoDecoder* external_decoder,
                                  uint8_t payload_type,
                                  bool internal_render_timing) override;
  int32_t SetRenderCallback(VCMRenderCallback* receive_callback) override;
  int32_t SetReceiveStatsCallback(VCMReceiveStatsCallback* cb) override;
  int32_t SetDecoderTimingCallback(VCMDecoderTimingCallback* cb) override;
  int32_t SetFrameRequestCallback(VCMFrameRequestCallback* cb) override;
  int32_t SetNackRequestCallback(VCMNackRequestCallback* cb) override;
  int32_t Decode(uint16_t max_wait_time_ms) override;
  int32_t SetRenderBufferCallback(VCMRenderBufferCallback* cb) override;
  int32_t RestartDecoding() override;
  VideoCodecType CurrentReceiveCodec() const override;
  int32_t CurrentReceiveCodec(VideoCodecSettings* current) const override;
  int32_t OnRtpPayload(const uint8_t* payload,
                       size_t payload_length,
                       const WebRtcRTPHeader& rtp_info) override;
  int32_t SetMinPlayoutDelay(uint32_t min_playout_delay_ms) override;
  int32_t SetRenderDelayMs(uint32_t time_ms) override;
  int32_t Delay() const override;
  uint32_t DiscardedPacketCount() const override;
  int SetRobustness(ReceiverRobustness robustness_mode,
                    VCMDecodeErrorMode error_mode) override;
  void SetErrorMode(VCMDecodeErrorMode decode_error_mode) override;
  void SetNackLimits(size_t max_nack_list_size,
                     int max_packet_age_to_nack,
                     int max_incomplete_time_ms) override;
  int SetMinimumReceiverDelay(int desired_delay_ms) override;
  void SuspendBelowMinBitrate() override;
  bool IsSuspended() const override;
  void SetPreDecodeObserver(EncodedImageCallback* observer,
                            bool decode_after_callback) override;
  void SetPostEncodeObserver(EncodedImageCallback* observer) override;
  void WakeDecoderForShutdown() override;

 private:
  // Must stay ahead of sender_: the sender is constructed with its address, and this order also
  // keeps it alive until the sender is gone.
  EncodedImageCallbackWrapper post_encode_callback_;
  std::unique_ptr<vcm::VideoSender> sender_;
  std::unique_ptr<vcm::VideoReceiver> receiver_;
  // Null when the caller kept ownership. Being last, it would be the first member destroyed, which
  // is why the destructor resets receiver_ explicitly.
  std::unique_ptr<EventFactory> own_event_factory_;
};

}  // namespace webrtc
