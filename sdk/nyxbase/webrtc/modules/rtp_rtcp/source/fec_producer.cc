/*
 * Wraps RTP packets in RED and builds FEC for groups of media packets. AddRtpPacketAndGenerateFec
 * copies packets into the group and, at a frame end that closes it, has the ForwardErrorCorrection
 * object fill fec_packets_. The caller can then see this through FecAvailable and drain the result
 * with GetFecPackets, which also clears the group and its frame count. A RedPacket is filled in
 * order: CreateHeader first, since AssignPayload writes behind the header length recorded there.
 */
#include "webrtc/modules/rtp_rtcp/source/fec_producer.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

RedPacket::RedPacket(size_t length)
    : data_(new uint8_t[length]), length_(0), header_length_(0) {}

void RedPacket::CreateHeader(const uint8_t* rtp_header, size_t header_length,
                             int red_pl_type, int pl_type) {
  memcpy(data_.get(), rtp_header, header_length);
  // The marker bit stays; the payload type becomes RED's.
  data_[1] &= 0x80;
  // The byte holds only the marker bit here, so adding equals setting the low bits as long as
  // |red_pl_type| is below 128: 0x80 + 116 gives 0xF4.
  data_[1] += static_cast<uint8_t>(red_pl_type);
  // One block: F bit clear, the block's payload type.
  data_[header_length] = static_cast<uint8_t>(pl_type);
  header_length_ = header_length + 1;
}

void RedPacket::SetSeqNum(int seq_num) {
  WriteBigEndian16(data_.get() + 2, static_cast<uint16_t>(seq_num));
}

void RedPacket::AssignPayload(const uint8_t* payload, size_t length) {
  memcpy(data_.get() + header_length_, payload, length);
  length_ = header_length_ + length;
}

void RedPacket::ClearMarkerBit() {
  data_[1] &= 0x7F;
}

FecProducer::FecProducer(ForwardErrorCorrection* fec)
    : fec_(fec),
      num_frames_(0),
      num_first_partition_(0),
      min_num_media_packets_(1),
      params_(),
      new_params_() {}

FecProducer::~FecProducer() {
  DeletePackets();
}

void FecProducer::SetFecParameters(const FecProtectionParams* params,
                                   int num_first_partition) {
  // The first partition is at most a whole group.
  num_first_partition_ = std::min<int>(
      num_first_partition, ForwardErrorCorrection::kMaxMediaPackets);
  // Only parked here: a group under way keeps the parameters it began with, while the minimum
  // packet count below applies at once.
  new_params_ = *params;
  min_num_media_packets_ =
      params->fec_rate > kHighProtectionThreshold ? kMinMediaPackets : 1;
}

RedPacket* FecProducer::BuildRedPacket(const uint8_t* data_buffer,
                                       size_t payload_length,
                                       size_t rtp_header_length,
                                       int red_pl_type) {
  RedPacket* red_packet = new RedPacket(payload_length + 1 + rtp_header_length);
  int pl_type = data_buffer[1] & 0x7F;
  red_packet->CreateHeader(data_buffer, rtp_header_length, red_pl_type,
                           pl_type);
  red_packet->AssignPayload(data_buffer + rtp_header_length, payload_length);
  return red_packet;
}

int FecProducer::AddRtpPacketAndGenerateFec(const uint8_t* data_buffer,
                                            size_t payload_length,
                                            size_t rtp_header_length) {
  if (media_packets_fec_.empty())
    params_ = new_params_;
  const bool marker_bit = (data_buffer[1] & 0x80) != 0;
  // Packets past the limit stay outside the group and get no FEC protection, yet their marker bit
  // still counts a frame below.
  if (media_packets_fec_.size() < ForwardErrorCorrection::kMaxMediaPackets) {
    ForwardErrorCorrection::PacketPtr packet =
        std::make_shared<ForwardErrorCorrection::Packet>();
    packet->length = payload_length + rtp_header_length;
    memcpy(packet->data, data_buffer, packet->length);
    media_packets_fec_.push_back(packet);
  }
  if (!marker_bit)
    return 0;
  ++num_frames_;
  if (num_frames_ == params_.max_fec_frames ||
      (ExcessOverheadBelowMax() && MinimumMediaPacketsReached())) {
    int ret = fec_->GenerateFec(
        media_packets_fec_, static_cast<uint8_t>(params_.fec_rate),
        params_.fec_mask_type == 1 ? ForwardErrorCorrection::kFecMaskBursty
                                   : ForwardErrorCorrection::kFecMaskRandom,
        &fec_packets_);
    // Without FEC packets there is nothing for GetFecPackets to fetch, so the group is dropped
    // here. Otherwise the media packets stay, because GetFecPackets needs the header of the last
    // one.
    if (fec_packets_.empty()) {
      num_frames_ = 0;
      DeletePackets();
    }
    return ret;
  }
  return 0;
}

int FecProducer::Overhead() const {
  // Overhead in 1/256 of the FEC packets ULPFEC would make now.
  int num_fec_packets = ForwardErrorCorrection::GetNumberOfFecPackets(
      static_cast<int>(media_packets_fec_.size()), params_.fec_rate);
  // Needs a non-empty group, which holds in AddRtpPacketAndGenerateFec because the first packet is
  // stored before this runs. One FEC packet for 4 media packets gives 256 / 4 = 64; at a rate of
  // 20 the excess is 44, below the limit of 50.
  return (num_fec_packets << 8) / static_cast<int>(media_packets_fec_.size());
}

bool FecProducer::ExcessOverheadBelowMax() {
  return Overhead() - params_.fec_rate < kMaxExcessOverhead;
}

// Frames averaging two or more packets need one packet more. With a minimum of 4, 4 packets in 3
// frames (1.33 each) suffice, but 4 in 2 frames (2.0 each) do not.
bool FecProducer::MinimumMediaPacketsReached() {
  float avg_num_packets_frame =
      static_cast<float>(media_packets_fec_.size()) / num_frames_;
  if (avg_num_packets_frame < 2.0f) {
    return static_cast<int>(media_packets_fec_.size()) >=
           min_num_media_packets_;
  }
  return static_cast<int>(media_packets_fec_.size()) >=
         min_num_media_packets_ + 1;
}

bool FecProducer::FecAvailable() const {
  return !fec_packets_.empty();
}

size_t FecProducer::NumAvailableFecPackets() const {
  return fec_packets_.size();
}

std::vector<RedPacket*> FecProducer::GetFecPackets(int red_pl_type,
                                                   int fec_pl_type,
                                                   uint16_t first_seq_num,
                                                   size_t rtp_header_length) {
  std::vector<RedPacket*> fec_packets;
  fec_packets.reserve(fec_packets_.size());
  uint16_t sequence_number = first_seq_num;
  // Points into the group, so the group must not be empty and DeletePackets has to wait until the
  // loop is done.
  const ForwardErrorCorrection::Packet* last_media_packet =
      media_packets_fec_.back().get();
  while (!fec_packets_.empty()) {
    ForwardErrorCorrection::Packet* packet_to_send = fec_packets_.front();
    RedPacket* red_packet =
        new RedPacket(packet_to_send->length + 1 + rtp_header_length);
    red_packet->CreateHeader(last_media_packet->data, rtp_header_length,
                             red_pl_type, fec_pl_type);
    red_packet->SetSeqNum(sequence_number++);
    // CreateHeader kept the media packet's marker bit, which is set when that packet ended a
    // frame.
    red_packet->ClearMarkerBit();
    red_packet->AssignPayload(packet_to_send->data, packet_to_send->length);
    fec_packets.push_back(red_packet);
    fec_packets_.pop_front();
  }
  DeletePackets();
  num_frames_ = 0;
  return fec_packets;
}

void FecProducer::DeletePackets() {
  media_packets_fec_.clear();
}

}  // namespace webrtc
