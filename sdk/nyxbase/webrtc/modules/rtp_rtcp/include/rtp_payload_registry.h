#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// The media-specific rules of a payload registry. Stateless.
class RtpPayloadStrategy {
 public:
  // A new audio or video strategy, owned by the caller.
  static RtpPayloadStrategy* Create(bool handling_audio);

  virtual ~RtpPayloadStrategy() {}
  virtual bool CodecsMustBeUnique() const = 0;
  virtual bool PayloadIsCompatible(const PayloadRecord& payload,
                                   uint32_t frequency, uint8_t channels,
                                   uint32_t rate) const = 0;
  virtual void UpdatePayloadRate(PayloadRecord* payload,
                                 uint32_t rate) const = 0;
  virtual PayloadRecord* CreatePayloadType(const char* payload_name,
                                           int8_t payload_type,
                                           uint32_t frequency,
                                           uint8_t channels,
                                           uint32_t rate) const = 0;
  virtual int GetPayloadTypeFrequency(const PayloadRecord& payload) const = 0;
};

// The codec type a video payload name stands for ("VP8", "H264", "H265",
// "I420" ...; generic for any other name, none for "RED" and "ULPFEC").
RtpVideoCodecTypes VideoCodecTypeFromName(const char* payload_name);

// The payload types a receiving channel accepts, its RED and ULPFEC types
// and its RTX configuration. Every operation but the per-packet questions
// takes the registry's lock.
class RTPPayloadRegistry {
 public:
  // Takes ownership of |strategy|.
  explicit RTPPayloadRegistry(RtpPayloadStrategy* strategy);
  ~RTPPayloadRegistry();

  // 0 on success; |created| tells whether a new record was made.
  int32_t RegisterReceivePayload(const char* payload_name,
                                 int8_t payload_type, uint32_t frequency,
                                 uint8_t channels, uint32_t rate,
                                 bool* created_new_payload_type);
  int32_t DeRegisterReceivePayload(int8_t payload_type);
  int32_t ReceivePayloadType(const char* payload_name, uint32_t frequency,
                             uint8_t channels, uint32_t rate,
                             int8_t* payload_type) const;

  bool PayloadTypeToPayload(uint8_t payload_type,
                            const PayloadRecord** payload) const;
  bool GetPayloadSpecifics(uint8_t payload_type,
                           RtpPayloadSpecifics* specifics) const;
  int GetPayloadTypeFrequency(uint8_t payload_type) const;

  int8_t RedPayloadType() const;
  int8_t UlpfecPayloadType() const;
  int8_t LastReceivedPayloadType() const;
  void SetLastReceivedPayloadType(int8_t last_payload_type);
  // True when |media_payload_type| is the one reported last; otherwise it
  // is stored.
  bool ReportMediaPayloadType(uint8_t media_payload_type);

  void SetIncomingPayloadType(const RTPHeader& header);
  bool IsRed(const RTPHeader& header) const;
  bool IsRtx(const RTPHeader& header) const;
  bool IsEncapsulated(const RTPHeader& header) const;

  void SetRtxSsrc(uint32_t ssrc);
  bool GetRtxSsrc(uint32_t* ssrc) const;
  // |associated_payload_type| is the media type retransmissions restore
  // to; -1 leaves it to the last media packet seen.
  void SetRtxPayloadType(int payload_type, int associated_payload_type);
  bool RtxEnabled() const;

  // Rebuilds the media packet an RTX packet repeats into |restored_packet|
  // of |restored_capacity| bytes; |*packet_length| is the RTX packet's
  // length in and the restored one's out.
  bool RestoreRtxPacket(uint8_t* restored_packet, size_t restored_capacity,
                        const uint8_t* packet, size_t* packet_length,
                        uint32_t original_ssrc,
                        const RTPHeader& rtp_header) const;

 private:
  typedef std::map<int8_t, PayloadRecord*> PayloadMap;

  void DeregisterAudioCodecOrRedTypeRegardlessOfPayloadType(
      const char* payload_name, size_t name_length, uint32_t frequency,
      uint8_t channels, uint32_t rate);
  bool IsRtxInternal(const RTPHeader& header) const;
  // Copies the record of |payload_type| (or its absence) into |lookup_|;
  // called under |crit_| after each change of it.
  void PublishPayload(int8_t payload_type);

  // What a packet asks of its payload type, kept beside the map so that
  // the questions per packet (clock rate, specifics) take no lock. Written
  // under |crit_|; |sequence| is odd while a write is under way, and a
  // reader that saw it change reads again.
  struct PayloadLookup {
    std::atomic<uint32_t> sequence{0};
    // Bit 0: registered; bit 1: audio; bits 8..15: channels; bits 16..23:
    // the video codec type; bits 32..63: the clock rate.
    std::atomic<uint64_t> kind{0};
    // Audio: frequency (bits 0..31) and rate (bits 32..63); video: the
    // maximum rate (bits 32..63).
    std::atomic<uint64_t> rates{0};
  };
  // Whether |payload_type| is registered; its lookup words in |kind| and
  // |rates|.
  bool ReadPayload(uint8_t payload_type, uint64_t* kind,
                   uint64_t* rates) const;

  const std::unique_ptr<CriticalSectionWrapper> crit_;
  PayloadMap payload_type_map_;
  const std::unique_ptr<RtpPayloadStrategy> strategy_;
  // Read for every packet; written under |crit_| but read without it, so
  // that the per-packet questions (is it RTX, which type came last) take no
  // lock.
  std::atomic<int8_t> red_payload_type_;
  int8_t ulpfec_payload_type_;
  std::atomic<int8_t> incoming_payload_type_;
  std::atomic<int8_t> last_received_payload_type_;
  int8_t last_received_media_payload_type_;
  // |ssrc_rtx_| is stored before |rtx_| is set, so a reader that sees |rtx_|
  // sees the SSRC with it.
  std::atomic<bool> rtx_;
  int rtx_payload_type_;
  int rtx_associated_payload_type_;
  std::atomic<uint32_t> ssrc_rtx_;
  // By payload type as a byte (the map's key cast to uint8_t).
  PayloadLookup lookup_[256];
};

}  // namespace webrtc
