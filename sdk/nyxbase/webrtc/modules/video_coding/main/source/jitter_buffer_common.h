#pragma once

// Values shared by the frames of the jitter buffer and the buffer itself.

#include <stdint.h>

namespace webrtc {

// Beyond these a frame is refused: what no real stream sends and what a
// peer must not make the receiver hold.
const uint32_t kMaxFrameBytes = 4000000;
const int kMaxPacketsInSession = 800;
// Frame buffers grow in steps of this many bytes.
const uint32_t kFrameBufferGrowStep = 30000;
const int kStartNumberOfFrames = 6;
const int kMaxNumberOfFrames = 300;
const int kMaxConsecutiveOldPackets = 300;
const int kH264StartCodeLengthBytes = 4;

enum VCMFrameState {
  kStateEmpty = 0,
  kStateIncomplete = 1,
  kStateComplete = 2,
  kStateDecodable = 3,
};

enum VCMInsertResult {
  kOutOfBoundsPacket = -7,
  kOldPacket = -5,
  kGeneralError = -4,
  kFlushIndicator = -3,
  kTimeStampError = -2,
  kSizeError = -1,
  kNoError = 0,
  kIncomplete = 1,
  kCompleteSession = 3,
  kDecodableSession = 4,
  kDuplicatePacket = 5,
};

enum VCMDecodeErrorMode {
  kNoErrors = 0,
  kSelectiveErrors = 1,
  kWithErrors = 2,
};

enum VCMNackMode {
  kNack = 0,
  kNoNack = 1,
};

// What the jitter buffer tells a frame with each packet.
struct FrameData {
  int64_t rtt_ms;
  float rolling_average_packets_per_frame;
};

}  // namespace webrtc
