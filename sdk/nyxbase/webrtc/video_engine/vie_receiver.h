#pragma once

// The receive front end of one video channel: parses RTP with the
// registered header extensions, feeds the remote bitrate estimator and the
// receive statistics, unwraps RED/ULPFEC and RTX, and hands payloads,
// stamped with the sender's capture time, to the channel's video coding
// module. RTCP goes to the channel's RTP/RTCP modules and keeps the capture
// time estimate up to date.

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"

namespace webrtc {

class Clock;
class ModuleRtpRtcpImpl;
class ReceiveStatistics;
class RemoteBitrateEstimator;
class RemoteNtpTimeEstimator;
class RtpHeaderParser;
class RTPPayloadRegistry;
class RtpReceiver;
class VideoCodingModule;

class ViEReceiver : public RtpPayloadSink {
 public:
  static constexpr int kVideoClockHz = 90000;
  static constexpr int64_t kPacketLogIntervalMs = 60000;
  static constexpr size_t kRestoredPacketSize = 1500;
  static constexpr int kDefaultMaxReorderingThreshold = 50;

  // |clock| null: the real-time clock.
  ViEReceiver(int32_t channel_id, VideoCodingModule* module_vcm,
              RemoteBitrateEstimator* remote_bitrate_estimator,
              RtpStreamListener* rtp_feedback, Clock* clock = nullptr);
  ~ViEReceiver() override;

  void SetRtpRtcpModule(ModuleRtpRtcpImpl* module);
  // RTCP only: the simulcast layers' modules.
  void RegisterSimulcastRtpRtcpModules(
      const std::list<ModuleRtpRtcpImpl*>& rtp_modules);

  bool SetReceiveCodec(const VideoCodecSettings& video_codec);
  bool RegisterPayload(const VideoCodecSettings& video_codec);

  void SetNackStatus(bool enable, int max_nack_reordering_threshold);
  void SetRtxPayloadType(int payload_type, int associated_payload_type);
  void SetRtxSsrc(uint32_t ssrc);
  bool GetRtxSsrc(uint32_t* ssrc) const;
  bool IsFecEnabled() const;

  uint32_t GetRemoteSsrc() const;
  RtpReceiver* GetRtpReceiver() const;
  ReceiveStatistics* GetReceiveStatistics() const;
  RTPPayloadRegistry* GetPayloadRegistry() const;
  // RED packets taken, FEC packets among them and media packets rebuilt.
  FecPacketCounter GetFecPacketCounter() const;

  bool SetReceiveTimestampOffsetStatus(bool enable, int id);
  bool SetReceiveAbsoluteSendTimeStatus(bool enable, int id);
  bool SetReceiveVideoRotationStatus(bool enable, int id);
  bool SetReceiveVideoSvcLayerStatus(bool enable, int id);

  void StartReceive();
  void StopReceive();

  // 0, or -1 when not receiving or the packet is refused. |packet_time_us|
  // -1: the arrival is now.
  int ReceivedRTPPacket(const uint8_t* packet, size_t length,
                        int64_t packet_time_us);
  int ReceivedRTCPPacket(const uint8_t* packet, size_t length);

  // RtpPayloadSink: payloads from the RTP receiver, packets rebuilt by the
  // FEC receiver or restored from RTX.
  int32_t OnReceivedPayloadData(const uint8_t* payload_data,
                                size_t payload_size,
                                const WebRtcRTPHeader* rtp_header) override;
  bool OnRecoveredPacket(const uint8_t* packet, size_t packet_length) override;

 private:
  bool ReceivePacket(const uint8_t* packet, size_t packet_length,
                     const RTPHeader& header, bool in_order);
  bool ParseAndHandleEncapsulatingHeader(const uint8_t* packet,
                                         size_t packet_length,
                                         const RTPHeader& header);
  void NotifyReceiverOfFecPacket(const RTPHeader& header);
  bool IsPacketInOrder(const RTPHeader& header) const;
  bool IsPacketRetransmitted(const RTPHeader& header, bool in_order) const;
  bool SetExtension(bool enable, RTPExtensionType type, int id);
  void UpdateHistograms();

  rtc::CriticalSection receive_cs_;
  Clock* const clock_;
  const std::unique_ptr<RtpHeaderParser> rtp_header_parser_;
  const std::unique_ptr<RTPPayloadRegistry> rtp_payload_registry_;
  const std::unique_ptr<RtpReceiver> rtp_receiver_;
  const std::unique_ptr<ReceiveStatistics> rtp_receive_statistics_;
  const std::unique_ptr<FecReceiver> fec_receiver_;
  ModuleRtpRtcpImpl* rtp_rtcp_;
  std::list<ModuleRtpRtcpImpl*> rtp_rtcp_simulcast_;
  VideoCodingModule* const vcm_;
  RemoteBitrateEstimator* const remote_bitrate_estimator_;
  const std::unique_ptr<RemoteNtpTimeEstimator> ntp_estimator_;
  bool receiving_;
  uint8_t restored_packet_[kRestoredPacketSize];
  bool restored_packet_in_use_;
  // Set while the FEC receiver hands packets back (network thread only).
  bool processing_fec_;
  int64_t last_packet_log_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ViEReceiver);
};

}  // namespace webrtc
