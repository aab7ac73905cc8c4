#pragma once

// The wrap-aware order of RTP sequence numbers and timestamps: of two
// numbers the newer is the one reached by going forward less than half the
// range; at exactly half the range the numerically larger one is newer, so
// that the order stays a strict order.

#include <stdint.h>

namespace webrtc {

inline bool IsNewerSequenceNumber(uint16_t a, uint16_t b) {
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 0x8000)
    return a > b;
  return a != b && diff < 0x8000;
}

inline bool IsNewerTimestamp(uint32_t a, uint32_t b) {
  const uint32_t diff = a - b;
  if (diff == 0x80000000u)
    return a > b;
  return a != b && diff < 0x80000000u;
}

inline uint16_t LatestSequenceNumber(uint16_t a, uint16_t b) {
  return IsNewerSequenceNumber(a, b) ? a : b;
}

inline uint32_t LatestTimestamp(uint32_t a, uint32_t b) {
  return IsNewerTimestamp(a, b) ? a : b;
}

// Orders std containers oldest first.
struct SequenceNumberOlder {
  bool operator()(uint16_t a, uint16_t b) const {
    return IsNewerSequenceNumber(b, a);
  }
};

struct TimestampOlder {
  bool operator()(uint32_t a, uint32_t b) const {
    return IsNewerTimestamp(b, a);
  }
};

}  // namespace webrtc
