#pragma once

// Writes bit fields and Exp-Golomb codes MSB first, to build parameter sets
// and payload headers in tests field by field:
//
//   BitWriter w;
//   w.Bits(66, 8).Bits(0, 16).Ue(0) ... .Trailing();
//   std::vector<uint8_t> nal_body = w.Escaped();
//
// Escaped() adds the emulation prevention bytes an encoder would.

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {
namespace testing {

class BitWriter {
 public:
  BitWriter& Bits(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
      Bit((value >> i) & 1);
    return *this;
  }
  BitWriter& Bit(int bit) {
    if (bits_ % 8 == 0)
      bytes_.push_back(0);
    if (bit)
      bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
    return *this;
  }
  // ue(v): n leading zeros, then value + 1 in n + 1 bits.
  BitWriter& Ue(uint32_t value) {
    const uint64_t code = uint64_t{value} + 1;
    int n = 0;
    while ((code >> (n + 1)) != 0)
      ++n;
    Bits(0, n);
    return Bits(code, n + 1);
  }
  // rbsp_trailing_bits: a one, then zeros to the byte boundary.
  BitWriter& Trailing() {
    Bit(1);
    while (bits_ % 8 != 0)
      Bit(0);
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The bytes with 0x03 put after every two zero bytes that a byte of at
  // most 3 follows.
  std::vector<uint8_t> Escaped() const { return Escape(bytes_); }

  static std::vector<uint8_t> Escape(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : raw) {
      if (zeros >= 2 && b <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

}  // namespace testing
}  // namespace webrtc
