#include "webrtc/voice/rms_level.h"

#include <math.h>

namespace webrtc {

namespace {
// Full scale squared: a square wave at 32768 is 0 dBov.
const double kMaxSquaredLevel = 32768.0 * 32768.0;
}  // namespace

void RmsLevel::Process(const int16_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    sum_square_ += static_cast<double>(samples[i]) * samples[i];
  sample_count_ += count;
}

void RmsLevel::ProcessMuted(size_t count) {
  sample_count_ += count;
}

int RmsLevel::RMS() {
  if (sample_count_ == 0 || sum_square_ == 0) {
    sample_count_ = 0;
    sum_square_ = 0;
    return kMinLevel;
  }
  const double rms = sum_square_ / (sample_count_ * kMaxSquaredLevel);
  sample_count_ = 0;
  sum_square_ = 0;
  const double level = -10.0 * log10(rms);
  if (level >= kMinLevel)
    return kMinLevel;
  return static_cast<int>(level + 0.5);
}

}  // namespace webrtc
