#pragma once

#include <atomic>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"
#include "webrtc/modules/rtp_rtcp/source/seq_lock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class RtpReceiverImpl : public RtpReceiver {
 public:
  // Takes ownership of |strategy|.
  RtpReceiverImpl(int32_t id, Clock* clock,
                  RtpStreamListener* stream_listener,
                  RTPPayloadRegistry* registry,
                  RtpReceiveStrategy* strategy);
  ~RtpReceiverImpl() override;

  TelephoneEventHandler* GetTelephoneEventHandler() override;
  int32_t RegisterReceivePayload(const char* payload_name,
                                 int8_t payload_type, uint32_t frequency,
                                 uint8_t channels, uint32_t rate) override;
  int32_t DeRegisterReceivePayload(int8_t payload_type) override;
  bool IncomingRtpPacket(const RTPHeader& rtp_header, const uint8_t* payload,
                         size_t payload_length,
                         RtpPayloadSpecifics* payload_specific,
                         bool in_order) override;
  int NACK() const override;
  void SetNACKStatus(int method) override;
  bool Timestamp(uint32_t* timestamp) const override;
  bool LastReceivedTimeMs(int64_t* receive_time_ms) const override;
  uint32_t SSRC() const override;
  int32_t CSRCs(uint32_t array_of_csrc[kRtpCsrcSize]) const override;
  int32_t Energy(uint8_t array_of_energy[kRtpCsrcSize]) const override;

 private:
  // Also tells whether the packet starts a frame and, when it is of the
  // last payload type of an unchanged stream, sets |same_payload| and
  // |payload_specific| as CheckPayloadChanged would.
  // Called by the receiving thread only.
  void SetLastFrame(uint32_t timestamp, int64_t time_ms);
  void CheckSSRCChanged(const RTPHeader& rtp_header,
                        bool* is_first_packet_in_frame,
                        RtpPayloadSpecifics* payload_specific,
                        bool* same_payload);
  // The part of CheckSSRCChanged for a packet of the same stream.
  void ContinueStream(const RTPHeader& rtp_header,
                      int8_t last_received_payload_type,
                      bool* is_first_packet_in_frame,
                      RtpPayloadSpecifics* payload_specific,
                      bool* same_payload) const;
  void CheckCSRC(const WebRtcRTPHeader& rtp_header);
  int32_t CheckPayloadChanged(const RTPHeader& rtp_header,
                              uint8_t first_payload_byte, bool* is_red,
                              RtpPayloadSpecifics* payload_specific);

  Clock* const clock_;
  RTPPayloadRegistry* const registry_;
  const std::unique_ptr<RtpReceiveStrategy> strategy_;
  const int32_t id_;
  RtpStreamListener* const stream_listener_;

  const std::unique_ptr<CriticalSectionWrapper> crit_;
  // Written under |crit_| by the receiving thread, which reads it without.
  uint32_t ssrc_;
  // Written under |crit_| by the receiving thread only; read without the
  // lock to skip the CSRC comparison while a stream carries none.
  std::atomic<uint8_t> num_csrcs_;
  uint32_t current_remote_csrc_[kRtpCsrcSize];
  // The last frame's timestamp and receive time: written together by the
  // receiving thread alone (each new frame, each new stream) under
  // |frame_lock_|, so that the two read elsewhere belong to one frame; no
  // packet takes a lock for them.
  SeqLock frame_lock_;
  std::atomic<uint32_t> last_received_timestamp_;
  std::atomic<int64_t> last_received_frame_time_ms_;
  // Written and read by the receiving thread (under |crit_| with the SSRC
  // check, without it after the payload went out).
  std::atomic<uint16_t> last_received_sequence_number_;
  int nack_method_;
  // The strategy's last media payload, kept here too so that a packet of the
  // last payload type reads it without asking the strategy. Written (under
  // |crit_|) and read by the receiving thread only.
  RtpPayloadSpecifics last_media_specifics_;
};

}  // namespace webrtc
