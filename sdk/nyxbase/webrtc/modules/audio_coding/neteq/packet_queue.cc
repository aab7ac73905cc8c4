#include "webrtc/modules/audio_coding/neteq/packet_queue.h"

#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

namespace webrtc {

PacketQueue::~PacketQueue() {
  Flush();
}

void PacketQueue::Flush() {
  DeletePacketList(&queue_);
}

int PacketQueue::InsertPacket(NetEqPacket* packet) {
  if (!packet || packet->payload.empty()) {
    delete packet;
    return kInvalidPacket;
  }
  int result = kOK;
  if (queue_.size() >= max_packets_) {
    Flush();
    result = kFlushed;
  }
  // The first packet from the back that does not play after the new one.
  auto rit = queue_.rbegin();
  while (rit != queue_.rend() && packet->PlaysBefore(**rit))
    ++rit;
  if (rit != queue_.rend() &&
      (*rit)->header.timestamp == packet->header.timestamp) {
    // Same timestamp and it plays first: the queued copy is the better one.
    delete packet;
    return result;
  }
  auto pos = rit.base();
  if (pos != queue_.end() &&
      (*pos)->header.timestamp == packet->header.timestamp) {
    delete *pos;
    pos = queue_.erase(pos);
  }
  queue_.insert(pos, packet);
  return result;
}

int PacketQueue::InsertPacketList(NetEqPacketList* packets,
                                  DecoderRegistry* registry,
                                  uint8_t* current_speech_payload_type,
                                  uint8_t* current_cng_payload_type) {
  bool flushed = false;
  while (!packets->empty()) {
    NetEqPacket* packet = packets->front();
    const uint8_t pt = packet->header.payloadType;
    if (registry->IsComfortNoise(pt)) {
      if (*current_cng_payload_type != 0xFF && *current_cng_payload_type != pt) {
        *current_speech_payload_type = 0xFF;
        Flush();
        flushed = true;
      }
      *current_cng_payload_type = pt;
    } else if (!registry->IsDtmf(pt)) {
      if (*current_speech_payload_type != 0xFF &&
          *current_speech_payload_type != pt) {
        *current_cng_payload_type = 0xFF;
        Flush();
        flushed = true;
      }
      *current_speech_payload_type = pt;
    }
    packets->pop_front();
    const int result = InsertPacket(packet);
    if (result == kFlushed) {
      flushed = true;
    } else if (result != kOK) {
      DeletePacketList(packets);
      return result;
    }
  }
  return flushed ? kFlushed : kOK;
}

int PacketQueue::NextTimestamp(uint32_t* next_timestamp) const {
  if (Empty())
    return kBufferEmpty;
  if (!next_timestamp)
    return kInvalidPointer;
  *next_timestamp = queue_.front()->header.timestamp;
  return kOK;
}

int PacketQueue::NextHigherTimestamp(uint32_t timestamp,
                                     uint32_t* next_timestamp) const {
  if (Empty())
    return kBufferEmpty;
  if (!next_timestamp)
    return kInvalidPointer;
  for (const NetEqPacket* packet : queue_) {
    if (packet->header.timestamp >= timestamp) {
      *next_timestamp = packet->header.timestamp;
      return kOK;
    }
  }
  return kNotFound;
}

const RTPHeader* PacketQueue::NextRtpHeader() const {
  return Empty() ? nullptr : &queue_.front()->header;
}

NetEqPacket* PacketQueue::GetNextPacket(int* discard_count) {
  if (Empty())
    return nullptr;
  NetEqPacket* packet = queue_.front();
  queue_.pop_front();
  int discarded = 0;
  while (!Empty() && queue_.front()->header.timestamp == packet->header.timestamp) {
    delete queue_.front();
    queue_.pop_front();
    ++discarded;
  }
  if (discard_count)
    *discard_count = discarded;
  return packet;
}

int PacketQueue::DiscardNextPacket() {
  if (Empty())
    return kBufferEmpty;
  delete queue_.front();
  queue_.pop_front();
  return kOK;
}

bool PacketQueue::IsObsoleteTimestamp(uint32_t timestamp,
                                      uint32_t timestamp_limit,
                                      uint32_t horizon_samples) {
  return IsNewerTimestamp(timestamp_limit, timestamp) &&
         (horizon_samples == 0 ||
          IsNewerTimestamp(timestamp, timestamp_limit - horizon_samples));
}

int PacketQueue::DiscardOldPackets(uint32_t timestamp_limit,
                                   uint32_t horizon_samples) {
  while (!Empty() && queue_.front()->header.timestamp != timestamp_limit &&
         IsObsoleteTimestamp(queue_.front()->header.timestamp, timestamp_limit,
                             horizon_samples)) {
    DiscardNextPacket();
  }
  return kOK;
}

int PacketQueue::NumSamplesInBuffer(DecoderRegistry* registry,
                                    int last_decoded_length) const {
  int duration = last_decoded_length;
  int samples = 0;
  for (const NetEqPacket* packet : queue_) {
    AudioDecoder* decoder = registry->GetDecoder(packet->header.payloadType);
    if (decoder && !packet->sync) {
      if (!packet->primary)
        continue;
      const int d = decoder->PacketDuration(packet->payload.data(),
                                            packet->payload.size());
      if (d >= 0)
        duration = d;
    }
    samples += duration;
  }
  return samples;
}

void PacketQueue::IncrementWaitingTimes(int blocks) {
  for (NetEqPacket* packet : queue_)
    packet->waiting_time += blocks;
}

void PacketQueue::BufferStat(int* num_packets, int* max_num_packets) const {
  *num_packets = NumPacketsInBuffer();
  *max_num_packets = static_cast<int>(max_packets_);
}

}  // namespace webrtc
