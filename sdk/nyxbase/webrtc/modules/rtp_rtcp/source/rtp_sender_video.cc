#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"

#include <string.h>

#include <memory>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_interface.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {
namespace {

const char kTraceCategory[] = "disabled-by-default-webrtc_rtp";
const size_t kMaxPacketLength = 1450;

uint8_t RotationByte(int32_t degrees) {
  switch (degrees) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

void ResetParams(FecProtectionParams* params) {
  params->fec_rate = 0;
  params->use_uep_protection = false;
  params->max_fec_frames = 1;
  params->fec_mask_type = 0;
}

}  // namespace

RTPSenderVideo::RTPSenderVideo(Clock* clock, RtpSenderInterface* rtp_sender)
    : rtp_sender_(rtp_sender),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      video_type_(kRtpVideoGeneric),
      max_bitrate_(0),
      retransmission_settings_(kRetransmitBaseLayer),
      fec_enabled_(false),
      red_payload_type_(-1),
      fec_payload_type_(-1),
      producer_fec_(&fec_),
      fec_bitrate_(clock, nullptr),
      video_bitrate_(clock, nullptr) {
  ResetParams(&delta_fec_params_);
  ResetParams(&key_fec_params_);
}

RTPSenderVideo::~RTPSenderVideo() {}

void RTPSenderVideo::SetVideoCodecType(RtpVideoCodecTypes type) {
  CriticalSectionScoped cs(crit_.get());
  video_type_ = type;
}

RtpVideoCodecTypes RTPSenderVideo::VideoCodecType() const {
  CriticalSectionScoped cs(crit_.get());
  return video_type_;
}

PayloadRecord* RTPSenderVideo::CreateVideoPayload(const char* payload_name,
                                                  int8_t /*payload_type*/,
                                                  uint32_t max_bitrate) {
  RtpVideoCodecTypes video_type = kRtpVideoGeneric;
  if (PayloadNameEquals(payload_name, "VP8", 3)) {
    video_type = kRtpVideoVp8;
  } else if (PayloadNameEquals(payload_name, "H264", 4)) {
    video_type = kRtpVideoH264;
  } else if (PayloadNameEquals(payload_name, "H265", 4)) {
    video_type = kRtpVideoH265;
  }
  PayloadRecord* payload = new PayloadRecord;
  memset(payload, 0, sizeof(*payload));
  strncpy(payload->name, payload_name, kRtpPayloadNameSize - 1);
  payload->name[kRtpPayloadNameSize - 1] = 0;
  payload->audio = false;
  payload->typeSpecific.Video.videoCodecType = video_type;
  payload->typeSpecific.Video.maxRate = max_bitrate;
  return payload;
}

void RTPSenderVideo::SendVideoPacket(uint8_t* data_buffer,
                                     size_t payload_length,
                                     size_t rtp_header_length,
                                     uint16_t seq_num,
                                     uint32_t capture_timestamp,
                                     int64_t capture_time_ms,
                                     StorageType storage) {
  if (rtp_sender_->SendMediaPacket(data_buffer, payload_length,
                                   rtp_header_length, capture_time_ms, storage,
                                   PacedSender::kNormalPriority) == 0) {
    video_bitrate_.Update(payload_length + rtp_header_length);
    TRACE_EVENT_INSTANT2(kTraceCategory, "Video::PacketNormal", "timestamp",
                         capture_timestamp, "seqnum", seq_num);
  } else {
    LOG(LS_WARNING) << "Failed to send video packet " << seq_num;
  }
}

void RTPSenderVideo::SendVideoPacketAsRed(uint8_t* data_buffer,
                                          size_t payload_length,
                                          size_t rtp_header_length,
                                          uint16_t media_seq_num,
                                          uint32_t capture_timestamp,
                                          int64_t capture_time_ms,
                                          StorageType media_packet_storage,
                                          bool protect) {
  std::unique_ptr<RedPacket> red_packet;
  std::vector<RedPacket*> fec_packets;
  StorageType fec_storage = kDontRetransmit;
  uint16_t next_fec_sequence_number = 0;
  {
    // Only the producer's work is done under the lock, not the sending.
    CriticalSectionScoped cs(crit_.get());
    red_packet.reset(FecProducer::BuildRedPacket(
        data_buffer, payload_length, rtp_header_length, red_payload_type_));
    if (protect) {
      producer_fec_.AddRtpPacketAndGenerateFec(data_buffer, payload_length,
                                               rtp_header_length);
    }
    uint16_t num_fec_packets =
        static_cast<uint16_t>(producer_fec_.NumAvailableFecPackets());
    if (num_fec_packets > 0) {
      next_fec_sequence_number =
          rtp_sender_->AllocateSequenceNumbers(num_fec_packets);
      fec_packets = producer_fec_.GetFecPackets(
          red_payload_type_, fec_payload_type_, next_fec_sequence_number,
          rtp_header_length);
      if (retransmission_settings_ & kRetransmitFECPackets)
        fec_storage = kAllowRetransmission;
    }
  }
  if (rtp_sender_->SendMediaPacket(
          red_packet->data(), red_packet->length() - rtp_header_length,
          rtp_header_length, capture_time_ms, media_packet_storage,
          PacedSender::kNormalPriority) == 0) {
    video_bitrate_.Update(red_packet->length());
    TRACE_EVENT_INSTANT2(kTraceCategory, "Video::PacketRed", "timestamp",
                         capture_timestamp, "seqnum", media_seq_num);
  } else {
    LOG(LS_WARNING) << "Failed to send RED packet " << media_seq_num;
  }
  // The FEC packets follow right behind the packet that completed the group.
  for (RedPacket* fec_packet : fec_packets) {
    if (rtp_sender_->SendMediaPacket(
            fec_packet->data(), fec_packet->length() - rtp_header_length,
            rtp_header_length, capture_time_ms, fec_storage,
            PacedSender::kNormalPriority) == 0) {
      fec_bitrate_.Update(fec_packet->length());
      TRACE_EVENT_INSTANT2(kTraceCategory, "Video::PacketFec", "timestamp",
                           capture_timestamp, "seqnum",
                           next_fec_sequence_number);
    } else {
      LOG(LS_WARNING) << "Failed to send FEC packet "
                      << next_fec_sequence_number;
    }
    delete fec_packet;
    ++next_fec_sequence_number;
  }
}

int32_t RTPSenderVideo::SendIntraRequest() {
  // RFC 2032, 5.2.1: a full intra request of packet type 192 and length 1,
  // followed by our SSRC.
  uint8_t data[8];
  data[0] = 0x80;
  data[1] = 192;
  data[2] = 0;
  data[3] = 1;
  WriteBigEndian32(data + 4, rtp_sender_->SSRC());
  TRACE_EVENT_INSTANT1(kTraceCategory, "Video::IntraRequest", "seqnum",
                       rtp_sender_->SequenceNumber());
  return rtp_sender_->SendMediaPacket(data, 0, 8, -1, kDontStore,
                                      PacedSender::kNormalPriority);
}

void RTPSenderVideo::SetGenericFecStatus(bool enable, uint8_t payload_type_red,
                                         uint8_t payload_type_fec) {
  CriticalSectionScoped cs(crit_.get());
  fec_enabled_ = enable;
  red_payload_type_ = static_cast<int8_t>(payload_type_red);
  fec_payload_type_ = static_cast<int8_t>(payload_type_fec);
  ResetParams(&delta_fec_params_);
  ResetParams(&key_fec_params_);
}

void RTPSenderVideo::GenericFecStatus(bool& enable, uint8_t& payload_type_red,
                                      uint8_t& payload_type_fec) const {
  CriticalSectionScoped cs(crit_.get());
  enable = fec_enabled_;
  payload_type_red = static_cast<uint8_t>(red_payload_type_);
  payload_type_fec = static_cast<uint8_t>(fec_payload_type_);
}

size_t RTPSenderVideo::FecPacketOverhead() const {
  {
    CriticalSectionScoped cs(crit_.get());
    if (!fec_enabled_)
      return 0;
  }
  // The RED and FEC packets carry the media packet's header, extensions
  // included. Asked outside the lock: the RTP sender calls in here under its
  // own.
  return ForwardErrorCorrection::PacketOverhead() + 1 +
         (rtp_sender_->RtpHeaderLength() - 12);
}

void RTPSenderVideo::SetFecParameters(const FecProtectionParams* delta_params,
                                      const FecProtectionParams* key_params) {
  CriticalSectionScoped cs(crit_.get());
  delta_fec_params_ = *delta_params;
  key_fec_params_ = *key_params;
}

int32_t RTPSenderVideo::SendVideo(RtpVideoCodecTypes video_type,
                                  FrameType frame_type, int8_t payload_type,
                                  uint32_t capture_timestamp,
                                  int64_t capture_time_ms,
                                  const uint8_t* payload_data,
                                  size_t payload_size,
                                  const RTPFragmentationHeader* fragmentation,
                                  const RtpVideoHeader* video_header) {
  if (payload_size == 0)
    return -1;

  std::unique_ptr<RtpPacketizer> packetizer(RtpPacketizer::Create(
      video_type, rtp_sender_->MaxDataPayloadLength(),
      video_header ? &video_header->codecHeader : nullptr, frame_type));
  if (!packetizer)
    return -1;

  StorageType storage;
  bool fec_enabled;
  {
    CriticalSectionScoped cs(crit_.get());
    const FecProtectionParams* fec_params =
        frame_type == kVideoFrameKey ? &key_fec_params_ : &delta_fec_params_;
    producer_fec_.SetFecParameters(fec_params, 0);
    storage = packetizer->GetStorageType(retransmission_settings_);
    fec_enabled = fec_enabled_;
  }

  // Once a frame is rotated, every packet carries the rotation element.
  CvoMode cvo_mode = kCvoNone;
  if (video_header && video_header->rotation != 0)
    cvo_mode = rtp_sender_->ActivateCvoExtension();

  const size_t rtp_header_length = rtp_sender_->RtpHeaderLength();
  if (rtp_header_length >= kMaxPacketLength)
    return -1;

  // The packetizer keeps the fragmentation of H.264 and H.265 frames; VP8
  // finds its partitions in its own header.
  packetizer->SetPayloadData(payload_data, payload_size,
                             video_type == kRtpVideoVp8 ? nullptr
                                                        : fragmentation);

  bool last = false;
  while (!last) {
    // Header and payload are written in full below: no clearing needed.
    uint8_t dataBuffer[kMaxPacketLength];
    size_t payload_bytes_in_packet = 0;
    if (!packetizer->NextPacket(&dataBuffer[rtp_header_length],
                                &payload_bytes_in_packet, &last)) {
      return -1;
    }
    if (rtp_header_length + payload_bytes_in_packet > kMaxPacketLength)
      return -1;

    const RtpVideoHeaderH264* h264 =
        video_header ? &video_header->codecHeader.H264 : nullptr;
    if (video_type == kRtpVideoH264 && h264 &&
        (h264->has_temporal_layer || h264->has_spatial_layer)) {
      rtp_sender_->BuildRtpHeaderWithLayers(
          dataBuffer, payload_type, last, capture_timestamp, capture_time_ms,
          h264->has_temporal_layer, h264->temporal_layer_id,
          h264->has_spatial_layer, h264->spatial_layer_id);
    } else {
      rtp_sender_->BuildRtpHeader(dataBuffer, payload_type, last,
                                  capture_timestamp, capture_time_ms, true);
    }

    if (cvo_mode == kCvoActivated) {
      RTPHeader rtp_header;
      ParseRtpHeader(dataBuffer, rtp_header_length + payload_bytes_in_packet,
                     &rtp_header, nullptr);
      rtp_sender_->RewriteVideoRotation(
          dataBuffer, rtp_header_length + payload_bytes_in_packet, rtp_header,
          RotationByte(video_header->rotation));
    }
    if (fec_enabled) {
      SendVideoPacketAsRed(dataBuffer, payload_bytes_in_packet,
                           rtp_header_length, rtp_sender_->SequenceNumber(),
                           capture_timestamp, capture_time_ms, storage,
                           packetizer->GetProtectionType() == kProtectedPacket);
    } else {
      SendVideoPacket(dataBuffer, payload_bytes_in_packet, rtp_header_length,
                      rtp_sender_->SequenceNumber(), capture_timestamp,
                      capture_time_ms, storage);
    }
  }
  TRACE_EVENT_INSTANT1(kTraceCategory, "Video", "timestamp",
                       rtp_sender_->Timestamp());
  return 0;
}

void RTPSenderVideo::ProcessBitrate() {
  video_bitrate_.Process();
  fec_bitrate_.Process();
}

uint32_t RTPSenderVideo::VideoBitrateSent() const {
  return video_bitrate_.BitrateLast();
}

uint32_t RTPSenderVideo::FecOverheadRate() const {
  return fec_bitrate_.BitrateLast();
}

int RTPSenderVideo::SelectiveRetransmissions() const {
  CriticalSectionScoped cs(crit_.get());
  return retransmission_settings_;
}

int RTPSenderVideo::SetSelectiveRetransmissions(uint8_t settings) {
  CriticalSectionScoped cs(crit_.get());
  retransmission_settings_ = settings;
  return 0;
}

void RTPSenderVideo::SetMaxConfiguredBitrateVideo(uint32_t max_bitrate) {
  CriticalSectionScoped cs(crit_.get());
  max_bitrate_ = max_bitrate;
}

uint32_t RTPSenderVideo::MaxConfiguredBitrateVideo() const {
  CriticalSectionScoped cs(crit_.get());
  return max_bitrate_;
}

}  // namespace webrtc
