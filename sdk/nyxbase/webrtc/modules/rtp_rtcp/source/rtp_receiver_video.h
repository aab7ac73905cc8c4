#pragma once

#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

namespace webrtc {

// Degrees for the video orientation byte: 1, 2, 3 -> 90, 180, 270; else 0.
int CvoToRotation(uint8_t cvo_byte);

// Runs the codec's depacketizer and hands the payload with its video header
// to the engine's video receiver.
class RtpVideoReceiveStrategy : public RtpReceiveStrategy {
 public:
  explicit RtpVideoReceiveStrategy(RtpPayloadSink* sink);

  int32_t ParseRtpPacket(WebRtcRTPHeader* rtp_header,
                         const RtpPayloadSpecifics& specific_payload,
                         bool is_red, const uint8_t* payload,
                         size_t payload_length, int64_t timestamp_ms,
                         bool is_first_packet) override;
  TelephoneEventHandler* GetTelephoneEventHandler() override {
    return nullptr;
  }
  int GetPayloadTypeFrequency() const override { return 90000; }
  RtpAliveState ProcessDeadOrAlive(uint16_t) const override {
    return kRtpDead;
  }
  bool ShouldReportCsrcChanges(uint8_t) const override { return true; }
  int32_t OnNewPayloadTypeCreated(const char*, int8_t, uint32_t) override {
    return 0;
  }
  int32_t InvokeOnInitializeDecoder(
      RtpStreamListener* listener, int32_t id, int8_t payload_type,
      const char* payload_name,
      const RtpPayloadSpecifics& specific_payload) const override;

 private:
  // One depacketizer per codec, made once: they keep no state between
  // packets, so packets of any thread can share them.
  std::unique_ptr<RtpDepacketizer> depacketizers_[kRtpVideoH265 + 1];
};

}  // namespace webrtc
