#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/source/dtmf_queue.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class RTPSender;
class RtpTelephoneEventListener;

// Turns encoded audio frames into RTP packets for an audio RTPSender: the
// talk-spurt marker, RED (RFC 2198) for two-part payloads, the audio level
// extension, and queued telephone events (RFC 4733) sent in place of the
// audio while they last.
class RTPSenderAudio : public DtmfQueue {
 public:
  // RTP clock units per millisecond of telephone events.
  static constexpr uint32_t kEventSamplesPerMs = 8;
  // Quiet time after an event before the next one starts.
  static constexpr int64_t kEventGapMs = 100;
  static constexpr size_t kRedHeaderLength = 5;
  static constexpr size_t kMaxRedBlockLength = 1023;
  static constexpr uint16_t kMaxRedTimestampOffset = 0x3FFF;

  // |audio_feedback| may be null.
  RTPSenderAudio(int32_t id, Clock* clock, RTPSender* rtp_sender,
                 RtpTelephoneEventListener* audio_feedback);
  ~RTPSenderAudio() override;

  // A new record in |*payload| (owned by the caller) for regular payloads;
  // "telephone-event" only takes the type (no record), comfort noise of
  // another rate than 8, 16, 32 or 48 kHz is refused.
  int32_t RegisterAudioPayload(const char* payload_name, int8_t payload_type,
                               uint32_t frequency, uint8_t channels,
                               uint32_t rate, PayloadRecord** payload);

  // The clock the RTP sender takes start timestamps of audio in.
  int AudioFrequency() const { return 8000; }

  int32_t SendAudio(FrameType frame_type, int8_t payload_type,
                    uint32_t capture_timestamp, const uint8_t* payload_data,
                    size_t payload_size,
                    const RTPFragmentationHeader* fragmentation);

  int32_t SetAudioPacketSize(uint16_t packet_size_samples);
  // Level in -dBov, 0..127.
  int32_t SetAudioLevel(uint8_t level_dbov);
  // -1 turns RED off; below -1 is refused.
  int32_t SetRed(int8_t payload_type);
  int32_t Red(int8_t* payload_type) const;
  // -1 without a registered telephone-event payload type or a full queue.
  int32_t SendTelephoneEvent(uint8_t key, uint16_t time_ms, uint8_t level);

 private:
  bool MarkerBit(FrameType frame_type, int8_t payload_type);
  int32_t SendTelephoneEventPacket(bool ended, int8_t payload_type,
                                   uint32_t dtmf_timestamp, uint16_t duration,
                                   bool marker_bit);

  const int32_t id_;
  Clock* const clock_;
  RTPSender* const rtp_sender_;
  RtpTelephoneEventListener* const audio_feedback_;

  // Guards the settings' writers. The settings themselves are atomics, so
  // that a packet reads them without the lock.
  const std::unique_ptr<CriticalSectionWrapper> send_audio_critsect_;
  std::atomic<uint16_t> packet_size_samples_;

  // The event state below is the sending thread's alone.
  bool dtmf_event_is_on_;
  bool dtmf_event_first_packet_sent_;
  std::atomic<int8_t> dtmf_payload_type_;
  uint32_t dtmf_timestamp_;
  uint8_t dtmf_key_;
  uint32_t dtmf_length_samples_;
  uint8_t dtmf_level_;
  int64_t dtmf_time_last_sent_;
  uint32_t dtmf_timestamp_last_sent_;

  std::atomic<int8_t> red_payload_type_;
  std::atomic<int8_t> cngnb_payload_type_;
  std::atomic<int8_t> cngwb_payload_type_;
  std::atomic<int8_t> cngswb_payload_type_;
  std::atomic<int8_t> cngfb_payload_type_;
  std::atomic<uint8_t> audio_level_dbov_;
  // Only SendAudio (one thread) reads and writes these two.
  bool inband_vad_active_;
  int8_t last_payload_type_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RTPSenderAudio);
};

}  // namespace webrtc
