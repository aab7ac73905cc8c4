#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {
namespace testing {

// Builds RTP packets byte by byte for tests, independently of the sender:
//
//   std::vector<uint8_t> p = RtpPacketBuilder().Ssrc(0x1234).Seq(7)
//       .Element(3, {0x01, 0x02, 0x03}).Payload(100).Build();
//
// Elements are written in the order given in the one-byte form (or as raw
// bytes with RawExtension), and the block is zero-padded to 4 bytes.
class RtpPacketBuilder {
 public:
  RtpPacketBuilder& Version(uint8_t v) { version_ = v; return *this; }
  RtpPacketBuilder& Marker(bool m) { marker_ = m; return *this; }
  RtpPacketBuilder& PayloadType(uint8_t pt) { pt_ = pt; return *this; }
  RtpPacketBuilder& Seq(uint16_t seq) { seq_ = seq; return *this; }
  RtpPacketBuilder& Timestamp(uint32_t ts) { ts_ = ts; return *this; }
  RtpPacketBuilder& Ssrc(uint32_t ssrc) { ssrc_ = ssrc; return *this; }
  RtpPacketBuilder& Csrc(uint32_t csrc) { csrcs_.push_back(csrc); return *this; }
  RtpPacketBuilder& Profile(uint16_t profile) {
    profile_ = profile;
    has_ext_ = true;
    return *this;
  }
  // One element: id, then data.size() - 1 in the low nibble, then the data.
  RtpPacketBuilder& Element(uint8_t id, std::vector<uint8_t> data) {
    has_ext_ = true;
    ext_.push_back(static_cast<uint8_t>((id << 4) | ((data.size() - 1) & 0x0f)));
    ext_.insert(ext_.end(), data.begin(), data.end());
    return *this;
  }
  // Bytes put into the block as they are.
  RtpPacketBuilder& RawExtension(std::vector<uint8_t> bytes) {
    has_ext_ = true;
    ext_.insert(ext_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Overrides the block's length field (in words).
  RtpPacketBuilder& ExtensionWords(uint16_t words) {
    ext_words_ = words;
    return *this;
  }
  RtpPacketBuilder& Payload(size_t bytes, uint8_t fill = 0xAB) {
    payload_.assign(bytes, fill);
    return *this;
  }
  // Sets P and appends |count| padding bytes, the last holding |count|.
  RtpPacketBuilder& Padding(uint8_t count) { padding_ = count; return *this; }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> p;
    p.push_back(static_cast<uint8_t>((version_ << 6) | (padding_ ? 0x20 : 0) |
                                     (has_ext_ ? 0x10 : 0) |
                                     (csrcs_.size() & 0x0f)));
    p.push_back(static_cast<uint8_t>((marker_ ? 0x80 : 0) | (pt_ & 0x7f)));
    Put16(&p, seq_);
    Put32(&p, ts_);
    Put32(&p, ssrc_);
    for (uint32_t c : csrcs_)
      Put32(&p, c);
    if (has_ext_) {
      std::vector<uint8_t> block = ext_;
      while (block.size() % 4)
        block.push_back(0);
      Put16(&p, profile_);
      Put16(&p, ext_words_ >= 0 ? static_cast<uint16_t>(ext_words_)
                                : static_cast<uint16_t>(block.size() / 4));
      p.insert(p.end(), block.begin(), block.end());
    }
    p.insert(p.end(), payload_.begin(), payload_.end());
    if (padding_) {
      for (int i = 0; i + 1 < padding_; ++i)
        p.push_back(0);
      p.push_back(padding_);
    }
    return p;
  }

 private:
  static void Put16(std::vector<uint8_t>* p, uint16_t v) {
    p->push_back(static_cast<uint8_t>(v >> 8));
    p->push_back(static_cast<uint8_t>(v));
  }
  static void Put32(std::vector<uint8_t>* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v >> 16));
    Put16(p, static_cast<uint16_t>(v));
  }

  uint8_t version_ = 2;
  bool marker_ = false;
  uint8_t pt_ = 96;
  uint16_t seq_ = 0;
  uint32_t ts_ = 0;
  uint32_t ssrc_ = 0;
  std::vector<uint32_t> csrcs_;
  bool has_ext_ = false;
  uint16_t profile_ = 0xBEDE;
  std::vector<uint8_t> ext_;
  int ext_words_ = -1;
  std::vector<uint8_t> payload_;
  uint8_t padding_ = 0;
};

}  // namespace testing
}  // namespace webrtc
