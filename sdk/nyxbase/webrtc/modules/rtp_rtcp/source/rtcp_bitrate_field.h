#pragma once

#include <stdint.h>

namespace webrtc {

// Bit rates travel in RTCP as mantissa x 2^exponent (REMB: 18-bit mantissa,
// TMMBR/TMMBN: 17 bits; 6-bit exponents). A 6-bit exponent can describe
// rates far beyond 32 bits: the value is computed in 64 bits and saturates
// at the 32-bit maximum.
inline uint32_t RtcpBitrateFromField(uint32_t mantissa, uint8_t exponent) {
  if (mantissa == 0)
    return 0;
  if (exponent >= 32)
    return 0xFFFFFFFFu;
  const uint64_t value = static_cast<uint64_t>(mantissa) << exponent;
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// The smallest exponent whose mantissa of |mantissa_bits| bits holds
// |bitrate|, and that mantissa. A 32-bit rate always fits with an exponent
// below 32, so no shift reaches 32.
inline void RtcpBitrateToField(uint32_t bitrate, int mantissa_bits,
                               uint32_t* mantissa, uint8_t* exponent) {
  const uint32_t max_mantissa = (1u << mantissa_bits) - 1;
  uint8_t e = 0;
  while (e < 32 && (bitrate >> e) > max_mantissa)
    ++e;
  *exponent = e;
  *mantissa = bitrate >> e;
}

}  // namespace webrtc
