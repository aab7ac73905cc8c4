/*
 * Appends RTCP packets in network byte order to one growing vector, with each packet method
 * returning the builder so that calls chain. Begin writes a four-byte header whose length is still
 * zero and notes where it starts, and Done later fills the length in at that place. Sr, Rr and
 * Nack leave their packet open for Block or NackEntry and need a closing Done; the other packet
 * methods call it themselves. Done must come before the next packet begins, because only the
 * latest start is remembered.
 */
#pragma once

// Builds compound RTCP datagrams byte by byte, independently of our own
// writers, for tests of the receive side.
//
//   RtcpPacketBytes p;
//   p.Rr(0x1111).Block(kOurSsrc, 0, 0, 100, 0, lsr, dlsr).Done();
//   p.Pli(0x1111, kOurSsrc);

#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {
namespace testing {

class RtcpPacketBytes {
 public:
  // SR with sender info; report blocks follow with Block, then Done.
  RtcpPacketBytes& Sr(uint32_t ssrc, uint32_t ntp_secs, uint32_t ntp_frac,
                      uint32_t rtp_ts, uint32_t packets = 0,
                      uint32_t octets = 0) {
    Begin(0, 200);
    Put32(ssrc);
    Put32(ntp_secs);
    Put32(ntp_frac);
    Put32(rtp_ts);
    Put32(packets);
    Put32(octets);
    return *this;
  }
  RtcpPacketBytes& Rr(uint32_t ssrc) {
    Begin(0, 201);
    Put32(ssrc);
    return *this;
  }
  RtcpPacketBytes& Block(uint32_t source, uint8_t fraction, uint32_t lost,
                         uint32_t ext_seq, uint32_t jitter, uint32_t lsr,
                         uint32_t dlsr) {
    // The report count is the low five bits of the header's first byte, so each block raises it in
    // place: 0x80 becomes 0x81. That leaves room for 31 blocks; one more would carry into the
    // padding bit. The open packet must come from Sr or Rr, since in feedback packets these bits
    // hold the format.
    data_[start_] = static_cast<uint8_t>(data_[start_] + 1);
    Put32(source);
    // The loss count keeps its low 24 bits under the fraction byte: fraction 1 and lost 2 give
    // 0x01000002.
    Put32((static_cast<uint32_t>(fraction) << 24) | (lost & 0xFFFFFF));
    Put32(ext_seq);
    Put32(jitter);
    Put32(lsr);
    Put32(dlsr);
    return *this;
  }
  // Ends the current packet: pads to 32 bits and writes its length.
  RtcpPacketBytes& Done() {
    while ((data_.size() - start_) % 4)
      data_.push_back(0);
    // RTCP counts the length in 32-bit words, less one. An Rr with one block has 8 + 24 = 32
    // bytes, so 7 is written.
    const size_t words = (data_.size() - start_) / 4 - 1;
    data_[start_ + 2] = static_cast<uint8_t>(words >> 8);
    data_[start_ + 3] = static_cast<uint8_t>(words);
    return *this;
  }
  RtcpPacketBytes& Cname(uint32_t ssrc, const std::string& cname) {
    Begin(1, 202);
    Put32(ssrc);
    data_.push_back(1);
    // The length is a single byte, so the name must not exceed 255 bytes.
    data_.push_back(static_cast<uint8_t>(cname.size()));
    data_.insert(data_.end(), cname.begin(), cname.end());
    // This zero ends the item list, and Done then aligns the packet. A two-letter name makes 13
    // bytes, padded to 16.
    data_.push_back(0);
    return Done();
  }
  RtcpPacketBytes& Bye(uint32_t ssrc) {
    Begin(1, 203);
    Put32(ssrc);
    return Done();
  }
  // Generic NACK; add entries with NackEntry, then Done.
  RtcpPacketBytes& Nack(uint32_t sender, uint32_t media) {
    Begin(1, 205);
    Put32(sender);
    Put32(media);
    return *this;
  }
  RtcpPacketBytes& NackEntry(uint16_t pid, uint16_t blp) {
    Put16(pid);
    Put16(blp);
    return *this;
  }
  RtcpPacketBytes& SrRequest(uint32_t sender, uint32_t media) {
    Begin(5, 205);
    Put32(sender);
    Put32(media);
    return Done();
  }
  RtcpPacketBytes& Tmmbr(uint32_t sender, uint32_t media, uint32_t ssrc,
                         uint32_t kbps, uint16_t overhead, bool tmmbn = false) {
    Begin(tmmbn ? 4 : 3, 205);
    Put32(sender);
    Put32(media);
    Put32(ssrc);
    // Exponent 0 for rates below 2^17 bit/s, else scaled down.
    uint64_t bps = static_cast<uint64_t>(kbps) * 1000;
    uint32_t exp = 0;
    // Halves the rate until it fits the 17-bit mantissa, dropping low bits. For 256 kbps, 256000
    // becomes 128000 with exponent 1.
    while (bps >= (1u << 17)) {
      bps >>= 1;
      ++exp;
    }
    Put32((exp << 26) | (static_cast<uint32_t>(bps) << 9) | (overhead & 0x1FF));
    return Done();
  }
  RtcpPacketBytes& Pli(uint32_t sender, uint32_t media) {
    Begin(1, 206);
    Put32(sender);
    Put32(media);
    return Done();
  }
  RtcpPacketBytes& Sli(uint32_t sender, uint32_t media, uint8_t picture_id) {
    Begin(2, 206);
    Put32(sender);
    Put32(media);
    // Two 13-bit fields, first macroblock and count, are both 1 here; the picture id keeps six
    // bits, so 65 is sent as 1.
    Put32((1u << 19) | (1u << 6) | (picture_id & 0x3F));
    return Done();
  }
  RtcpPacketBytes& Fir(uint32_t sender, uint32_t target, uint8_t seq) {
    Begin(4, 206);
    Put32(sender);
    Put32(0);
    Put32(target);
    data_.push_back(seq);
    data_.push_back(0);
    data_.push_back(0);
    data_.push_back(0);
    return Done();
  }
  // REMB of |bps| (exactly representable below 2^18) for |ssrcs|.
  RtcpPacketBytes& Remb(uint32_t sender, uint32_t bps,
                        const std::vector<uint32_t>& ssrcs) {
    Begin(15, 206);
    Put32(sender);
    Put32(0);
    data_.insert(data_.end(), {'R', 'E', 'M', 'B'});
    uint32_t exp = 0;
    while (bps >= (1u << 18)) {
      bps >>= 1;
      ++exp;
    }
    // One byte of SSRC count, six bits of exponent and 18 of mantissa. A rate of 1000000 is halved
    // twice to 250000, giving exponent 2.
    Put32((static_cast<uint32_t>(ssrcs.size()) << 24) | (exp << 18) | bps);
    for (uint32_t s : ssrcs)
      Put32(s);
    return Done();
  }
  RtcpPacketBytes& XrReferenceTime(uint32_t ssrc, uint32_t ntp_secs,
                                   uint32_t ntp_frac) {
    Begin(0, 207);
    Put32(ssrc);
    // Block type 4, whose length of 2 counts the words after this block header.
    data_.insert(data_.end(), {4, 0, 0, 2});
    Put32(ntp_secs);
    Put32(ntp_frac);
    return Done();
  }
  RtcpPacketBytes& XrDlrr(uint32_t ssrc, uint32_t source, uint32_t lrr,
                          uint32_t dlrr) {
    Begin(0, 207);
    Put32(ssrc);
    data_.insert(data_.end(), {5, 0, 0, 3});
    Put32(source);
    Put32(lrr);
    Put32(dlrr);
    return Done();
  }

  const std::vector<uint8_t>& data() const { return data_; }

 private:
  // The 0x80 sets RTP version 2; count shares that byte and must stay below 32. For feedback
  // packets it carries the format number instead.
  void Begin(uint8_t count, uint8_t type) {
    start_ = data_.size();
    data_.push_back(static_cast<uint8_t>(0x80 | count));
    data_.push_back(type);
    data_.push_back(0);
    data_.push_back(0);
  }
  void Put16(uint16_t v) {
    data_.push_back(static_cast<uint8_t>(v >> 8));
    data_.push_back(static_cast<uint8_t>(v));
  }
  void Put32(uint32_t v) {
    Put16(static_cast<uint16_t>(v >> 16));
    Put16(static_cast<uint16_t>(v));
  }

  std::vector<uint8_t> data_;
  // An offset rather than a pointer, since data_ may reallocate while the packet grows.
  size_t start_ = 0;
};

}  // namespace testing
}  // namespace webrtc
