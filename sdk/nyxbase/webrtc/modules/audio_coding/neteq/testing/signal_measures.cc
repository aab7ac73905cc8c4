#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace webrtc {
namespace test {

double Rms(const int16_t* samples, size_t length) {
  if (length == 0)
    return 0;
  double sum = 0;
  for (size_t i = 0; i < length; ++i)
    sum += static_cast<double>(samples[i]) * samples[i];
  return sqrt(sum / length);
}

double Rms(const std::vector<int16_t>& samples) {
  return Rms(samples.data(), samples.size());
}

double LevelDbov(const std::vector<int16_t>& samples) {
  const double rms = Rms(samples);
  return rms > 0 ? 20 * log10(rms / 23170.0) : -200.0;
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
  const size_t n = std::min(reference.size(), test.size());
  double signal = 0, error = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(reference[i]) - test[i];
    error += d * d;
  }
  if (error == 0)
    return 200.0;
  return 10 * log10(signal / error);
}

int MaxStep(const int16_t* samples, size_t length) {
  int max = 0;
  for (size_t i = 1; i < length; ++i)
    max = std::max(max, abs(samples[i] - samples[i - 1]));
  return max;
}

int MaxStep(const std::vector<int16_t>& samples) {
  return MaxStep(samples.data(), samples.size());
}

double NormalizedCorrelation(const int16_t* a, const int16_t* b, size_t length) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < length; ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  if (aa == 0 || bb == 0)
    return 0;
  return ab / sqrt(aa * bb);
}

}  // namespace test
}  // namespace webrtc
