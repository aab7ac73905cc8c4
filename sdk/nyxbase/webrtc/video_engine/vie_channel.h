#pragma once

// One video channel: the sending side of one published video stream or the
// receiving side of one subscribed stream. It owns the stream's RTP/RTCP
// modules (one per simulcast layer, with removed layers kept, SSRCs and RTP
// state included, for reuse at the same layer index), a video coding module
// for the receive path, the receiver of RTP and, for a receiving channel,
// the "DecodingThread".

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <map>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_send_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/video_engine/i420_frame_callback.h"
#include "webrtc/video_engine/report_block_loss_stats.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_receiver.h"
#include "webrtc/video_engine/vie_sync_module.h"

namespace webrtc {

class CallStatsObserver;
class Clock;
class EncodedImageCallback;
class IncomingVideoStream;
class ModuleRtpRtcpImpl;
class PacedPacketRouter;
class PacedSender;
class ProcessThread;
class RemoteBitrateEstimator;
class ThreadWrapper;
class VideoCodingModule;
class VideoDecoder;
class VideoFrame;
class ViEDecoderObserver;
class VoEVideoSync;

enum StreamType {
  kViEStreamTypeNormal = 0,
  kViEStreamTypeRtx = 1,
};

class ViEChannel : public VCMFrameRequestCallback,
                   public VCMReceiveStatsCallback,
                   public VCMDecoderTimingCallback,
                   public VCMRenderCallback,
                   public VCMNackRequestCallback,
                   public RtpStreamListener {
 public:
  static constexpr int kSendSidePacketHistorySize = 600;
  static constexpr int kMaxNackReorderingThreshold = 450;
  static constexpr size_t kMaxNackListSize = 250;
  // How long the received picture may stay undecodable, waiting for lost
  // packets to be resent, before a key frame is asked for instead. Over a
  // link losing a fifth of its packets with a round trip of 250 to 400 ms
  // a resend takes a few rounds, and after an outage of a second the resends
  // of what it lost need another second: resends bring the picture back
  // sooner, and show the frames between, than a key frame, which is itself
  // large and lossy. Longer than that, a picture still frozen is given up
  // on, rather than waiting for its lost packet to age out of the NACK
  // list (some 450 packets, many seconds).
  static constexpr int kMaxIncompleteTimeMs = 2000;
  static constexpr uint16_t kMaxDecodeWaitTimeMs = 50;
  static constexpr int kDefaultRenderDelayMs = 10;

  // |bandwidth_observer| is owned by the channel. |clock| null: the
  // real-time clock (tests give a simulated one).
  ViEChannel(int32_t channel_id, int32_t engine_id, uint32_t number_of_cores,
             Transport* transport, ProcessThread* module_process_thread,
             RtcpKeyFrameListener* intra_frame_observer,
             RtcpBandwidthListener* bandwidth_observer,
             RemoteBitrateEstimator* remote_bitrate_estimator,
             RttObserver* rtt_stats, PacedSender* paced_sender,
             PacedPacketRouter* packet_router, bool sender,
             bool disable_default_encoder, Clock* clock = nullptr);
  ~ViEChannel() override;

  int32_t Init();

  // Send codec and layers.
  int32_t SetSendCodec(const VideoCodecSettings& video_codec,
                       bool new_stream = true);
  int32_t SetReceiveCodec(const VideoCodecSettings& video_codec);
  int32_t RegisterExternalDecoder(uint8_t pl_type, VideoDecoder* decoder,
                                  bool buffered_rendering,
                                  int32_t render_delay);
  int32_t DeRegisterExternalDecoder(uint8_t pl_type);
  int32_t RegisterCodecObserver(ViEDecoderObserver* observer);

  int32_t SetSSRC(uint32_t ssrc, StreamType usage, uint8_t simulcast_idx);
  int32_t GetLocalSSRC(uint8_t idx, unsigned int* ssrc);
  int32_t GetRemoteSSRC(uint32_t* ssrc);
  void SetRtpStateForSsrc(uint32_t ssrc, const RtpState& rtp_state);
  RtpState GetRtpStateForSsrc(uint32_t ssrc);
  int SetRtxSendPayloadType(int payload_type, int associated_payload_type);
  void SetRtxReceivePayloadType(int payload_type, int associated_payload_type);
  int32_t SetRtxReceiveSsrc(StreamType usage, uint32_t ssrc);
  int32_t SetMTU(uint16_t mtu);

  // Protection and RTCP.
  int32_t SetNACKStatus(bool enable);
  int32_t SetFECStatus(bool enable, unsigned char payload_typeRED,
                       unsigned char payload_typeFEC);
  int32_t SetNackAndFecStatus(bool enable, unsigned char payload_typeRED,
                              unsigned char payload_typeFEC);
  bool IsSendingFecEnabled();
  int32_t SetRTCPMode(RtcpMode rtcp_mode);
  int32_t SetRTCPCName(const char* rtcp_cname);
  int32_t SetKeyFrameRequestMethod(int method);
  void EnableRemb(bool enable);
  void SetRtcpXrRrtrStatus(bool enable);
  void SetPacingStatus(bool enable);
  // Puts this channel into lip sync with a voice channel; null and -1 end
  // it.
  int32_t SetVoiceChannel(int32_t ve_channel_id,
                          VoEVideoSync* ve_sync_interface);

  // Header extensions; the svc layer switch remembers no id.
  int SetSendTimestampOffsetStatus(bool enable, int id);
  int SetSendAbsoluteSendTimeStatus(bool enable, int id);
  int SetSendVideoRotationStatus(bool enable, int id);
  int SetSendVideoSvcLayerStatus(bool enable, int id);
  int SetReceiveTimestampOffsetStatus(bool enable, int id);
  int SetReceiveAbsoluteSendTimeStatus(bool enable, int id);
  int SetReceiveVideoRotationStatus(bool enable, int id);
  int SetReceiveVideoSvcLayerStatus(bool enable, int id);

  // Start and stop.
  int32_t StartSend();
  int32_t StopSend();
  int32_t StartReceive();
  int32_t StopReceive();
  int32_t ReceivedRTPPacket(const void* rtp_packet, size_t rtp_packet_length,
                            int64_t packet_time_us);
  int32_t ReceivedRTCPPacket(const void* rtcp_packet,
                             size_t rtcp_packet_length);

  // Sinks and observers.
  void SetIncomingVideoStream(IncomingVideoStream* incoming_video_stream);
  void RegisterPreRenderCallback(I420FrameCallback* pre_render_callback);
  void RegisterPreDecodeImageCallback(EncodedImageCallback* pre_decode_callback,
                                      bool decode);
  void RegisterReceiveStatisticsProxy(VCMReceiveStatsCallback* proxy);
  void RegisterRtcpPacketTypeCounterObserver(RtcpPacketCountListener* observer);
  void RegisterSendBitrateObserver(BitrateStatisticsObserver* observer);
  void RegisterSendFrameCountObserver(FrameCountObserver* observer);
  void RegisterSendSideDelayObserver(SendSideDelayObserver* observer);
  void RegisterSendChannelRtcpStatisticsCallback(RtcpStatsListener* callback);
  void RegisterSendChannelRtpStatisticsCallback(
      StreamDataCountersListener* callback);
  void RegisterReceiveChannelRtcpStatisticsCallback(
      RtcpStatsListener* callback);
  void RegisterReceiveChannelRtpStatisticsCallback(
      StreamDataCountersListener* callback);

  // Statistics.
  int32_t GetSendRtcpStatistics(uint16_t* fraction_lost,
                                uint32_t* cumulative_lost,
                                uint32_t* extended_max, uint32_t* jitter_samples,
                                int64_t* rtt_ms);
  void GetSendStreamDataCounters(StreamDataCounters* rtp_counters,
                                 StreamDataCounters* rtx_counters) const;
  void GetReceiveStreamDataCounters(StreamDataCounters* rtp_counters,
                                    StreamDataCounters* rtx_counters) const;
  void GetSendRtcpPacketTypeCounter(RtcpPacketCounters* packet_counter) const;
  void GetReceiveRtcpPacketTypeCounter(
      RtcpPacketCounters* packet_counter) const;

  // Accessors.
  ModuleRtpRtcpImpl* rtp_rtcp() const { return rtp_rtcp_.get(); }
  rtc::scoped_refptr<SimulcastPayloadRouter> send_payload_router();
  VCMProtectionCallback* vcm_protection_callback();
  CallStatsObserver* GetStatsObserver();
  ViEReceiver* vie_receiver() { return &vie_receiver_; }
  VideoCodingModule* vcm() const { return vcm_; }

  // Called by the sending video coding module through the protection
  // callback.
  int ProtectionRequest(const FecParameters* delta_fec_params,
                        const FecParameters* key_fec_params,
                        uint32_t* video_rate_bps, uint32_t* nack_rate_bps,
                        uint32_t* fec_rate_bps);

  // VCMFrameRequestCallback.
  int32_t RequestKeyFrame() override;
  int32_t OnSliRequest(const uint64_t picture_id) override;
  // VCMRenderCallback.
  int32_t OnFrameToRender(VideoFrame& video_frame) override;
  int32_t OnReferenceFrame(const uint64_t picture_id) override;
  void OnReceiveCodecChanged(const VideoCodecSettings& codec) override;
  // VCMReceiveStatsCallback.
  void OnReceiveRates(uint32_t bit_rate, uint32_t frame_rate) override;
  void OnDiscardedPackets(int discarded_packets) override;
  void OnFrameCounts(const FrameCounts& frame_counts) override;
  // VCMDecoderTimingCallback.
  void OnTimingReport(int decode_ms, int max_decode_ms, int current_delay_ms,
                      int target_delay_ms, int jitter_buffer_ms,
                      int min_playout_delay_ms, int render_delay_ms) override;
  // VCMNackRequestCallback.
  int32_t RequestRetransmission(const uint16_t* sequence_numbers,
                                uint16_t length) override;
  // RtpStreamListener.
  int32_t OnInitializeDecoder(int32_t id, int8_t payload_type,
                              const char* payload_name, int frequency,
                              uint8_t channels, uint32_t rate) override;
  void OnIncomingSSRCChanged(int32_t id, uint32_t ssrc) override;
  void OnIncomingCSRCChanged(int32_t id, uint32_t csrc, bool added) override;

 private:
  class ChannelStatsObserver;
  class EstimateSource;
  class ProtectionCallback;
  class RtcpPacketTypeCounterSlot;
  template <class Observer>
  class ObserverSlot;
  class BitrateSlot;
  class FrameCountSlot;
  class SendSideDelaySlot;

  static bool ChannelDecodeThreadFunction(void* obj);
  bool ChannelDecodeProcess();
  void StartDecodeThread();
  void StopDecodeThread();

  ModuleRtpRtcpImpl* CreateRtpRtcpModule();
  // The module of a layer index: 0 default, then simulcast, then removed.
  ModuleRtpRtcpImpl* GetRtpRtcpModule(size_t simulcast_idx) const;
  void ReserveRtpRtcpModules(size_t total_modules);
  void StopAndPark(ModuleRtpRtcpImpl* module);
  int32_t ApplyNackSetting(bool enable);
  int32_t ApplyFecSetting(bool enable, unsigned char payload_typeRED,
                          unsigned char payload_typeFEC);
  int SetSendExtension(RTPExtensionType type, bool enable, int id,
                       int* remembered_id);
  void UpdateHistograms();
  void UpdateHistogramsAsSender(int64_t now);
  void UpdateHistogramsAsReceiver(int64_t now);

  const int32_t channel_id_;
  const int32_t engine_id_;
  const uint32_t number_of_cores_;
  Clock* const clock_;
  const std::unique_ptr<BitrateSlot> send_bitrate_observer_;
  const std::unique_ptr<FrameCountSlot> send_frame_count_observer_;
  const std::unique_ptr<SendSideDelaySlot> send_side_delay_observer_;
  const std::unique_ptr<RtcpPacketTypeCounterSlot>
      rtcp_packet_type_counter_observer_;

  mutable rtc::CriticalSection callback_cs_;
  mutable rtc::CriticalSection rtp_rtcp_cs_;

  const std::unique_ptr<EstimateSource> estimate_source_;
  std::unique_ptr<ModuleRtpRtcpImpl> rtp_rtcp_;
  std::list<ModuleRtpRtcpImpl*> simulcast_rtp_rtcp_;
  std::list<ModuleRtpRtcpImpl*> removed_rtp_rtcp_;
  rtc::scoped_refptr<SimulcastPayloadRouter> send_payload_router_;
  const std::unique_ptr<ProtectionCallback> vcm_protection_callback_;

  VideoCodingModule* const vcm_;
  ViEReceiver vie_receiver_;
  ViESyncModule vie_sync_;

  const std::unique_ptr<ChannelStatsObserver> stats_observer_;
  VCMReceiveStatsCallback* vcm_receive_stats_callback_;
  FrameCounts receive_frame_counts_;
  IncomingVideoStream* incoming_video_stream_;

  ProcessThread* const module_process_thread_;
  ViEDecoderObserver* codec_observer_;
  bool do_key_frame_callback_request_;
  RtcpKeyFrameListener* const intra_frame_observer_;
  RttObserver* const rtt_stats_;
  PacedSender* const paced_sender_;
  PacedPacketRouter* const packet_router_;
  const std::unique_ptr<RtcpBandwidthListener> bandwidth_observer_;
  int send_timestamp_extension_id_;
  int absolute_send_time_extension_id_;
  int video_rotation_extension_id_;

  Transport* const external_transport_;

  bool decoder_reset_;
  VideoCodecSettings receive_codec_;
  bool wait_for_key_frame_;
  std::unique_ptr<ThreadWrapper> decode_thread_;
  uint16_t mtu_;
  const bool sender_;
  const bool disable_default_encoder_;
  const int nack_history_size_sender_;
  const int max_nack_reordering_threshold_;
  I420FrameCallback* pre_render_callback_;
  const std::unique_ptr<ReportBlockLossStats> report_block_stats_sender_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ViEChannel);
};

}  // namespace webrtc
