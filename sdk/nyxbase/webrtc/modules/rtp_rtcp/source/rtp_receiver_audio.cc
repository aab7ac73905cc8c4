/*
 * Handles received audio RTP packets: it sorts them into speech, comfort noise and telephone
 * events and passes payloads on to the sink. Registering a codec stores the special payload types,
 * and later packets are told apart by comparing their type with these. ParseRtpPacket saves the
 * energies that came with the packet, then ParseAudioCodecSpecific tracks running telephone
 * events, marks the frame type and unwraps single-block RED. The lock crit_ guards the set of
 * running events and the writes of the energies, while a few single values are read as atomics on
 * the packet path.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"

namespace webrtc {

RtpReceiveStrategy* RtpReceiveStrategy::CreateAudioStrategy(
    int32_t id, RtpPayloadSink* sink,
    RtpTelephoneEventListener* telephone_listener) {
  return new RtpAudioReceiveStrategy(id, sink, telephone_listener);
}

// A payload type of -1 stands for not registered. A null listener is replaced here, so the packet
// code can call telephone_listener_ without a null check.
RtpAudioReceiveStrategy::RtpAudioReceiveStrategy(
    int32_t id, RtpPayloadSink* sink,
    RtpTelephoneEventListener* telephone_listener)
    : RtpReceiveStrategy(sink),
      id_(id),
      telephone_listener_(telephone_listener ? telephone_listener
                                             : NullRtpTelephoneEventListener()),
      last_received_frequency_(8000),
      telephone_event_forward_to_decoder_(false),
      telephone_event_payload_type_(-1),
      telephone_event_frequency_(8000),
      cng_nb_payload_type_(-1),
      cng_wb_payload_type_(-1),
      cng_swb_payload_type_(-1),
      cng_fb_payload_type_(-1),
      num_energy_(0) {
  last_payload_.Audio.channels = 1;
  memset(current_remote_energy_, 0, sizeof(current_remote_energy_));
}

void RtpAudioReceiveStrategy::SetForwardToDecoder(bool forward_to_decoder) {
  CriticalSectionScoped lock(crit_.get());
  telephone_event_forward_to_decoder_ = forward_to_decoder;
}

bool RtpAudioReceiveStrategy::ForwardToDecoder() const {
  CriticalSectionScoped lock(crit_.get());
  return telephone_event_forward_to_decoder_;
}

// Takes no lock, since it compares one atomic value that orders no other data. Until a type is
// registered the field is -1, which a 7-bit RTP payload type cannot equal.
bool RtpAudioReceiveStrategy::IsTelephoneEventPayloadType(
    int8_t payload_type) const {
  return telephone_event_payload_type_.load(std::memory_order_relaxed) ==
         payload_type;
}

std::set<uint8_t> RtpAudioReceiveStrategy::ActiveTelephoneEvents() const {
  CriticalSectionScoped lock(crit_.get());
  return telephone_event_reported_;
}

// Unset types hold -1, so a negative payload_type is turned away first; it would otherwise match
// an unset field. The frequency is written only when the result is true.
bool RtpAudioReceiveStrategy::CngPayloadType(int8_t payload_type,
                                             uint32_t* frequency) const {
  if (payload_type < 0)
    return false;
  if (cng_nb_payload_type_ == payload_type) {
    *frequency = 8000;
  } else if (cng_wb_payload_type_ == payload_type) {
    *frequency = 16000;
  } else if (cng_swb_payload_type_ == payload_type) {
    *frequency = 32000;
  } else if (cng_fb_payload_type_ == payload_type) {
    *frequency = 48000;
  } else {
    return false;
  }
  return true;
}

// Gives the rate stored by the last non-empty packet that was not a telephone event, or 8000
// before one arrives.
int RtpAudioReceiveStrategy::GetPayloadTypeFrequency() const {
  return static_cast<int>(
      last_received_frequency_.load(std::memory_order_relaxed));
}

RtpAliveState RtpAudioReceiveStrategy::ProcessDeadOrAlive(
    uint16_t last_payload_length) const {
  // Shorter payloads are comfort noise or telephone events: the peer is
  // there but silent.
  return last_payload_length < 10 ? kRtpNoRtp : kRtpDead;
}

bool RtpAudioReceiveStrategy::ShouldReportCsrcChanges(
    uint8_t payload_type) const {
  return !IsTelephoneEventPayloadType(static_cast<int8_t>(payload_type));
}

int32_t RtpAudioReceiveStrategy::OnNewPayloadTypeCreated(
    const char* payload_name, int8_t payload_type, uint32_t frequency) {
  CriticalSectionScoped lock(crit_.get());
  if (strncasecmp(payload_name, "telephone-event", 15) == 0) {
    telephone_event_payload_type_ = payload_type;
    // A rate below 1000 leaves the earlier one, 8000 at first. The divisor for event durations is
    // therefore never zero, and the longest result, 65535 * 1000 / 1000, still fits the 16-bit
    // milliseconds.
    if (frequency >= 1000)
      telephone_event_frequency_ = frequency;
  }
  if (strncasecmp(payload_name, "cn", 2) == 0) {
    // One comfort noise type is kept per clock rate, a later registration replacing the earlier.
    // Any other rate stores nothing and returns -1.
    switch (frequency) {
      case 8000:
        cng_nb_payload_type_ = payload_type;
        break;
      case 16000:
        cng_wb_payload_type_ = payload_type;
        break;
      case 32000:
        cng_swb_payload_type_ = payload_type;
        break;
      case 48000:
        cng_fb_payload_type_ = payload_type;
        break;
      default:
        return -1;
    }
  }
  return 0;
}

int32_t RtpAudioReceiveStrategy::InvokeOnInitializeDecoder(
    RtpStreamListener* listener, int32_t id, int8_t payload_type,
    const char* payload_name,
    const RtpPayloadSpecifics& specific_payload) const {
  if (listener->OnInitializeDecoder(
          id, payload_type, payload_name,
          static_cast<int>(specific_payload.Audio.frequency),
          specific_payload.Audio.channels,
          specific_payload.Audio.rate) == -1) {
    LOG(LS_ERROR) << "Failed to create decoder for payload type: "
                  << payload_name << "/" << static_cast<int>(payload_type);
    return -1;
  }
  return 0;
}

// Telephone events and comfort noise come in between the speech packets of a stream, so the flag
// tells the caller not to take them for a codec change. Comfort noise also gets its own clock rate
// written into specific_payload, for example 16000 for the type in cng_wb_payload_type_.
void RtpAudioReceiveStrategy::CheckPayloadChanged(
    int8_t payload_type, RtpPayloadSpecifics* specific_payload,
    bool* should_discard_changes) {
  CriticalSectionScoped lock(crit_.get());
  *should_discard_changes = false;
  if (telephone_event_payload_type_ == payload_type) {
    *should_discard_changes = true;
    return;
  }
  uint32_t frequency = 0;
  if (CngPayloadType(payload_type, &frequency)) {
    specific_payload->Audio.frequency = frequency;
    *should_discard_changes = true;
  }
}

int RtpAudioReceiveStrategy::Energy(
    uint8_t array_of_energy[kRtpCsrcSize]) const {
  CriticalSectionScoped lock(crit_.get());
  if (num_energy_ > 0 && num_energy_ <= kRtpCsrcSize)
    memcpy(array_of_energy, current_remote_energy_, num_energy_);
  return num_energy_;
}

int32_t RtpAudioReceiveStrategy::ParseRtpPacket(
    WebRtcRTPHeader* rtp_header, const RtpPayloadSpecifics& specific_payload,
    bool is_red, const uint8_t* payload, size_t payload_length, int64_t,
    bool) {
  TRACE_EVENT2("disabled-by-default-webrtc_rtp", "Audio::ParseRtp", "seqnum",
               rtp_header->header.sequenceNumber, "timestamp",
               rtp_header->header.timestamp);
  // The count comes from the CSRC list and must be set before the test below reads it. A packet
  // without CSRCs after one with them resets num_energy_ to 0, so Energy stops returning old
  // values.
  rtp_header->type.Audio.numEnergy = rtp_header->header.numCSRCs;
  // Only this thread writes the energies: a packet without any after one
  // without any changes nothing.
  if (rtp_header->type.Audio.numEnergy != 0 || num_energy_ != 0) {
    CriticalSectionScoped lock(crit_.get());
    num_energy_ = rtp_header->type.Audio.numEnergy;
    if (num_energy_ > 0 && num_energy_ <= kRtpCsrcSize) {
      memcpy(current_remote_energy_, rtp_header->type.Audio.arrOfEnergy,
             num_energy_);
    }
  }
  return ParseAudioCodecSpecific(rtp_header, payload, payload_length,
                                 specific_payload.Audio, is_red);
}

int32_t RtpAudioReceiveStrategy::ParseAudioCodecSpecific(
    WebRtcRTPHeader* rtp_header, const uint8_t* payload,
    size_t payload_length, const PayloadRecord::AudioPayload& audio,
    bool is_red) {
  // Leaving here keeps payload[0] from being read and payload_length - 1 from wrapping further
  // down. The stored frequency and the frame type stay as they were.
  if (payload_length == 0)
    return 0;
  const int8_t payload_type =
      static_cast<int8_t>(rtp_header->header.payloadType);
  bool telephone_event_packet = false;
  // Events that ended in this packet, reported once the lock is released.
  struct Ended {
    uint8_t event;
    uint16_t length_ms;
    uint8_t volume;
  };
  // Each event adds at most one entry and the loop is capped at the same constant, so the array
  // cannot overflow.
  Ended ended[kMaxEventsPerPacket];
  size_t num_ended = 0;
  telephone_event_packet = IsTelephoneEventPayloadType(payload_type);
  if (telephone_event_packet) {
    CriticalSectionScoped lock(crit_.get());
    // RFC 4733: four bytes per event.
    if (payload_length % 4 != 0)
      return -1;
    size_t number_of_events = payload_length / 4;
    if (number_of_events > kMaxEventsPerPacket)
      number_of_events = kMaxEventsPerPacket;
    for (size_t n = 0; n < number_of_events; ++n) {
      // Byte 0 is the event, byte 1 holds the end bit and six bits of volume, and bytes 2 and 3
      // the duration in clock ticks. For example, 05 8A 03 20 ends a running event 5 at volume 10
      // after 800 ticks, 100 ms at 8000 Hz.
      const uint8_t event = payload[4 * n];
      const bool end = (payload[4 * n + 1] & 0x80) != 0;
      auto it = telephone_event_reported_.find(event);
      // An event stays in the set from its first packet to its first end packet. Further packets
      // of a running event change nothing, and a repeated end finds no entry, so it is not
      // reported again. An end whose start was never seen is dropped the same way.
      if (it != telephone_event_reported_.end()) {
        if (end) {
          telephone_event_reported_.erase(it);
          // The end packet carries the event's whole duration.
          const uint32_t duration =
              (static_cast<uint32_t>(payload[4 * n + 2]) << 8) |
              payload[4 * n + 3];
          ended[num_ended++] = Ended{
              event,
              static_cast<uint16_t>(duration * 1000 /
                                    telephone_event_frequency_),
              static_cast<uint8_t>(payload[4 * n + 1] & 0x3F)};
        }
      } else if (!end) {
        telephone_event_reported_.insert(event);
      }
    }
  }
  // The lock's scope has closed by now, so a listener that calls back into this object does not do
  // so with crit_ held.
  for (size_t n = 0; n < num_ended; ++n) {
    telephone_listener_->OnPlayTelephoneEvent(id_, ended[n].event,
                                              ended[n].length_ms,
                                              ended[n].volume);
  }
  if (!telephone_event_packet)
    last_received_frequency_.store(audio.frequency, std::memory_order_relaxed);
  uint32_t cng_frequency = 0;
  if (CngPayloadType(payload_type, &cng_frequency)) {
    rtp_header->frameType = kAudioFrameCN;
    rtp_header->type.Audio.isCNG = true;
  } else {
    rtp_header->frameType = kAudioFrameSpeech;
    rtp_header->type.Audio.isCNG = false;
  }
  if (telephone_event_packet) {
    if (!telephone_event_forward_to_decoder_.load(std::memory_order_relaxed))
      return 0;
    // The set is ordered, so its first element is the lowest running event: with 3 and 20 running,
    // 3 is tested and the packet goes on to the sink.
    CriticalSectionScoped lock(crit_.get());
    // Only DTMF digits (events 0..15) are for the decoder.
    if (!telephone_event_reported_.empty() &&
        *telephone_event_reported_.begin() >= 16) {
      return 0;
    }
  }
  // The top bit of a RED block header says that another block follows. With it clear, one byte is
  // the whole header: 0x6F and 160 bytes after it give type 111 and 160 bytes for the sink. With
  // it set, the payload goes on whole, RED headers included.
  if (is_red && !(payload[0] & 0x80)) {
    // One block only: its header byte names the real payload type.
    rtp_header->header.payloadType = payload[0];
    return sink_->OnReceivedPayloadData(payload + 1, payload_length - 1,
                                        rtp_header);
  }
  rtp_header->type.Audio.channel = audio.channels;
  return sink_->OnReceivedPayloadData(payload, payload_length, rtp_header);
}

}  // namespace webrtc
