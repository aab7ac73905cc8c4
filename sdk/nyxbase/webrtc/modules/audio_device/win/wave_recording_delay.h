#pragma once

// How far wave input's reads trail the device: the device's recorded sample
// position against the samples taken from its headers. The device counter
// may wrap at any power of two, and a count that runs away is resynchronised
// to the device rather than reported.

#include <stdint.h>

namespace webrtc {

class WaveRecordingDelay {
 public:
  static constexpr int kResyncDelayMs = 20;
  static constexpr int kMaxDelayMs = 2000;
  static constexpr int kMaxCorrections = 200;

  // Recording starts with the device at |position|.
  void Start(uint32_t position);
  // |samples| were taken from a header.
  void AddRead(uint32_t samples) { read_ += samples; }
  // The delay in ms with the device at |position|.
  int Measure(uint32_t position);

  uint32_t read() const { return read_; }
  uint32_t last_check() const { return last_check_; }
  int corrections() const { return corrections_; }

 private:
  uint32_t read_ = 0;
  uint32_t recorded_ = 0;
  uint32_t last_check_ = 0;
  int corrections_ = 0;
};

}  // namespace webrtc
