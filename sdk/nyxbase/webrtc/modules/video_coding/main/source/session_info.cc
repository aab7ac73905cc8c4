#include "webrtc/modules/video_coding/main/source/session_info.h"

#include <string.h>

#include <algorithm>
#include <iterator>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/main/source/rtp_number_order.h"

namespace webrtc {
namespace {

const uint8_t kStartCode[kH264StartCodeLengthBytes] = {0, 0, 0, 1};
const int64_t kSelectiveErrorsRttMs = 100;
const float kLowPacketShare = 0.2f;
const float kHighPacketShare = 0.8f;

// Header bytes in front of the first length field of an aggregation
// packet; 0 for a packet that is not one.
size_t AggregationHeaderBytes(const VCMRtpPacket& packet) {
  const RtpVideoHeader& h = packet.codecSpecificHeader;
  if (h.codec == kRtpVideoH264 &&
      h.codecHeader.H264.packetization_type == kH264StapA)
    return 1;
  if (h.codec == kRtpVideoH265 &&
      h.codecHeader.H264.packetization_type == kH264StapA)
    return 2;
  return 0;
}

struct NaluSpan {
  size_t offset;  // in the packet
  size_t length;
};

// The NAL units of an aggregation packet. False, with the offending length
// in |bad_length|, when the header is missing, a length field is cut, a
// unit is empty or a unit ends past the packet.
bool ParseAggregation(const VCMRtpPacket& packet,
                      std::vector<NaluSpan>* units,
                      size_t* bad_length) {
  const size_t header = AggregationHeaderBytes(packet);
  const uint8_t* data = packet.dataPtr;
  const size_t size = packet.sizeBytes;
  *bad_length = 0;
  if (data == nullptr || size <= header)
    return false;
  size_t pos = header;
  while (pos < size) {
    if (size - pos < 2)
      return false;
    const size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (length == 0 || length > size - pos) {
      *bad_length = length;
      return false;
    }
    units->push_back(NaluSpan{pos, length});
    pos += length;
  }
  return true;
}

}  // namespace

VCMSessionInfo::VCMSessionInfo() {
  nal_starts_.reserve(10);
  Reset();
}

VCMSessionInfo::~VCMSessionInfo() {}

void VCMSessionInfo::Reset() {
  complete_ = false;
  decodable_ = false;
  frame_type_ = kVideoFrameDelta;
  packets_.clear();
  empty_seq_num_low_ = -1;
  empty_seq_num_high_ = -1;
  first_packet_seq_num_ = -1;
  last_packet_seq_num_ = -1;
  nal_starts_.clear();
}

bool VCMSessionInfo::AggregatedSize(const VCMRtpPacket& packet,
                                    size_t* required) {
  if (AggregationHeaderBytes(packet) == 0)
    return false;
  std::vector<NaluSpan> units;
  size_t bad = 0;
  if (!ParseAggregation(packet, &units, &bad))
    return false;
  size_t total = 0;
  for (const NaluSpan& u : units)
    total += u.length + (packet.insertStartCode ? kH264StartCodeLengthBytes : 0);
  *required = total;
  return true;
}

int VCMSessionInfo::HighSequenceNumber() const {
  if (packets_.empty())
    return empty_seq_num_high_;
  if (empty_seq_num_high_ == -1)
    return packets_.back().seqNum;
  return LatestSequenceNumber(packets_.back().seqNum,
                              static_cast<uint16_t>(empty_seq_num_high_));
}

int VCMSessionInfo::LowSequenceNumber() const {
  if (packets_.empty())
    return empty_seq_num_low_;
  return packets_.front().seqNum;
}

bool VCMSessionInfo::HaveFirstPacket() const {
  return !packets_.empty() && first_packet_seq_num_ != -1;
}

bool VCMSessionInfo::HaveLastPacket() const {
  return !packets_.empty() && last_packet_seq_num_ != -1;
}

size_t VCMSessionInfo::SessionLength() const {
  size_t length = 0;
  for (const VCMRtpPacket& p : packets_)
    length += p.sizeBytes;
  return length;
}

const RtpVideoHeaderVp8* VCMSessionInfo::FirstVp8Header() const {
  if (packets_.empty() ||
      packets_.front().codecSpecificHeader.codec != kRtpVideoVp8)
    return nullptr;
  return &packets_.front().codecSpecificHeader.codecHeader.VP8;
}

int VCMSessionInfo::PictureId() const {
  const RtpVideoHeaderVp8* h = FirstVp8Header();
  return h ? h->pictureId : kNoPictureId;
}

int VCMSessionInfo::TemporalId() const {
  const RtpVideoHeaderVp8* h = FirstVp8Header();
  return h ? h->temporalIdx : kNoTemporalIdx;
}

int VCMSessionInfo::Tl0PicId() const {
  const RtpVideoHeaderVp8* h = FirstVp8Header();
  return h ? h->tl0PicIdx : kNoTl0PicIdx;
}

bool VCMSessionInfo::LayerSync() const {
  const RtpVideoHeaderVp8* h = FirstVp8Header();
  return h ? h->layerSync : false;
}

size_t VCMSessionInfo::OffsetOf(PacketIterator it) {
  size_t offset = 0;
  for (PacketIterator p = packets_.begin(); p != it; ++p)
    offset += p->sizeBytes;
  return offset;
}

size_t VCMSessionInfo::BytesFrom(PacketIterator it) {
  size_t bytes = 0;
  for (; it != packets_.end(); ++it)
    bytes += it->sizeBytes;
  return bytes;
}

void VCMSessionInfo::ShiftAfter(uint8_t* frame_buffer,
                                PacketIterator it,
                                long k) {
  // |it| holds no bytes of its own at this point (the caller arranges
  // that). Growing, the tail still sits right behind the packets before
  // |it|; shrinking, it sits behind the bytes being removed.
  PacketIterator first = std::next(it);
  const size_t tail_start =
      OffsetOf(first) + (k < 0 ? static_cast<size_t>(-k) : 0);
  const size_t tail_bytes = BytesFrom(first);
  if (k > 0) {
    if (tail_bytes > 0)
      memmove(frame_buffer + tail_start + k, frame_buffer + tail_start,
              tail_bytes);
    for (size_t& s : nal_starts_) {
      if (s >= tail_start)
        s += k;
    }
  } else if (k < 0) {
    const size_t d = static_cast<size_t>(-k);
    // The removed bytes lie just before the tail; start codes in them go.
    nal_starts_.erase(
        std::remove_if(nal_starts_.begin(), nal_starts_.end(),
                       [&](size_t s) {
                         return s >= tail_start - d && s < tail_start;
                       }),
        nal_starts_.end());
    if (tail_bytes > 0)
      memmove(frame_buffer + tail_start - d, frame_buffer + tail_start,
              tail_bytes);
    for (size_t& s : nal_starts_) {
      if (s >= tail_start)
        s -= d;
    }
  }
  for (PacketIterator p = first; p != packets_.end(); ++p) {
    if (p->dataPtr != nullptr)
      p->dataPtr += k;
  }
}

int VCMSessionInfo::InsertBuffer(uint8_t* frame_buffer, PacketIterator it) {
  VCMRtpPacket& packet = *it;
  const uint8_t* source = packet.dataPtr;
  const size_t source_size = packet.sizeBytes;
  const size_t offset = OffsetOf(it);

  if (AggregationHeaderBytes(packet) > 0) {
    std::vector<NaluSpan> units;
    size_t bad_length = 0;
    if (!ParseAggregation(packet, &units, &bad_length)) {
      LOG(LS_ERROR) << static_cast<const void*>(this) << ": "
                    << "webrtc::VCMSessionInfo::InsertBuffer" << ": "
                    << (packet.codecSpecificHeader.codec == kRtpVideoH265
                            ? "H265 Packet is invalid"
                            : "H264 Packet is invalid")
                    << ", packetSize  = " << source_size
                    << ", naluSize  = " << bad_length;
      return -1;
    }
    size_t required = 0;
    for (const NaluSpan& u : units)
      required +=
          u.length + (packet.insertStartCode ? kH264StartCodeLengthBytes : 0);
    // The tail sits at |offset| while this packet has no bytes in place.
    packet.sizeBytes = 0;
    ShiftAfter(frame_buffer, it, static_cast<long>(required));
    uint8_t* write = frame_buffer + offset;
    for (const NaluSpan& u : units) {
      if (packet.insertStartCode) {
        nal_starts_.push_back(write - frame_buffer);
        memcpy(write, kStartCode, kH264StartCodeLengthBytes);
        write += kH264StartCodeLengthBytes;
      }
      memcpy(write, source + u.offset, u.length);
      write += u.length;
    }
    packet.dataPtr = frame_buffer + offset;
    packet.sizeBytes = required;
    return static_cast<int>(required);
  }

  const size_t start_code =
      packet.insertStartCode ? kH264StartCodeLengthBytes : 0;
  const size_t added = source_size + start_code;
  packet.sizeBytes = 0;
  ShiftAfter(frame_buffer, it, static_cast<long>(added));
  uint8_t* write = frame_buffer + offset;
  if (start_code > 0) {
    if (packet.codec == kVideoCodecH264 || packet.codec == kVideoCodecH265)
      nal_starts_.push_back(offset);
    memcpy(write, kStartCode, kH264StartCodeLengthBytes);
    write += kH264StartCodeLengthBytes;
  }
  if (source_size > 0)
    memcpy(write, source, source_size);
  packet.dataPtr = frame_buffer + offset;
  packet.sizeBytes = added;
  return static_cast<int>(added);
}

void VCMSessionInfo::InformOfEmptyPacket(uint16_t seq_num) {
  if (empty_seq_num_high_ == -1)
    empty_seq_num_high_ = seq_num;
  else
    empty_seq_num_high_ = LatestSequenceNumber(
        seq_num, static_cast<uint16_t>(empty_seq_num_high_));
  if (empty_seq_num_low_ == -1 ||
      IsNewerSequenceNumber(static_cast<uint16_t>(empty_seq_num_low_),
                            seq_num))
    empty_seq_num_low_ = seq_num;
}

void VCMSessionInfo::UpdateCompleteSession() {
  if (!HaveFirstPacket() || !HaveLastPacket())
    return;
  // A frame is whole when it runs without a gap from its first packet to
  // its marker packet.
  if (packets_.front().seqNum != first_packet_seq_num_ ||
      packets_.back().seqNum != last_packet_seq_num_)
    return;
  bool in_sequence = true;
  PacketIterator it = packets_.begin();
  PacketIterator prev = it;
  for (++it; it != packets_.end(); ++it) {
    if (static_cast<uint16_t>(prev->seqNum + 1) != it->seqNum) {
      in_sequence = false;
      break;
    }
    prev = it;
  }
  complete_ = in_sequence;
}

void VCMSessionInfo::UpdateDecodableSession(const FrameData& frame_data) {
  if (complete_ || decodable_)
    return;
  const float n = static_cast<float>(NumPackets());
  const float average = frame_data.rolling_average_packets_per_frame;
  if (frame_data.rtt_ms < kSelectiveErrorsRttMs ||
      frame_type_ == kVideoFrameKey || !HaveFirstPacket() ||
      (n <= kHighPacketShare * average && n > kLowPacketShare * average))
    return;
  decodable_ = true;
}

int VCMSessionInfo::InsertPacket(const VCMRtpPacket& packet,
                                 uint8_t* frame_buffer,
                                 VCMDecodeErrorMode decode_error_mode,
                                 const FrameData& frame_data) {
  if (packet.frameType == kEmptyFrame) {
    InformOfEmptyPacket(packet.seqNum);
    return 0;
  }
  if (packets_.size() >= static_cast<size_t>(kMaxPacketsInSession)) {
    LOG(LS_ERROR) << "Max number of packets per frame has been reached.";
    return -1;
  }

  // The newest stored packet that the new one does not precede.
  PacketList::reverse_iterator rit = packets_.rbegin();
  for (; rit != packets_.rend(); ++rit) {
    if (LatestSequenceNumber(packet.seqNum, rit->seqNum) == packet.seqNum)
      break;
  }
  if (rit != packets_.rend() && rit->seqNum == packet.seqNum &&
      rit->sizeBytes > 0)
    return -2;

  const FrameType old_frame_type = frame_type_;
  const int old_first = first_packet_seq_num_;
  const int old_last = last_packet_seq_num_;
  if (packet.codec == kVideoCodecH264) {
    // Every NAL unit of an H.264 frame has a first packet; the frame starts
    // at the oldest of them.
    frame_type_ = packet.frameType;
    if (packet.isFirstPacket &&
        (first_packet_seq_num_ == -1 ||
         IsNewerSequenceNumber(static_cast<uint16_t>(first_packet_seq_num_),
                               packet.seqNum)))
      first_packet_seq_num_ = packet.seqNum;
    if (packet.markerBit &&
        (last_packet_seq_num_ == -1 ||
         IsNewerSequenceNumber(packet.seqNum,
                               static_cast<uint16_t>(last_packet_seq_num_))))
      last_packet_seq_num_ = packet.seqNum;
  } else {
    bool out_of_bounds = false;
    if (packet.isFirstPacket && first_packet_seq_num_ == -1) {
      frame_type_ = packet.frameType;
      first_packet_seq_num_ = packet.seqNum;
    } else if (first_packet_seq_num_ != -1 &&
               IsNewerSequenceNumber(
                   static_cast<uint16_t>(first_packet_seq_num_),
                   packet.seqNum)) {
      out_of_bounds = true;
    }
    if (!out_of_bounds) {
      if (packet.markerBit && last_packet_seq_num_ == -1) {
        last_packet_seq_num_ = packet.seqNum;
      } else if (last_packet_seq_num_ != -1 &&
                 IsNewerSequenceNumber(
                     packet.seqNum,
                     static_cast<uint16_t>(last_packet_seq_num_))) {
        out_of_bounds = true;
      }
    }
    if (out_of_bounds) {
      LOG(LS_WARNING) << "Received packet with a sequence number which is out "
                         "of frame boundaries";
      frame_type_ = old_frame_type;
      first_packet_seq_num_ = old_first;
      last_packet_seq_num_ = old_last;
      return -3;
    }
  }

  if (packets_.empty())
    nal_starts_.clear();
  PacketIterator it = packets_.insert(rit.base(), packet);
  const int returned = InsertBuffer(frame_buffer, it);
  if (returned < 0) {
    // Nothing was written: leave the session as it was.
    packets_.erase(it);
    frame_type_ = old_frame_type;
    first_packet_seq_num_ = old_first;
    last_packet_seq_num_ = old_last;
    return -1;
  }
  UpdateCompleteSession();
  if (decode_error_mode == kWithErrors)
    decodable_ = true;
  else if (decode_error_mode == kSelectiveErrors)
    UpdateDecodableSession(frame_data);
  return returned;
}

VCMSessionInfo::PacketIterator VCMSessionInfo::FindNaluEnd(PacketIterator it) {
  if (it->completeNALU == kNaluEnd || it->completeNALU == kNaluComplete)
    return it;
  for (PacketIterator p = it; p != packets_.end(); ++p) {
    if (p != it && p != packets_.begin() &&
        ((p->completeNALU == kNaluComplete && p->sizeBytes > 0) ||
         p->completeNALU == kNaluStart))
      return std::prev(p);
    if (p->completeNALU == kNaluEnd)
      return p;
  }
  return std::prev(packets_.end());
}

size_t VCMSessionInfo::DeletePacketData(uint8_t* frame_buffer,
                                        PacketIterator start,
                                        PacketIterator end) {
  size_t removed = 0;
  for (PacketIterator p = start;; ++p) {
    removed += p->sizeBytes;
    p->sizeBytes = 0;
    p->dataPtr = nullptr;
    if (p == end)
      break;
  }
  if (removed > 0)
    ShiftAfter(frame_buffer, end, -static_cast<long>(removed));
  return removed;
}

size_t VCMSessionInfo::MakeDecodable(uint8_t* frame_buffer) {
  if (packets_.empty())
    return 0;
  size_t removed = 0;
  PacketIterator it = packets_.begin();
  if (it->completeNALU == kNaluIncomplete || it->completeNALU == kNaluEnd) {
    PacketIterator nalu_end = FindNaluEnd(it);
    removed += DeletePacketData(frame_buffer, it, nalu_end);
    it = nalu_end;
  }
  PacketIterator prev = it;
  for (; it != packets_.end(); ++it) {
    const bool start_of_nalu =
        it->completeNALU == kNaluStart || it->completeNALU == kNaluComplete;
    const bool in_sequence =
        it == prev || static_cast<uint16_t>(prev->seqNum + 1) == it->seqNum;
    if (!start_of_nalu && !in_sequence) {
      PacketIterator nalu_end = FindNaluEnd(it);
      removed += DeletePacketData(frame_buffer, it, nalu_end);
      it = nalu_end;
    }
    prev = it;
  }
  return removed;
}

void VCMSessionInfo::UpdateDataPointers(const uint8_t* old_base,
                                        const uint8_t* new_base) {
  // The start codes are kept as offsets and need no change.
  for (VCMRtpPacket& p : packets_) {
    if (p.dataPtr != nullptr)
      p.dataPtr = new_base + (p.dataPtr - old_base);
  }
}

void VCMSessionInfo::BuildFragmentation(const uint8_t* frame_buffer,
                                        size_t length,
                                        RTPFragmentationHeader* fragmentation) {
  (void)frame_buffer;
  std::vector<size_t> starts;
  for (size_t s : nal_starts_) {
    if (s + kH264StartCodeLengthBytes <= length)
      starts.push_back(s);
  }
  if (starts.empty())
    return;
  std::sort(starts.begin(), starts.end());
  fragmentation->VerifyAndAllocateFragmentationHeader(starts.size());
  fragmentation->fragmentationVectorSize =
      static_cast<uint16_t>(starts.size());
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : length;
    fragmentation->fragmentationOffset[i] = starts[i] + kH264StartCodeLengthBytes;
    fragmentation->fragmentationLength[i] =
        end - starts[i] - kH264StartCodeLengthBytes;
  }
}

}  // namespace webrtc
