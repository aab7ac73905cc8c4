#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_send_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_interface.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class PacedSender;
class RTPSenderAudio;
class RTPSenderVideo;
class RtpTelephoneEventListener;
class SsrcRegistry;

// RTX mode bits.
enum RtxMode {
  kRtxOff = 0x0,
  kRtxRetransmitted = 0x1,
  kRtxRedundantPayloads = 0x2,
};

// The sending half of an RTP/RTCP module: the stream's SSRC, sequence
// numbers and timestamps, send payload types and header extensions, the
// packet history, NACK and RTX resends, padding, the hand-over to the pacer
// and the send statistics. Owns an audio or a video payload sender.
//
// Locks: the target bitrate lock is read before the send lock; the SSRC is
// read before the statistics lock is taken, so statistics -> send never
// nests. No lock of this class is held while a frame is in the payload
// sender or a packet is in the transport or the pacer.
class RTPSender : public RtpSenderInterface {
 public:
  static constexpr size_t kMaxPacketLength = 1450;
  static constexpr size_t kDefaultMaxPayloadLength = 1450 - 28;
  static constexpr uint16_t kDefaultPacketOverhead = 28;
  static constexpr size_t kMaxPaddingLength = 224;
  static constexpr size_t kRtxHeaderSize = 2;
  static constexpr int kNackByteCountSize = 60;
  static constexpr int64_t kNackAverageIntervalMs = 1000;
  static constexpr int64_t kSendSideDelayWindowMs = 1000;
  static constexpr int64_t kMinResendIntervalAddMs = 5;
  // Until the first target bitrate is set, NACK resends are held to the
  // pacer's start rate, so a receiver cannot ask for unbounded resends.
  static constexpr uint32_t kDefaultRetransmissionTargetBps = 300000;

  // |pacer|, |audio_feedback| and the observers may be null.
  RTPSender(int32_t id, bool audio, Clock* clock, Transport* transport,
            RtpTelephoneEventListener* audio_feedback, PacedSender* pacer,
            BitrateStatisticsObserver* bitrate_callback,
            FrameCountObserver* frame_count_observer,
            SendSideDelayObserver* send_side_delay_observer);
  ~RTPSender() override;

  void ProcessBitrate();
  uint16_t ActualSendBitrateKbit() const override;
  uint32_t VideoBitrateSent() const;
  uint32_t FecOverheadRate() const;
  uint32_t NackOverheadRate() const;
  void SetTargetSendBitrate(uint32_t bitrate_bps);
  uint32_t GetTargetBitrate();

  // Payload types.
  int32_t RegisterSendPayload(const char* payload_name, int8_t payload_type,
                          uint32_t frequency, uint8_t channels, uint32_t rate);
  int32_t DeregisterSendPayload(int8_t payload_type);
  int8_t SendPayloadType() const;
  int SendPayloadFrequency() const;

  void SetSendingStatus(bool enabled);
  void SetSendingMediaStatus(bool enabled);
  bool SendingMedia() const;

  void GetDataCounters(StreamDataCounters* rtp_stats,
                       StreamDataCounters* rtx_stats) const;

  uint32_t StartTimestamp() const;
  void SetStartTimestamp(uint32_t timestamp, bool force);
  // A new SSRC from the registry (the old one stays registered); 0 when the
  // SSRC was set from outside.
  uint32_t GenerateNewSsrc();
  void SetSSRC(uint32_t ssrc);
  uint16_t SequenceNumber() const override;
  void SetSequenceNumber(uint16_t seq);
  void SetCsrcs(const std::vector<uint32_t>& csrcs);

  int32_t SetMaxPayloadLength(size_t length, uint16_t packet_over_head);

  int32_t SendOutgoingData(FrameType frame_type, int8_t payload_type,
                           uint32_t capture_timestamp, int64_t capture_time_ms,
                           const uint8_t* payload_data, size_t payload_size,
                           const RTPFragmentationHeader* fragmentation,
                           const RtpVideoHeader* rtp_hdr = nullptr);

  // Header extensions.
  int32_t RegisterRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  bool IsRtpHeaderExtensionRegistered(RTPExtensionType type) override;
  int32_t DeregisterRtpHeaderExtension(RTPExtensionType type);
  size_t RtpHeaderExtensionTotalLength() const;
  uint16_t BuildRTPHeaderExtension(uint8_t* data_buffer, bool marker_bit);
  CvoMode ActivateCvoExtension() override;

  bool UpdateAudioLevel(uint8_t* rtp_packet, size_t rtp_packet_length,
                        const RTPHeader& rtp_header, bool is_voiced,
                        uint8_t dbov) const;
  bool RewriteVideoRotation(uint8_t* packet, size_t length,
                            const RTPHeader& rtp_header,
                            uint8_t rotation) override;

  // Pacer call-backs.
  bool TimeToSendPacket(uint16_t sequence_number, int64_t capture_time_ms,
                        bool retransmission);
  size_t TimeToSendPadding(size_t bytes);

  // NACK.
  int SelectiveRetransmissions() const;
  int SetSelectiveRetransmissions(uint8_t settings);
  void OnReceivedNACK(const std::list<uint16_t>& nack_sequence_numbers,
                      int64_t avg_rtt);
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  // Bytes resent, 0 when not found or resent too recently, -1 on failure.
  int32_t ResendPacket(uint16_t packet_id, int64_t min_resend_time = 0);
  bool ProcessNACKBitRate(uint32_t now);

  // RTX.
  void SetRtxStatus(int mode);
  int RtxStatus() const;
  uint32_t RtxSsrc() const;
  void SetRtxSsrc(uint32_t ssrc);
  void SetRtxPayloadType(int payload_type, int associated_payload_type);
  std::pair<int, int> RtxPayloadType() const;

  // RtpSenderInterface.
  uint32_t SSRC() const override;
  uint32_t Timestamp() const override;
  int32_t BuildRtpHeaderWithLayers(uint8_t* data_buffer, int8_t payload_type,
                                   bool marker_bit, uint32_t capture_timestamp,
                                   int64_t capture_time_ms, bool has_temporal,
                                   uint8_t temporal_id, bool has_spatial,
                                   uint8_t spatial_id) override;
  int32_t BuildRtpHeader(uint8_t* data_buffer, int8_t payload_type,
                         bool marker_bit, uint32_t capture_timestamp,
                         int64_t capture_time_ms,
                         bool timestamp_provided) override;
  size_t RtpHeaderLength() const override;
  uint16_t AllocateSequenceNumbers(uint16_t packets_to_send) override;
  size_t MaxPayloadLength() const override;
  size_t MaxDataPayloadLength() const override;
  size_t PacketOverhead() const override;
  int32_t SendMediaPacket(uint8_t* buffer, size_t payload_length,
                          size_t rtp_header_length, int64_t capture_time_ms,
                          StorageType storage, int priority) override;

  // Audio.
  int32_t SetAudioPacketSize(uint16_t packet_size_samples);
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);
  int32_t SetAudioLevel(uint8_t level_d_bov);
  int32_t SetRed(int8_t payload_type);
  int32_t Red(int8_t* payload_type) const;

  // Video.
  RtpVideoCodecTypes VideoCodecType() const;
  uint32_t MaxConfiguredBitrateVideo();
  int32_t SendIntraRequest();
  int32_t SetGenericFecStatus(bool enable, uint8_t payload_type_red,
                              uint8_t payload_type_fec);
  int32_t GenericFecStatus(bool* enable, uint8_t* payload_type_red,
                           uint8_t* payload_type_fec) const;
  int32_t SetFecParameters(const FecProtectionParams* delta_params,
                           const FecProtectionParams* key_params);

  void RegisterRtpStatisticsCallback(StreamDataCountersListener* callback);
  StreamDataCountersListener* GetRtpStatisticsCallback() const;

  void SetRtpState(const RtpState& rtp_state);
  RtpState GetRtpState() const;
  void SetRtxRtpState(const RtpState& rtp_state);
  RtpState GetRtxRtpState() const;

  // Whether the sequence number was set from outside (it then survives the
  // end of sending).
  bool SequenceNumberForced() const;
  // Packets the history had to drop (full at its limit) before they were
  // ever sent.
  uint32_t DroppedUnsentPackets() const;

 private:
  class BitrateReporter;

  // Maps a module-clock time to the pacer's clock.
  int64_t PacerTime(int64_t capture_time_ms) const;

  int32_t SelectPayloadType(int8_t payload_type, RtpVideoCodecTypes* video_type);
  int32_t BuildRtpHeaderLocked(uint8_t* data_buffer, int8_t payload_type,
                               bool marker_bit, uint32_t capture_timestamp,
                               int64_t capture_time_ms,
                               bool timestamp_provided);
  int32_t CreateRtpHeader(uint8_t* header, int8_t payload_type, uint32_t ssrc,
                          bool marker_bit, uint32_t timestamp,
                          uint16_t sequence_number,
                          const std::vector<uint32_t>& csrcs) const;
  uint8_t BuildTransmissionTimeOffsetExtension(uint8_t* data_buffer) const;
  uint8_t BuildAudioLevelExtension(uint8_t* data_buffer) const;
  uint8_t BuildAbsoluteSendTimeExtension(uint8_t* data_buffer) const;
  uint8_t BuildVideoRotationExtension(uint8_t* data_buffer) const;
  uint8_t BuildTransportSequenceNumberExtension(uint8_t* data_buffer) const;
  uint8_t BuildOneByteExtension(RTPExtensionType type, uint8_t value,
                                uint8_t* data_buffer) const;

  // Offset of |type|'s element header byte in the packet; -1 with the
  // warning when it cannot be found.
  int32_t FindHeaderExtensionPosition(RTPExtensionType type,
                                      const uint8_t* rtp_packet,
                                      size_t rtp_packet_length,
                                      const RTPHeader& rtp_header) const;
  void UpdateTransmissionTimeOffset(uint8_t* rtp_packet,
                                    size_t rtp_packet_length,
                                    const RTPHeader& rtp_header,
                                    int64_t time_diff_ms) const;
  bool MayHaveExtension(RTPExtensionType type) const;
  void UpdateAbsoluteSendTime(uint8_t* rtp_packet, size_t rtp_packet_length,
                              const RTPHeader& rtp_header,
                              int64_t now_ms) const;

  size_t SendPadData(size_t bytes, bool timestamp_provided, uint32_t timestamp,
                     int64_t capture_time_ms);
  size_t SendRedundantPayloads(size_t bytes);
  // |*refused| tells a packet that can never be sent (malformed, or too
  // long for the RTX wrap) from a transport failure.
  bool PrepareAndSendPacket(uint8_t* buffer, uint16_t length,
                            int64_t capture_time_ms, bool send_over_rtx,
                            bool is_retransmit, bool* refused);
  // False when the wrapped packet would not fit 1450 bytes.
  bool BuildRtxPacket(const uint8_t* buffer, size_t* length,
                      uint8_t* buffer_rtx);
  bool SendPacketToNetwork(const uint8_t* packet, size_t size);
  void UpdateDelayStatistics(int64_t capture_time_ms, int64_t now_ms);
  void UpdateNACKBitRate(uint32_t bytes, int64_t now);
  void UpdateRtpStats(const uint8_t* buffer, size_t packet_length,
                      const RTPHeader& header, bool is_rtx,
                      bool is_retransmit);
  bool IsFecPacket(const uint8_t* buffer, const RTPHeader& header) const;
  void BuildPaddingPacket(uint8_t* packet, size_t header_length);

  Clock* const clock_;
  int64_t clock_delta_ms_;
  std::unique_ptr<BitrateReporter> bitrates_;
  BitrateMeter total_bitrate_sent_;

  const int32_t id_;
  const bool audio_configured_;
  std::unique_ptr<RTPSenderAudio> audio_;
  std::unique_ptr<RTPSenderVideo> video_;

  PacedSender* const paced_sender_;
  int64_t last_capture_time_ms_sent_;
  const std::unique_ptr<CriticalSectionWrapper> send_critsect_;

  Transport* transport_;
  // Written under |send_critsect_|; the send path reads it without.
  std::atomic<bool> sending_media_;

  // Written under |send_critsect_|; the send path reads it without.
  std::atomic<size_t> max_payload_length_;
  uint16_t packet_over_head_;

  // Written under |send_critsect_|; an audio packet of the same payload
  // type as the last reads it without.
  std::atomic<int8_t> payload_type_;
  std::map<int8_t, PayloadRecord*> payload_type_map_;

  RtpHeaderExtensionMap rtp_header_extension_map_;
  // A bit for each extension type registered (1 << type), written under
  // |send_critsect_|: a packet skips the lock for the types never
  // registered.
  std::atomic<uint32_t> registered_extension_types_{0};
  int32_t transmission_time_offset_;
  uint32_t absolute_send_time_;
  int32_t rotation_;
  CvoMode cvo_mode_;
  uint16_t transport_sequence_number_;
  bool has_temporal_layer_;
  bool has_spatial_layer_;
  uint8_t temporal_layer_id_;
  uint8_t spatial_layer_id_;

  // NACK: resent byte counts of the last second, newest first.
  uint32_t nack_byte_count_times_[kNackByteCountSize];
  uint32_t nack_byte_count_[kNackByteCountSize];
  BitrateMeter nack_bitrate_;

  RtpPacketHistory packet_history_;

  // Statistics.
  const std::unique_ptr<CriticalSectionWrapper> statistics_crit_;
  std::map<int64_t, int64_t> send_delays_;
  FrameCounts frame_counts_;
  StreamDataCounters rtp_stats_;
  StreamDataCounters rtx_rtp_stats_;
  // Packets the full history dropped before they were ever sent.
  uint32_t dropped_unsent_packets_;
  StreamDataCountersListener* rtp_stats_callback_;
  FrameCountObserver* const frame_count_observer_;
  SendSideDelayObserver* const send_side_delay_observer_;

  // Identity.
  bool start_timestamp_forced_;
  uint32_t start_timestamp_;
  SsrcRegistry* const ssrc_db_;
  bool sequence_number_forced_;
  uint16_t sequence_number_;
  uint16_t sequence_number_rtx_;
  bool ssrc_forced_;
  // Written under |send_critsect_|; the statistics of a sent packet read
  // these two without it.
  std::atomic<uint32_t> ssrc_;
  uint32_t timestamp_;
  int64_t capture_time_ms_;
  int64_t last_timestamp_time_ms_;
  // Set by the send path without a lock.
  std::atomic<bool> media_has_been_sent_;
  bool last_packet_marker_bit_;
  std::vector<uint32_t> csrcs_;
  int rtx_;
  std::atomic<uint32_t> ssrc_rtx_;
  int rtx_payload_type_;
  std::map<int8_t, int8_t> rtx_payload_type_map_;

  const std::unique_ptr<CriticalSectionWrapper> target_bitrate_critsect_;
  uint32_t target_bitrate_;
  bool target_bitrate_set_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RTPSender);
};

}  // namespace webrtc
