#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"

namespace webrtc {

class Clock;
class RTPPayloadRegistry;

// The per-stream entry point of received RTP media after the header parse:
// follows SSRC, payload-type and CSRC changes, (re)initialises the decoder
// through the stream listener and hands payloads to the media strategy.
class RtpReceiver {
 public:
  // Missing listeners and sink are replaced by process-wide no-op objects.
  // The registry is not owned and must outlive the receiver.
  static RtpReceiver* CreateVideoReceiver(int id, Clock* clock,
                                          RtpPayloadSink* incoming_payload_sink,
                                          RtpStreamListener* stream_listener,
                                          RTPPayloadRegistry* registry);
  static RtpReceiver* CreateAudioReceiver(
      int id, Clock* clock, RtpTelephoneEventListener* telephone_listener,
      RtpPayloadSink* incoming_payload_sink,
      RtpStreamListener* stream_listener, RTPPayloadRegistry* registry);

  virtual ~RtpReceiver() {}

  // None for video.
  virtual TelephoneEventHandler* GetTelephoneEventHandler() = 0;
  virtual int32_t RegisterReceivePayload(const char* payload_name,
                                         int8_t payload_type,
                                         uint32_t frequency, uint8_t channels,
                                         uint32_t rate) = 0;
  virtual int32_t DeRegisterReceivePayload(int8_t payload_type) = 0;
  // |payload_specific| is updated in place with the payload's parameters.
  virtual bool IncomingRtpPacket(const RTPHeader& rtp_header,
                                 const uint8_t* payload,
                                 size_t payload_length,
                                 RtpPayloadSpecifics* payload_specific,
                                 bool in_order) = 0;
  virtual int NACK() const = 0;
  virtual void SetNACKStatus(int method) = 0;
  virtual bool Timestamp(uint32_t* timestamp) const = 0;
  virtual bool LastReceivedTimeMs(int64_t* receive_time_ms) const = 0;
  virtual uint32_t SSRC() const = 0;
  virtual int32_t CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const = 0;
  virtual int32_t Energy(uint8_t array_of_energy[kRtpCsrcSize]) const = 0;
};

}  // namespace webrtc
