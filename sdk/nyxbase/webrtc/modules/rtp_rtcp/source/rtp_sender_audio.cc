#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {
const char kTraceCategory[] = "disabled-by-default-webrtc_rtp";
}  // namespace

RTPSenderAudio::RTPSenderAudio(int32_t id, Clock* clock, RTPSender* rtp_sender,
                               RtpTelephoneEventListener* audio_feedback)
    : id_(id),
      clock_(clock),
      rtp_sender_(rtp_sender),
      audio_feedback_(audio_feedback),
      send_audio_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      packet_size_samples_(160),
      dtmf_event_is_on_(false),
      dtmf_event_first_packet_sent_(false),
      dtmf_payload_type_(-1),
      dtmf_timestamp_(0),
      dtmf_key_(0),
      dtmf_length_samples_(0),
      dtmf_level_(0),
      dtmf_time_last_sent_(0),
      dtmf_timestamp_last_sent_(0),
      red_payload_type_(-1),
      cngnb_payload_type_(-1),
      cngwb_payload_type_(-1),
      cngswb_payload_type_(-1),
      cngfb_payload_type_(-1),
      audio_level_dbov_(0),
      inband_vad_active_(false),
      last_payload_type_(-1) {}

RTPSenderAudio::~RTPSenderAudio() {}

int32_t RTPSenderAudio::SetAudioPacketSize(uint16_t packet_size_samples) {
  CriticalSectionScoped cs(send_audio_critsect_.get());
  packet_size_samples_ = packet_size_samples;
  return 0;
}

int32_t RTPSenderAudio::RegisterAudioPayload(const char* payload_name,
                                             int8_t payload_type,
                                             uint32_t frequency,
                                             uint8_t channels, uint32_t rate,
                                             PayloadRecord** payload) {
  if (PayloadNameEquals(payload_name, "cn", 2)) {
    CriticalSectionScoped cs(send_audio_critsect_.get());
    switch (frequency) {
      case 8000:
        cngnb_payload_type_ = payload_type;
        break;
      case 16000:
        cngwb_payload_type_ = payload_type;
        break;
      case 32000:
        cngswb_payload_type_ = payload_type;
        break;
      case 48000:
        cngfb_payload_type_ = payload_type;
        break;
      default:
        return -1;
    }
  } else if (PayloadNameEquals(payload_name, "telephone-event", 15)) {
    CriticalSectionScoped cs(send_audio_critsect_.get());
    // Events are never sent with a regular frame: no record.
    dtmf_payload_type_ = payload_type;
    return 0;
  }
  PayloadRecord* record = new PayloadRecord;
  memset(record, 0, sizeof(*record));
  record->typeSpecific.Audio.frequency = frequency;
  record->typeSpecific.Audio.channels = channels;
  record->typeSpecific.Audio.rate = rate;
  record->audio = true;
  strncpy(record->name, payload_name, kRtpPayloadNameSize - 1);
  record->name[kRtpPayloadNameSize - 1] = 0;
  *payload = record;
  return 0;
}

bool RTPSenderAudio::MarkerBit(FrameType frame_type, int8_t payload_type) {
  bool marker_bit = false;
  if (last_payload_type_ != payload_type) {
    if (payload_type != -1 &&
        (cngnb_payload_type_ == payload_type ||
         cngwb_payload_type_ == payload_type ||
         cngswb_payload_type_ == payload_type ||
         cngfb_payload_type_ == payload_type)) {
      // Comfort noise never starts a talk spurt.
      return false;
    }
    if (last_payload_type_ == -1) {
      if (frame_type != kAudioFrameCN) {
        // The first packet of the stream.
        return true;
      }
      inband_vad_active_ = true;
      return false;
    }
    // A payload type change starts a talk spurt.
    marker_bit = true;
  }
  if (frame_type == kAudioFrameCN) {
    inband_vad_active_ = true;
  } else if (inband_vad_active_) {
    inband_vad_active_ = false;
    marker_bit = true;
  }
  return marker_bit;
}

int32_t RTPSenderAudio::SendAudio(FrameType frame_type, int8_t payload_type,
                                  uint32_t capture_timestamp,
                                  const uint8_t* payload_data,
                                  size_t data_size,
                                  const RTPFragmentationHeader* fragmentation) {
  // The buffer bounds every packet, whatever the payload length setting.
  const size_t max_payload_length =
      std::min(rtp_sender_->MaxPayloadLength(), RTPSender::kMaxPacketLength);
  int8_t red_payload_type;
  uint8_t audio_level_dbov;
  int8_t dtmf_payload_type;
  uint16_t packet_size_samples;
  red_payload_type = red_payload_type_.load(std::memory_order_relaxed);
  audio_level_dbov = audio_level_dbov_.load(std::memory_order_relaxed);
  dtmf_payload_type = dtmf_payload_type_.load(std::memory_order_relaxed);
  packet_size_samples = packet_size_samples_.load(std::memory_order_relaxed);

  // Start a queued event once the last one has been over for 100 ms.
  if (!dtmf_event_is_on_ && PendingDtmf()) {
    int64_t delay_since_last_dtmf =
        clock_->TimeInMilliseconds() - dtmf_time_last_sent_;
    if (delay_since_last_dtmf > kEventGapMs) {
      dtmf_timestamp_ = capture_timestamp;
      uint16_t length_ms = 0;
      if (NextDtmf(&dtmf_key_, &length_ms, &dtmf_level_) >= 0) {
        dtmf_event_is_on_ = true;
        dtmf_event_first_packet_sent_ = false;
        dtmf_length_samples_ = kEventSamplesPerMs * length_ms;
        if (audio_feedback_) {
          audio_feedback_->OnPlayTelephoneEvent(id_, dtmf_key_, length_ms,
                                                dtmf_level_);
        }
      }
    }
  }

  // While an event lasts, it is sent instead of the audio.
  if (dtmf_event_is_on_) {
    if (frame_type == kEmptyFrame &&
        capture_timestamp - dtmf_timestamp_last_sent_ < packet_size_samples) {
      // Empty frames come every 10 ms; events go out once per packet.
      return 0;
    }
    dtmf_timestamp_last_sent_ = capture_timestamp;
    uint32_t dtmf_duration_samples = capture_timestamp - dtmf_timestamp_;
    bool ended = false;
    bool send = true;
    if (dtmf_length_samples_ > dtmf_duration_samples) {
      if (dtmf_duration_samples <= 0) {
        // Nothing to send yet.
        send = false;
      }
    } else {
      ended = true;
      dtmf_event_is_on_ = false;
      dtmf_time_last_sent_ = clock_->TimeInMilliseconds();
    }
    if (send) {
      if (dtmf_duration_samples > 0xFFFF) {
        // A long event is split into segments of at most 65535 units, each
        // restarting at the current timestamp.
        SendTelephoneEventPacket(ended, dtmf_payload_type, dtmf_timestamp_,
                                 0xFFFF, false);
        dtmf_timestamp_ = capture_timestamp;
        dtmf_duration_samples -= 0xFFFF;
        dtmf_length_samples_ -= 0xFFFF;
        return SendTelephoneEventPacket(
            ended, dtmf_payload_type, dtmf_timestamp_,
            static_cast<uint16_t>(dtmf_duration_samples), false);
      }
      if (SendTelephoneEventPacket(ended, dtmf_payload_type, dtmf_timestamp_,
                                   static_cast<uint16_t>(dtmf_duration_samples),
                                   !dtmf_event_first_packet_sent_) != 0) {
        return -1;
      }
      dtmf_event_first_packet_sent_ = true;
      return 0;
    }
    return 0;
  }

  if (data_size == 0 || payload_data == nullptr) {
    if (frame_type == kEmptyFrame) {
      // Not an error: nothing to send while comfort noise plays.
      return 0;
    }
    return -1;
  }

  uint8_t data_buffer[RTPSender::kMaxPacketLength];
  bool marker_bit = MarkerBit(frame_type, payload_type);

  int32_t rtp_header_length = 0;
  uint16_t timestamp_offset = 0;
  const bool red = red_payload_type >= 0 && fragmentation != nullptr &&
                   !marker_bit && fragmentation->fragmentationVectorSize > 1;
  if (red) {
    // The offset of the redundant block is the gap between this packet's
    // timestamp and the last one.
    uint32_t old_timestamp = rtp_sender_->Timestamp();
    rtp_header_length = rtp_sender_->BuildRtpHeader(
        data_buffer, red_payload_type, marker_bit, capture_timestamp,
        clock_->TimeInMilliseconds(), true);
    timestamp_offset =
        static_cast<uint16_t>(rtp_sender_->Timestamp() - old_timestamp);
  } else {
    rtp_header_length = rtp_sender_->BuildRtpHeader(
        data_buffer, payload_type, marker_bit, capture_timestamp,
        clock_->TimeInMilliseconds(), true);
  }
  if (rtp_header_length <= 0)
    return -1;
  const size_t header_length = static_cast<size_t>(rtp_header_length);
  if (max_payload_length < header_length + data_size) {
    // Too large payload buffer.
    return -1;
  }

  size_t payload_size = data_size;
  if (red && timestamp_offset <= kMaxRedTimestampOffset) {
    if (fragmentation->fragmentationVectorSize != 2) {
      // Only one redundant block is supported.
      return -1;
    }
    const size_t redundant_length = fragmentation->fragmentationLength[1];
    const size_t primary_length = fragmentation->fragmentationLength[0];
    if (redundant_length > kMaxRedBlockLength)
      return -1;
    // The RED headers add 5 bytes: refuse what would outgrow the buffer.
    if (header_length + kRedHeaderLength + redundant_length + primary_length >
            max_payload_length ||
        fragmentation->fragmentationOffset[1] + redundant_length > data_size ||
        fragmentation->fragmentationOffset[0] + primary_length > data_size) {
      LOG(LS_WARNING) << "RED packet of "
                      << header_length + kRedHeaderLength + redundant_length +
                             primary_length
                      << " bytes does not fit; frame dropped.";
      return -1;
    }
    uint8_t* red_header = data_buffer + header_length;
    red_header[0] = static_cast<uint8_t>(
        0x80 | fragmentation->fragmentationPlType[1]);
    const uint32_t offset_and_length =
        (static_cast<uint32_t>(timestamp_offset) << 10) |
        static_cast<uint32_t>(redundant_length);
    WriteBigEndian24(red_header + 1, offset_and_length);
    red_header[4] = fragmentation->fragmentationPlType[0];
    uint8_t* block = red_header + kRedHeaderLength;
    memcpy(block, payload_data + fragmentation->fragmentationOffset[1],
           redundant_length);
    memcpy(block + redundant_length,
           payload_data + fragmentation->fragmentationOffset[0],
           primary_length);
    payload_size = kRedHeaderLength + redundant_length + primary_length;
  } else if (fragmentation != nullptr &&
             fragmentation->fragmentationVectorSize > 0) {
    // Only the primary block, behind its one-byte RED header (also when the
    // redundant block is too old for the 14-bit offset).
    const size_t primary_length = fragmentation->fragmentationLength[0];
    if (header_length + 1 + primary_length > max_payload_length ||
        fragmentation->fragmentationOffset[0] + primary_length > data_size) {
      LOG(LS_WARNING) << "RED packet of " << header_length + 1 + primary_length
                      << " bytes does not fit; frame dropped.";
      return -1;
    }
    data_buffer[header_length] = fragmentation->fragmentationPlType[0];
    memcpy(data_buffer + header_length + 1,
           payload_data + fragmentation->fragmentationOffset[0],
           primary_length);
    payload_size = primary_length + 1;
  } else {
    memcpy(data_buffer + header_length, payload_data, data_size);
  }

  last_payload_type_ = payload_type;

  // The audio level goes into the extension the header reserved for it.
  RTPHeader rtp_header;
  ParseRtpHeader(data_buffer, header_length + payload_size, &rtp_header,
                 nullptr);
  rtp_sender_->UpdateAudioLevel(data_buffer, header_length + payload_size,
                                rtp_header, frame_type == kAudioFrameSpeech,
                                audio_level_dbov);
  TRACE_EVENT_INSTANT2(kTraceCategory, "Audio::Send", "timestamp",
                       rtp_sender_->Timestamp(), "seqnum",
                       rtp_sender_->SequenceNumber());
  return rtp_sender_->SendMediaPacket(data_buffer, payload_size, header_length,
                                      -1, kAllowRetransmission,
                                      PacedSender::kHighPriority);
}

int32_t RTPSenderAudio::SetAudioLevel(uint8_t level_dbov) {
  if (level_dbov > 127)
    return -1;
  CriticalSectionScoped cs(send_audio_critsect_.get());
  audio_level_dbov_ = level_dbov;
  return 0;
}

int32_t RTPSenderAudio::SetRed(int8_t payload_type) {
  if (payload_type < -1)
    return -1;
  CriticalSectionScoped cs(send_audio_critsect_.get());
  red_payload_type_ = payload_type;
  return 0;
}

int32_t RTPSenderAudio::Red(int8_t* payload_type) const {
  const int8_t red = red_payload_type_.load(std::memory_order_relaxed);
  if (red == -1)
    return -1;
  *payload_type = red;
  return 0;
}

int32_t RTPSenderAudio::SendTelephoneEvent(uint8_t key, uint16_t time_ms,
                                           uint8_t level) {
  if (dtmf_payload_type_.load(std::memory_order_relaxed) < 0)
    return -1;
  return AddDtmf(key, time_ms, level);
}

int32_t RTPSenderAudio::SendTelephoneEventPacket(bool ended,
                                                 int8_t dtmf_payload_type,
                                                 uint32_t dtmf_timestamp,
                                                 uint16_t duration,
                                                 bool marker_bit) {
  uint8_t dtmfbuffer[RTPSender::kMaxPacketLength];
  // The end packet is sent three times (RFC 4733 2.5.1.4).
  int send_count = ended ? 3 : 1;
  int32_t result = 0;
  do {
    int32_t header_length = rtp_sender_->BuildRtpHeader(
        dtmfbuffer, dtmf_payload_type, marker_bit, dtmf_timestamp,
        clock_->TimeInMilliseconds(), true);
    if (header_length <= 0)
      return -1;
    // A plain 12-byte header: no CSRCs, no extensions.
    dtmfbuffer[0] &= 0xE0;
    dtmfbuffer[12] = dtmf_key_;
    const uint8_t end_bit = ended ? 0x80 : 0x00;
    dtmfbuffer[13] = static_cast<uint8_t>(end_bit | dtmf_level_);
    WriteBigEndian16(dtmfbuffer + 14, duration);
    TRACE_EVENT_INSTANT2(kTraceCategory, "Audio::SendTelephoneEvent",
                         "timestamp", dtmf_timestamp, "seqnum",
                         rtp_sender_->SequenceNumber());
    result = rtp_sender_->SendMediaPacket(dtmfbuffer, 4, 12, -1,
                                          kAllowRetransmission,
                                          PacedSender::kHighPriority);
    send_count--;
  } while (send_count > 0 && result == 0);
  return result;
}

}  // namespace webrtc
