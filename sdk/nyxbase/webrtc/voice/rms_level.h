#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The level of the audio sent since the last read, in -dBov (0 loudest,
// 127 silent or quieter), as the audio-level header extension carries it
// (RFC 6464). Muted frames count as silence of their length.
class RmsLevel {
 public:
  static const int kMinLevel = 127;

  void Process(const int16_t* samples, size_t count);
  void ProcessMuted(size_t count);
  // The level over everything processed since the last call; starts over.
  int RMS();

 private:
  double sum_square_ = 0;
  size_t sample_count_ = 0;
};

}  // namespace webrtc
