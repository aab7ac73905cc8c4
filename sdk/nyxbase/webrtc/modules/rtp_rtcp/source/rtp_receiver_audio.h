#pragma once

#include <atomic>
#include <set>

#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_strategy.h"

namespace webrtc {

// The receive strategy of audio streams: learns the telephone-event and
// comfort-noise payload types, follows active telephone events (RFC 4733),
// strips a single-block RED wrapper and keeps the CSRC energies.
class RtpAudioReceiveStrategy : public RtpReceiveStrategy,
                                public TelephoneEventHandler {
 public:
  // At most this many telephone events of one packet are looked at.
  static constexpr size_t kMaxEventsPerPacket = 10;

  // |telephone_listener| (not owned; null for none) hears of every
  // received telephone event once, when it ends, with its length.
  RtpAudioReceiveStrategy(int32_t id, RtpPayloadSink* sink,
                          RtpTelephoneEventListener* telephone_listener);

  // TelephoneEventHandler.
  void SetForwardToDecoder(bool forward_to_decoder) override;
  bool ForwardToDecoder() const override;
  bool IsTelephoneEventPayloadType(int8_t payload_type) const override;

  int32_t ParseRtpPacket(WebRtcRTPHeader* rtp_header,
                         const RtpPayloadSpecifics& specific_payload,
                         bool is_red, const uint8_t* payload,
                         size_t payload_length, int64_t timestamp_ms,
                         bool is_first_packet) override;
  TelephoneEventHandler* GetTelephoneEventHandler() override { return this; }
  int GetPayloadTypeFrequency() const override;
  RtpAliveState ProcessDeadOrAlive(
      uint16_t last_payload_length) const override;
  bool ShouldReportCsrcChanges(uint8_t payload_type) const override;
  int32_t OnNewPayloadTypeCreated(const char* payload_name,
                                  int8_t payload_type,
                                  uint32_t frequency) override;
  int32_t InvokeOnInitializeDecoder(
      RtpStreamListener* listener, int32_t id, int8_t payload_type,
      const char* payload_name,
      const RtpPayloadSpecifics& specific_payload) const override;
  void CheckPayloadChanged(int8_t payload_type,
                           RtpPayloadSpecifics* specific_payload,
                           bool* should_discard_changes) override;
  int Energy(uint8_t array_of_energy[kRtpCsrcSize]) const override;

  // The events begun and not yet ended, for tests and statistics.
  std::set<uint8_t> ActiveTelephoneEvents() const;

 private:
  // Under the lock: whether |payload_type| is a CN type, and its rate.
  bool CngPayloadType(int8_t payload_type, uint32_t* frequency) const;
  int32_t ParseAudioCodecSpecific(WebRtcRTPHeader* rtp_header,
                                  const uint8_t* payload,
                                  size_t payload_length,
                                  const PayloadRecord::AudioPayload& audio,
                                  bool is_red);

  const int32_t id_;
  RtpTelephoneEventListener* const telephone_listener_;
  // The settings and the last frequency are atomics, written under |crit_|
  // (the frequency by the receiving thread alone), so that an audio packet
  // reads them without the lock; the lock stays for the events and the
  // energies.
  std::atomic<uint32_t> last_received_frequency_;
  std::atomic<bool> telephone_event_forward_to_decoder_;
  std::atomic<int8_t> telephone_event_payload_type_;
  uint32_t telephone_event_frequency_;
  std::atomic<int8_t> cng_nb_payload_type_;
  std::atomic<int8_t> cng_wb_payload_type_;
  std::atomic<int8_t> cng_swb_payload_type_;
  std::atomic<int8_t> cng_fb_payload_type_;
  std::set<uint8_t> telephone_event_reported_;
  uint8_t num_energy_;
  uint8_t current_remote_energy_[kRtpCsrcSize];
};

}  // namespace webrtc
