#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"
#include "webrtc/modules/rtp_rtcp/source/fec_producer.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class RtpSenderInterface;

// Turns encoded video frames into RTP packets for a video RTPSender: cuts
// the frame with its codec's packetizer, writes layer and rotation
// information into the headers, and sends each packet plainly or in RED
// with ULPFEC packets made over one or more frames.
class RTPSenderVideo {
 public:
  // ULPFEC header and level-0 header, plus the RED block header.
  static constexpr size_t kFecPacketOverhead = 18 + 1;

  RTPSenderVideo(Clock* clock, RtpSenderInterface* rtp_sender);
  virtual ~RTPSenderVideo();

  virtual RtpVideoCodecTypes VideoCodecType() const;

  // Bytes each media packet leaves free for RED and FEC.
  size_t FecPacketOverhead() const;

  // A new record for the payload (owned by the caller).
  static PayloadRecord* CreateVideoPayload(const char* payload_name,
                                           int8_t payload_type,
                                           uint32_t max_bitrate);

  int32_t SendVideo(RtpVideoCodecTypes video_type, FrameType frame_type,
                    int8_t payload_type, uint32_t capture_timestamp,
                    int64_t capture_time_ms, const uint8_t* payload_data,
                    size_t payload_size,
                    const RTPFragmentationHeader* fragmentation,
                    const RtpVideoHeader* video_header);

  // The 8-byte full intra request of RFC 2032 over the RTP path.
  int32_t SendIntraRequest();

  void SetVideoCodecType(RtpVideoCodecTypes type);
  void SetMaxConfiguredBitrateVideo(uint32_t max_bitrate);
  uint32_t MaxConfiguredBitrateVideo() const;

  // Also resets both parameter sets to rate 0, one frame, random masks.
  void SetGenericFecStatus(bool enable, uint8_t payload_type_red,
                           uint8_t payload_type_fec);
  void GenericFecStatus(bool& enable, uint8_t& payload_type_red,
                        uint8_t& payload_type_fec) const;
  void SetFecParameters(const FecProtectionParams* delta_params,
                        const FecProtectionParams* key_params);

  void ProcessBitrate();
  uint32_t VideoBitrateSent() const;
  uint32_t FecOverheadRate() const;

  int SelectiveRetransmissions() const;
  int SetSelectiveRetransmissions(uint8_t settings);

 private:
  void SendVideoPacket(uint8_t* data_buffer, size_t payload_length,
                       size_t rtp_header_length, uint16_t seq_num,
                       uint32_t capture_timestamp, int64_t capture_time_ms,
                       StorageType storage);
  void SendVideoPacketAsRed(uint8_t* data_buffer, size_t payload_length,
                            size_t rtp_header_length, uint16_t video_seq_num,
                            uint32_t capture_timestamp,
                            int64_t capture_time_ms, StorageType media_packet_storage,
                            bool protect);

  RtpSenderInterface* const rtp_sender_;
  const std::unique_ptr<CriticalSectionWrapper> crit_;

  RtpVideoCodecTypes video_type_;
  uint32_t max_bitrate_;
  int32_t retransmission_settings_;

  ForwardErrorCorrection fec_;
  bool fec_enabled_;
  int8_t red_payload_type_;
  int8_t fec_payload_type_;
  FecProtectionParams delta_fec_params_;
  FecProtectionParams key_fec_params_;
  FecProducer producer_fec_;

  BitrateMeter fec_bitrate_;
  BitrateMeter video_bitrate_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RTPSenderVideo);
};

}  // namespace webrtc
