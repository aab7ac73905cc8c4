#pragma once

// The decode facts of the frames a decoder still holds, found again by RTP
// timestamp when the decoder delivers. The oldest entry is lost when the
// ring is full. Entries are found in the timestamp order that survives the
// 2^32 wrap, so decoding goes on across it.

#include <stdint.h>

#include <vector>

namespace webrtc {

struct VCMDecodeFrameInfo {
  int64_t renderTimeMs;
  int64_t decodeStartTimeMs;
  int rotation;
};

class VCMFrameInfoRing {
 public:
  // A non-positive capacity means 10.
  explicit VCMFrameInfoRing(int capacity = 10);

  // -1 when the oldest entry had to make room, else 0.
  int Add(uint32_t timestamp, VCMDecodeFrameInfo* info);
  // The entry of |timestamp|, or null; older entries before it are passed
  // over for good.
  VCMDecodeFrameInfo* Pop(uint32_t timestamp);
  int Size() const { return count_; }

 private:
  struct Entry {
    uint32_t timestamp;
    VCMDecodeFrameInfo* info;
  };
  std::vector<Entry> entries_;
  int write_;
  int read_;
  int count_;
};

}  // namespace webrtc
