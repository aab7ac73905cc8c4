#pragma once

// The encoder pipeline of one video send stream. Captured frames arrive
// from the capture input on its thread; the pipeline drops them while
// nothing can be sent (no active RTP module, paused, pacer queue too long,
// network down), passes them through the video processing module, encodes
// them in its own video coding module and routes the encoded output to the
// RTP module of the right simulcast layer. It turns network estimates into
// encoder and per-layer rates, answers key-frame requests arriving by RTCP
// and keeps the coding module's protection mode.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/video_engine/i420_frame_callback.h"
#include "webrtc/video_engine/vie_frame_sink.h"

namespace webrtc {

class BitrateDistributor;
class CriticalSectionWrapper;
class PacedSender;
class ProcessThread;
class SendBitrateController;
class SendStatisticsProxy;
class SimulcastPayloadRouter;
class VideoCodingModule;
class VideoEncoder;
class EncodedImageCallback;
class VideoProcessingModule;
class ViEEncoderObserver;

class ViEEncoder : public VCMEncoderRateObserver,
                   public VCMSendStatsCallback,
                   public ViEFrameSink {
 public:
  // Frames are not encoded while the pacer expects its queue to take
  // longer than this to drain.
  static const int64_t kMaxPacerQueueMs = 2000;

  ViEEncoder(int32_t channel_id,
             uint32_t number_of_cores,
             ProcessThread* module_process_thread,
             PacedSender* pacer,
             BitrateDistributor* bitrate_allocator,
             SendBitrateController* bitrate_controller,
             bool disable_default_encoder);
  ~ViEEncoder() override;

  bool Init();
  void AttachSendPath(
      const rtc::scoped_refptr<SimulcastPayloadRouter>& send_payload_router,
      VCMProtectionCallback* protection_callback);
  void DetachSendPath();

  int32_t SetEncoder(const VideoCodecSettings& video_codec);
  int32_t GetEncoder(VideoCodecSettings* video_codec);
  int32_t RegisterExternalEncoder(VideoEncoder* encoder,
                                  uint8_t pl_type,
                                  bool internal_source);
  int32_t DeRegisterExternalEncoder(uint8_t pl_type);
  int32_t UpdateProtectionMethod(bool nack, bool fec);
  // The NACK choice last given to UpdateProtectionMethod (worker thread).
  bool nack_enabled() const { return nack_enabled_; }

  void Pause();
  void Restart();
  void SetNetworkTransmissionState(bool is_transmitting);
  void SetMinTransmitBitrate(int min_transmit_bitrate_kbps);
  void SuspendBelowMinBitrate();
  // False without a send codec, or when the codec has simulcast streams
  // and |ssrcs| does not have one per stream.
  bool SetSsrcs(const std::vector<uint32_t>& ssrcs);
  int32_t SendKeyFrame();

  int32_t RegisterCodecObserver(ViEEncoderObserver* observer);
  void RegisterPreEncodeCallback(I420FrameCallback* pre_encode_callback);
  void RegisterPostEncodeImageCallback(EncodedImageCallback* post_encode_callback);
  void RegisterSendStatisticsProxy(SendStatisticsProxy* send_statistics_proxy);

  int GetPaddingNeededBps(int bitrate_bps) const;
  // The same, under the name the channel group calls.
  int PaddingBitrateNeeded(int bitrate_bps) const {
    return GetPaddingNeededBps(bitrate_bps);
  }

  // From the capture input.
  void DeliverFrame(VideoFrame video_frame) override;

  // Intra-frame feedback, from the feedback router.
  void OnReceivedIntraFrameRequest(uint32_t ssrc);
  void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id);
  void OnReceivedRPSI(uint32_t ssrc, uint64_t picture_id);
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc);

  // From the bitrate allocator.
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_lost,
                        int64_t round_trip_time_ms);

  // VCMEncodedPayloadSink: every encoded frame.
  int32_t SendData(uint8_t payload_type,
                   const EncodedImage& encoded_image,
                   const RTPFragmentationHeader& fragmentation_header,
                   const RtpVideoHeader* rtp_video_hdr) override;
  // VCMSendStatsCallback.
  int32_t SendStatistics(uint32_t bit_rate, uint32_t frame_rate) override;
  // VCMEncoderRateObserver.
  void OnRatesChanged(int bitrate_bps, int framerate) override;

  // Each stream's maximum, as far as |total_bitrate_bps| goes; the total
  // alone without simulcast streams.
  static std::vector<uint32_t> SplitStreamBitrates(
      uint32_t total_bitrate_bps,
      const SimulcastStream* streams,
      size_t number_of_streams);

  int32_t channel_id() const { return channel_id_; }
  VideoCodingModule* vcm() { return vcm_.get(); }
  VideoProcessingModule* vpm() { return vpm_.get(); }
  // Frames counted by the periodic log line (handed on outside the VP8
  // path, dropped while paused, dropped while inactive).
  void GetFrameCounters(int* normal, int* paused, int* inactive) const;

 private:
  class QmCallback;
  class BitrateObserver;

  bool EncoderPaused() const;
  void TraceFrameDropStart();
  void TraceFrameDropEnd();
  void UpdateHistograms();

  const int32_t channel_id_;
  const uint32_t number_of_cores_;
  const bool disable_default_encoder_;

  const std::unique_ptr<VideoProcessingModule> vpm_;
  const std::unique_ptr<QmCallback> qm_callback_;
  std::unique_ptr<VideoCodingModule> vcm_;
  rtc::scoped_refptr<SimulcastPayloadRouter> send_payload_router_;

  const std::unique_ptr<CriticalSectionWrapper> callback_cs_;
  const std::unique_ptr<CriticalSectionWrapper> data_cs_;
  const std::unique_ptr<BitrateObserver> bitrate_observer_;

  PacedSender* const pacer_;
  BitrateDistributor* const bitrate_allocator_;
  SendBitrateController* const bitrate_controller_;

  int64_t time_of_last_incoming_frame_ms_;
  bool send_padding_;
  int min_transmit_bitrate_kbps_;
  uint32_t last_observed_bitrate_bps_;
  bool network_is_transmitting_;
  bool encoder_paused_;
  bool encoder_paused_and_dropped_frame_;
  std::map<uint32_t, int> ssrc_streams_;

  bool fec_enabled_;
  bool nack_enabled_;

  ViEEncoderObserver* codec_observer_;
  ProcessThread* const module_process_thread_;

  bool has_received_sli_;
  uint8_t picture_id_sli_;
  bool has_received_rpsi_;
  uint64_t picture_id_rpsi_;
  std::map<uint32_t, int64_t> time_last_intra_request_ms_;

  bool video_suspended_;
  I420FrameCallback* pre_encode_callback_;
  const int64_t start_ms_;
  SendStatisticsProxy* send_statistics_proxy_;

  int32_t frames_normal_;
  int32_t frames_paused_;
  int32_t frames_inactive_;
  uint32_t last_log_time_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ViEEncoder);
};

}  // namespace webrtc
