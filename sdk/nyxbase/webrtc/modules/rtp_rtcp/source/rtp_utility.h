#pragma once

// Stateless helpers over RTP packets in network byte order.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

class RtpHeaderExtensionMap;

// Parses the fixed header and, when |map| is given and the extension block
// has the one-byte form (0xBEDE), the extension elements into |header|.
// True when the packet is well-formed RTP (its padding and headers fit in
// |length|). Fields filled before a failure stay in |header|. Callers hand in
// a freshly constructed record: the transport sequence number and layer
// fields are only ever set here, never cleared.
bool ParseRtpHeader(const uint8_t* data, size_t length, RTPHeader* header,
                    const RtpHeaderExtensionMap* map);

// At least 4 bytes, version 2 and an RTCP packet type in byte 1 (192, 195,
// 200..207).
bool IsRtcpPacket(const uint8_t* data, size_t length);

// The first |n| characters of |a| and |b| compare equal ignoring ASCII case.
bool PayloadNameEquals(const char* a, const char* b, size_t n);

inline int AlignUpTo4(int n) {
  return (n + 3) & ~3;
}

// Big-endian field access.
inline uint16_t ReadBigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadBigEndian24(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
}
inline uint32_t ReadBigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) |
         p[3];
}
inline void WriteBigEndian16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void WriteBigEndian24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
inline void WriteBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The svc-layer extension byte: has-temporal (bit 7), temporal id (6-4),
// has-spatial (3), spatial id (2-0).
inline uint8_t SvcLayerByte(bool has_temporal, uint8_t temporal_id,
                            bool has_spatial, uint8_t spatial_id) {
  return static_cast<uint8_t>((has_temporal ? 0x80 : 0) |
                              ((temporal_id & 7) << 4) |
                              (has_spatial ? 0x08 : 0) | (spatial_id & 7));
}

}  // namespace webrtc
