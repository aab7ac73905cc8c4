#pragma once

// Streams of received video packets for the tests of the receive side:
// frames of N packets as the depacketizers describe them (VP8, H.264 single
// NAL units, STAP-A and FU-A), then a script of losses, reorderings and
// duplicates applied to the list. Payload bytes follow a pattern of the
// frame and packet index, so the assembled frame can be checked.
//
//   PacketStreamBuilder b(65534, 0xFFFFF000);   // both numbers wrap soon
//   b.AddVp8Frame(true, 3);
//   b.AddH264FuAFrame(false, 4, 500);
//   b.Drop(1);
//   b.Swap(2, 3);
//   for (const StreamPacket& p : b.packets()) buffer.InsertPacket(p.Packet(), ...);

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {
namespace testing {

struct StreamPacket {
  WebRtcRTPHeader rtp;
  std::vector<uint8_t> payload;
  int frame;  // index of the frame in the order added

  VCMRtpPacket Packet() const {
    return VCMRtpPacket(payload.empty() ? nullptr : payload.data(),
                        payload.size(), rtp);
  }
};

class PacketStreamBuilder {
 public:
  PacketStreamBuilder(uint16_t first_seq = 1000, uint32_t first_ts = 90000,
                      uint32_t ticks_per_frame = 3000)
      : seq_(first_seq), ts_(first_ts), ticks_(ticks_per_frame) {}

  // A VP8 frame of |count| packets of |bytes| each; picture ids and layer
  // fields as given (the "none" values by default).
  void AddVp8Frame(bool key, int count, size_t bytes = 100,
                   int16_t picture_id = kNoPictureId,
                   uint8_t temporal_id = kNoTemporalIdx,
                   int16_t tl0 = kNoTl0PicIdx, bool layer_sync = false) {
    for (int i = 0; i < count; ++i) {
      StreamPacket p = Base(key, i == count - 1, bytes, i);
      p.rtp.type.Video.codec = kRtpVideoVp8;
      p.rtp.type.Video.isFirstPacket = i == 0;
      RtpVideoHeaderVp8& vp8 = p.rtp.type.Video.codecHeader.VP8;
      vp8.InitRtpVideoHeaderVp8();
      vp8.pictureId = picture_id;
      vp8.temporalIdx = temporal_id;
      vp8.tl0PicIdx = tl0;
      vp8.layerSync = layer_sync;
      vp8.beginningOfPartition = i == 0;
      packets_.push_back(p);
    }
    NextFrame();
  }

  // |count| single NAL unit packets of |bytes| (NAL header byte included).
  void AddH264SingleNalFrame(bool key, int count, size_t bytes = 100) {
    for (int i = 0; i < count; ++i) {
      StreamPacket p = Base(key, i == count - 1, bytes, i);
      p.payload[0] = key ? 0x65 : 0x41;
      H264(&p, true, true, kH264SingleNalu, p.payload[0] & 0x1F);
      packets_.push_back(p);
    }
    NextFrame();
  }

  // One STAP-A packet holding NAL units of the given sizes.
  void AddH264StapAFrame(bool key, const std::vector<size_t>& nalu_sizes) {
    StreamPacket p = Base(key, true, 0, 0);
    p.payload.push_back(24);  // STAP-A
    uint8_t fill = 0;
    for (size_t size : nalu_sizes) {
      p.payload.push_back(static_cast<uint8_t>(size >> 8));
      p.payload.push_back(static_cast<uint8_t>(size));
      for (size_t k = 0; k < size; ++k)
        p.payload.push_back(k == 0 ? (key ? 0x65 : 0x41) : ++fill);
    }
    H264(&p, true, true, kH264StapA, key ? 5 : 1);
    packets_.push_back(p);
    NextFrame();
  }

  // One NAL unit cut into |count| FU-A fragments of |bytes| each. As the
  // depacketizer hands them over: the first starts with the rebuilt NAL
  // header, the others carry only their bytes.
  void AddH264FuAFrame(bool key, int count, size_t bytes = 500) {
    for (int i = 0; i < count; ++i) {
      StreamPacket p = Base(key, i == count - 1, bytes, i);
      if (i == 0)
        p.payload[0] = key ? 0x65 : 0x41;
      H264(&p, i == 0, i == count - 1, kH264FuA, key ? 5 : 1);
      packets_.push_back(p);
    }
    NextFrame();
  }

  // A packet with no payload (padding) that takes a sequence number.
  void AddEmptyPacket() {
    StreamPacket p = Base(false, false, 0, 0);
    p.rtp.frameType = kEmptyFrame;
    p.rtp.header.timestamp = ts_ - ticks_;
    packets_.push_back(p);
  }

  void SkipSequenceNumbers(uint16_t n) { seq_ = static_cast<uint16_t>(seq_ + n); }
  void SkipTimestamp(uint32_t ticks) { ts_ += ticks; }

  // The script.
  void Drop(size_t i) { packets_.erase(packets_.begin() + i); }
  void Swap(size_t i, size_t j) { std::swap(packets_[i], packets_[j]); }
  void Duplicate(size_t i) { packets_.insert(packets_.begin() + i + 1, packets_[i]); }
  void Reverse(size_t from, size_t to) {
    std::reverse(packets_.begin() + from, packets_.begin() + to);
  }

  std::vector<StreamPacket>& packets() { return packets_; }
  uint16_t next_sequence_number() const { return seq_; }
  uint32_t next_timestamp() const { return ts_; }

  // The byte of packet |index| of frame |frame| at |k|.
  static uint8_t PatternByte(int frame, int index, size_t k) {
    return static_cast<uint8_t>(frame * 31 + index * 7 + k);
  }

 private:
  StreamPacket Base(bool key, bool marker, size_t bytes, int index) {
    StreamPacket p;
    p.frame = frame_;
    p.rtp.header.payloadType = 96;
    p.rtp.header.sequenceNumber = seq_++;
    p.rtp.header.timestamp = ts_;
    p.rtp.header.markerBit = marker;
    p.rtp.frameType = key ? kVideoFrameKey : kVideoFrameDelta;
    p.payload.resize(bytes);
    for (size_t k = 0; k < bytes; ++k)
      p.payload[k] = PatternByte(frame_, index, k);
    return p;
  }

  static void H264(StreamPacket* p, bool first, bool nalu_end,
                   int packetization, uint8_t nalu_type) {
    p->rtp.type.Video.codec = kRtpVideoH264;
    p->rtp.type.Video.isFirstPacket = first;
    p->rtp.type.Video.lastPacketOfNalu = nalu_end;
    p->rtp.type.Video.codecHeader.H264.packetization_type = packetization;
    p->rtp.type.Video.codecHeader.H264.nalu_type = nalu_type;
  }

  void NextFrame() {
    ts_ += ticks_;
    ++frame_;
  }

  uint16_t seq_;
  uint32_t ts_;
  uint32_t ticks_;
  int frame_ = 0;
  std::vector<StreamPacket> packets_;
};

}  // namespace testing
}  // namespace webrtc
