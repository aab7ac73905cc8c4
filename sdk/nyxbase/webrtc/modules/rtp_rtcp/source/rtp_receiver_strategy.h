#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// What an RTP receiver does with a payload that depends on the media: the
// video strategy depacketizes, the audio one handles telephone events,
// comfort noise and RED. One per receiver.
class RtpReceiveStrategy {
 public:
  // A video strategy delivering to |sink| (not owned).
  static RtpReceiveStrategy* CreateVideoStrategy(RtpPayloadSink* sink);
  // An audio strategy delivering to |sink| and reporting received
  // telephone events to |telephone_listener| (neither owned).
  static RtpReceiveStrategy* CreateAudioStrategy(
      int32_t id, RtpPayloadSink* sink,
      RtpTelephoneEventListener* telephone_listener);

  virtual ~RtpReceiveStrategy();

  // 0, or -1 when the payload could not be handled.
  virtual int32_t ParseRtpPacket(WebRtcRTPHeader* rtp_header,
                                 const RtpPayloadSpecifics& specific_payload,
                                 bool is_red, const uint8_t* payload,
                                 size_t payload_length, int64_t timestamp_ms,
                                 bool is_first_packet) = 0;
  virtual TelephoneEventHandler* GetTelephoneEventHandler() = 0;
  virtual int GetPayloadTypeFrequency() const = 0;
  virtual RtpAliveState ProcessDeadOrAlive(
      uint16_t last_payload_length) const = 0;
  virtual bool ShouldReportCsrcChanges(uint8_t payload_type) const = 0;
  virtual int32_t OnNewPayloadTypeCreated(const char* payload_name,
                                          int8_t payload_type,
                                          uint32_t frequency) = 0;
  virtual int32_t InvokeOnInitializeDecoder(
      RtpStreamListener* listener, int32_t id, int8_t payload_type,
      const char* payload_name,
      const RtpPayloadSpecifics& specific_payload) const = 0;
  // Whether a change to |payload_type| is no decoder change (telephone
  // events, comfort noise); may adjust |specific_payload|.
  virtual void CheckPayloadChanged(int8_t payload_type,
                                   RtpPayloadSpecifics* specific_payload,
                                   bool* should_discard_changes);
  // The CSRC energies of the last packet; -1 where there are none.
  virtual int Energy(uint8_t array_of_energy[kRtpCsrcSize]) const;

  void GetLastMediaSpecificPayload(RtpPayloadSpecifics* payload) const;
  void SetLastMediaSpecificPayload(const RtpPayloadSpecifics& payload);

 protected:
  explicit RtpReceiveStrategy(RtpPayloadSink* sink);

  const std::unique_ptr<CriticalSectionWrapper> crit_;
  RtpPayloadSpecifics last_payload_;
  RtpPayloadSink* const sink_;
};

}  // namespace webrtc
