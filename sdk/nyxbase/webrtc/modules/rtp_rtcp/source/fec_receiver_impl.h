#pragma once

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {

class CriticalSectionWrapper;

class FecReceiverImpl : public FecReceiver {
 public:
  explicit FecReceiverImpl(RtpPayloadSink* callback);
  ~FecReceiverImpl() override;

  int32_t AddReceivedRedPacket(const RTPHeader& rtp_header,
                               const uint8_t* incoming_rtp_packet,
                               size_t packet_length,
                               uint8_t ulpfec_payload_type) override;
  int32_t ProcessReceivedFec() override;
  FecPacketCounter GetPacketCounter() const override;

 private:
  std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  RtpPayloadSink* const recovered_packet_callback_;
  ForwardErrorCorrection fec_;
  ForwardErrorCorrection::ReceivedPacketList received_packet_list_;
  ForwardErrorCorrection::RecoveredPacketList recovered_packet_list_;
  FecPacketCounter packet_counter_;

  RTC_DISALLOW_COPY_AND_ASSIGN(FecReceiverImpl);
};

}  // namespace webrtc
