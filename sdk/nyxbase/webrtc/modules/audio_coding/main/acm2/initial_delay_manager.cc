/*
 * Compares each arriving packet with the last one recorded to measure how much audio has come in
 * and which sequence numbers are missing. UpdateLastReceivedPacket handles arrivals and fills gaps
 * in hindsight; LatePackets is asked with the current receive time and fills in ahead of packets
 * that are overdue. Both work from the same record of the last packet and the learnt timestamp
 * step, and LatePackets moves that record forward over the sync packets it hands out. Buffering
 * runs from the first packet or a new codec until the timestamps span the initial delay, or until
 * it is disabled.
 */
#include "webrtc/modules/audio_coding/main/acm2/initial_delay_manager.h"

#include <string.h>

#include <algorithm>

namespace webrtc {
namespace acm2 {
namespace {

void ClearTypeHeader(WebRtcRTPHeader* h) {
  memset(&h->type, 0, sizeof(h->type));
  h->frameType = kEmptyFrame;
}

// Compares modulo 65536: 0 against 65535 gives a difference of 1 and is newer, the reverse gives
// 65535 and is not. At exactly half the range the larger number wins, so that just one of the two
// counts as newer. Equal numbers are not newer.
bool IsNewerSequence(uint16_t a, uint16_t b) {
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 0x8000)
    return a > b;
  return diff != 0 && diff < 0x8000;
}

}  // namespace

InitialDelayManager::SyncStream::SyncStream()
    : num_sync_packets(0), receive_timestamp(0), timestamp_step(0) {
  ClearTypeHeader(&rtp_info);
}

InitialDelayManager::InitialDelayManager(int initial_delay_ms,
                                         int late_packet_threshold)
    : last_packet_type_(kUndefinedPacket),
      last_receive_timestamp_(0),
      timestamp_step_(0),
      audio_payload_type_(kInvalidPayloadType),
      initial_delay_ms_(initial_delay_ms),
      buffered_audio_ms_(0),
      buffering_(true),
      playout_timestamp_(0),
      late_packet_threshold_(late_packet_threshold) {
  ClearTypeHeader(&last_packet_rtp_info_);
  // Marks that nothing is recorded yet. 255 lies outside RTP's seven-bit range, so a received
  // payload type cannot be mistaken for it.
  last_packet_rtp_info_.header.payloadType = kInvalidPayloadType;
}

void InitialDelayManager::UpdatePlayoutTimestamp(const RTPHeader& header,
                                                 int sample_rate_hz) {
  // The delay in samples is taken off the newest timestamp: 200 ms at 16 kHz is 3200. The product
  // is formed in 64 bits, and the unsigned subtraction may wrap, as RTP timestamps do.
  playout_timestamp_ =
      header.timestamp -
      static_cast<uint32_t>(static_cast<int64_t>(initial_delay_ms_) *
                            sample_rate_hz / 1000);
}

void InitialDelayManager::RecordLastPacket(const WebRtcRTPHeader& rtp_info,
                                           uint32_t receive_timestamp,
                                           PacketType type) {
  last_packet_type_ = type;
  last_receive_timestamp_ = receive_timestamp;
  last_packet_rtp_info_ = rtp_info;
}

void InitialDelayManager::UpdateLastReceivedPacket(
    const WebRtcRTPHeader& rtp_info,
    uint32_t receive_timestamp,
    PacketType type,
    bool new_codec,
    int sample_rate_hz,
    SyncStream* sync_stream) {
  // Cleared first, so that every early return below reports no sync packets.
  sync_stream->num_sync_packets = 0;
  const RTPHeader& header = rtp_info.header;
  const bool any_recorded =
      last_packet_rtp_info_.header.payloadType != kInvalidPayloadType;
  // Telephone events and packets that are not newer than the recorded one
  // change nothing.
  if (type == kAvtPacket ||
      (any_recorded &&
       !IsNewerSequence(header.sequenceNumber,
                        last_packet_rtp_info_.header.sequenceNumber))) {
    return;
  }
  if (new_codec || !any_recorded) {
    timestamp_step_ = 0;
    // This is the one place the audio payload type is set. A stream that opens with comfort noise
    // therefore gets no sync packets until a new codec is signalled.
    audio_payload_type_ =
        type == kAudioPacket ? header.payloadType : kInvalidPayloadType;
    RecordLastPacket(rtp_info, receive_timestamp, type);
    buffered_audio_ms_ = 0;
    buffering_ = true;
    UpdatePlayoutTimestamp(header, sample_rate_hz);
    return;
  }

  const uint32_t timestamp_increase =
      last_packet_type_ == kUndefinedPacket
          ? 0
          : header.timestamp - last_packet_rtp_info_.header.timestamp;

  // Buffered time is the distance between timestamps, so missing packets count as well. The first
  // packet adds nothing: with 20 ms packets and a 200 ms delay, the eleventh ends buffering. The
  // rate check keeps the division from zero.
  if (buffering_ && sample_rate_hz > 0) {
    buffered_audio_ms_ += static_cast<int>(
        static_cast<uint64_t>(timestamp_increase) * 1000 / sample_rate_hz);
    UpdatePlayoutTimestamp(header, sample_rate_hz);
    if (buffered_audio_ms_ >= initial_delay_ms_)
      buffering_ = false;
  }

  // Consecutive numbers, 0 after 65535 included.
  const uint16_t last_seq = last_packet_rtp_info_.header.sequenceNumber;
  if (header.sequenceNumber == static_cast<uint16_t>(last_seq + 1)) {
    // Between neighbouring numbers the increase is the duration of the earlier packet, which is a
    // valid step only if that packet was audio.
    if (last_packet_type_ == kAudioPacket)
      timestamp_step_ = timestamp_increase;
    RecordLastPacket(rtp_info, receive_timestamp, type);
    return;
  }

  // A gap: sync packets stand in for its numbers, leaving one place free on
  // each side (none after sync packets, which already took theirs).
  const int gap = static_cast<uint16_t>(header.sequenceNumber - last_seq - 1);
  int count = last_packet_type_ == kSyncPacket ? gap - 1 : gap - 2;
  count = std::min(count, kMaxSyncPackets);
  if (count > 0 && audio_payload_type_ != kInvalidPayloadType) {
    // No step learnt yet: the increase is spread evenly over the gap, for example 1920 over 6
    // intervals gives 320.
    if (timestamp_step_ == 0)
      timestamp_step_ = timestamp_increase / static_cast<uint32_t>(gap + 1);
    sync_stream->num_sync_packets = count;
    sync_stream->timestamp_step = timestamp_step_;
    sync_stream->rtp_info = rtp_info;
    sync_stream->rtp_info.header.payloadType = audio_payload_type_;
    // Counted back from the new packet, so when the cap applies it is the oldest part of the gap
    // that stays unfilled.
    sync_stream->rtp_info.header.sequenceNumber =
        static_cast<uint16_t>(header.sequenceNumber - (count + 1));
    sync_stream->rtp_info.header.timestamp =
        header.timestamp - timestamp_step_ * static_cast<uint32_t>(count + 1);
    sync_stream->receive_timestamp =
        receive_timestamp - timestamp_step_ * static_cast<uint32_t>(count + 1);
  }
  RecordLastPacket(rtp_info, receive_timestamp, type);
}

void InitialDelayManager::LatePackets(uint32_t timestamp_now,
                                      SyncStream* sync_stream) {
  sync_stream->num_sync_packets = 0;
  // A zero step would divide by zero below. After comfort noise, long pauses between packets are
  // normal and do not mean lateness.
  if (timestamp_step_ == 0 || last_packet_type_ == kCngPacket ||
      last_packet_type_ == kUndefinedPacket ||
      audio_payload_type_ == kInvalidPayloadType) {
    return;
  }
  // The unsigned difference stays right when the receive clock wraps. The limit is one above the
  // maximum because a place may still be taken off below.
  int late = static_cast<int>(std::min<uint32_t>(
      (timestamp_now - last_receive_timestamp_) / timestamp_step_,
      kMaxSyncPackets + 1));
  if (late < late_packet_threshold_)
    return;
  int offset;
  if (last_packet_type_ == kSyncPacket) {
    offset = 1;
  } else {
    // After a real packet the next number stays free in case it still arrives. Six steps late
    // after packet 11 thus gives five sync packets starting at 13.
    offset = 2;
    --late;
  }
  late = std::min(late, kMaxSyncPackets);
  sync_stream->num_sync_packets = late;
  // Possible with a low threshold: one step late after audio leaves nothing to insert, and the
  // record must then stay where it is.
  if (late <= 0) {
    sync_stream->num_sync_packets = 0;
    return;
  }
  sync_stream->rtp_info = last_packet_rtp_info_;
  sync_stream->rtp_info.header.payloadType = audio_payload_type_;
  sync_stream->rtp_info.header.sequenceNumber = static_cast<uint16_t>(
      last_packet_rtp_info_.header.sequenceNumber + offset);
  sync_stream->rtp_info.header.timestamp =
      last_packet_rtp_info_.header.timestamp + offset * timestamp_step_;
  sync_stream->receive_timestamp =
      last_receive_timestamp_ + offset * timestamp_step_;
  sync_stream->timestamp_step = timestamp_step_;

  // The recorded packet moves on as if the whole stream had been inserted.
  const uint32_t update = static_cast<uint32_t>(late + offset - 1);
  last_packet_rtp_info_.header.sequenceNumber = static_cast<uint16_t>(
      last_packet_rtp_info_.header.sequenceNumber + update);
  last_packet_rtp_info_.header.timestamp += update * timestamp_step_;
  last_receive_timestamp_ += update * timestamp_step_;
  last_packet_type_ = kSyncPacket;
}

bool InitialDelayManager::GetPlayoutTimestamp(uint32_t* playout_timestamp) {
  if (!buffering_)
    return false;
  *playout_timestamp = playout_timestamp_;
  return true;
}

}  // namespace acm2
}  // namespace webrtc
