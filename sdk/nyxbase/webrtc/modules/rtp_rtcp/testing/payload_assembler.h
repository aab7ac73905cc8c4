#pragma once

// Test helpers around the payload formats: take every payload a packetizer
// gives for a frame, and rebuild a frame's bitstream from depacketized
// payloads the way a receiver's jitter buffer does (Annex B start codes
// before each H.264/H.265 NAL unit; VP8 and generic payloads as they are).

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {
namespace testing {

using Payload = std::vector<uint8_t>;

// Every payload of the frame; |room| is the buffer given to NextPacket
// (the maximum payload length). Fails the caller's expectations through the
// return value: empty when the first NextPacket fails.
inline std::vector<Payload> TakeAllPackets(RtpPacketizer* packetizer,
                                           size_t room) {
  std::vector<Payload> out;
  // Guard bytes behind the room catch writes past the reported size.
  std::vector<uint8_t> buffer(room + 16, 0xEE);
  bool last = false;
  while (!last) {
    size_t bytes = 0;
    if (!packetizer->NextPacket(buffer.data(), &bytes, &last))
      break;
    for (size_t i = room; i < buffer.size(); ++i) {
      if (buffer[i] != 0xEE)
        return {};
    }
    out.emplace_back(buffer.begin(), buffer.begin() + bytes);
  }
  return out;
}

// The NAL units of a frame: offsets and lengths of each, start codes left
// out, as an encoder hands them to the packetizer.
inline void FragmentationOf(const std::vector<size_t>& offsets,
                            const std::vector<size_t>& lengths,
                            RTPFragmentationHeader* f) {
  f->VerifyAndAllocateFragmentationHeader(offsets.size());
  f->fragmentationVectorSize = static_cast<uint16_t>(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    f->fragmentationOffset[i] = offsets[i];
    f->fragmentationLength[i] = lengths[i];
    f->fragmentationTimeDiff[i] = 0;
    f->fragmentationPlType[i] = 0;
  }
}

// Rebuilds an Annex B (H.264, H.265) or plain (VP8, generic) bitstream from
// the payloads of one stream. Add() answers false when the depacketizer
// refuses a payload.
class PayloadAssembler {
 public:
  explicit PayloadAssembler(RtpVideoCodecTypes codec)
      : codec_(codec), depacketizer_(RtpDepacketizer::Create(codec)) {}
  ~PayloadAssembler() { delete depacketizer_; }
  PayloadAssembler(const PayloadAssembler&) = delete;
  PayloadAssembler& operator=(const PayloadAssembler&) = delete;

  bool Add(const uint8_t* data, size_t size) {
    Payload copy(data, data + size);  // the depacketizer may write into it
    ParsedPayload parsed;
    if (!depacketizer_->Parse(&parsed, copy.data(), copy.size()))
      return false;
    last_ = parsed;
    last_.payload = nullptr;
    if (parsed.frame_type == kVideoFrameKey)
      ++key_payloads_;
    if (parsed.type.width != 0) {
      width_ = parsed.type.width;
      height_ = parsed.type.height;
    }
    const uint8_t* p = parsed.payload;
    const size_t n = parsed.payload_length;
    if (codec_ != kRtpVideoH264 && codec_ != kRtpVideoH265) {
      stream_.insert(stream_.end(), p, p + n);
      return true;
    }
    const RtpVideoHeaderH264& h = parsed.type.codecHeader.H264;
    if (h.packetization_type == kH264FuA) {
      if (parsed.type.isFirstPacket)
        StartCode();
      stream_.insert(stream_.end(), p, p + n);
    } else if (h.packetization_type == kH264StapA) {
      ++aggregates_;
      const size_t header = codec_ == kRtpVideoH264 ? 1 : 2;
      for (size_t pos = header; pos + 2 <= n;) {
        const size_t unit = (p[pos] << 8) | p[pos + 1];
        pos += 2;
        if (unit > n - pos)
          return false;
        StartCode();
        stream_.insert(stream_.end(), p + pos, p + pos + unit);
        pos += unit;
      }
    } else {
      StartCode();
      stream_.insert(stream_.end(), p, p + n);
    }
    return true;
  }

  const std::vector<uint8_t>& stream() const { return stream_; }
  void Clear() { stream_.clear(); }
  const ParsedPayload& last() const { return last_; }
  int key_payloads() const { return key_payloads_; }
  // STAP-A or AP payloads seen.
  int aggregates() const { return aggregates_; }
  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }

 private:
  void StartCode() {
    static const uint8_t kStart[] = {0, 0, 0, 1};
    stream_.insert(stream_.end(), kStart, kStart + 4);
  }

  const RtpVideoCodecTypes codec_;
  RtpDepacketizer* const depacketizer_;
  std::vector<uint8_t> stream_;
  ParsedPayload last_;
  int key_payloads_ = 0;
  int aggregates_ = 0;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
};

}  // namespace testing
}  // namespace webrtc
