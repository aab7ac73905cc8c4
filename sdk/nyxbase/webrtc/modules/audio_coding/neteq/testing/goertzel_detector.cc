#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

#include <math.h>

#include <algorithm>

#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace test {

double GoertzelPower(const int16_t* samples, size_t length, int rate_hz,
                     double frequency_hz) {
  if (length == 0)
    return 0;
  const double coefficient = 2 * cos(2 * M_PI * frequency_hz / rate_hz);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < length; ++i) {
    const double s = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return power / (static_cast<double>(length) * length);
}

int DetectDtmfEvent(const int16_t* samples, size_t length, int rate_hz) {
  static const double kLow[4] = {697, 770, 852, 941};
  static const double kHigh[4] = {1209, 1336, 1477, 1633};
  // Keypad rows and columns of the events 0-15.
  static const int kEventRowColumn[16][2] = {
      {3, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
      {2, 1}, {2, 2}, {3, 0}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
  double low[4], high[4];
  for (int i = 0; i < 4; ++i) {
    low[i] = GoertzelPower(samples, length, rate_hz, kLow[i]);
    high[i] = GoertzelPower(samples, length, rate_hz, kHigh[i]);
  }
  const int row = static_cast<int>(std::max_element(low, low + 4) - low);
  const int column = static_cast<int>(std::max_element(high, high + 4) - high);
  for (int i = 0; i < 4; ++i) {
    if (i != row && low[i] * 10 > low[row])
      return -1;
    if (i != column && high[i] * 10 > high[column])
      return -1;
  }
  // Both tones must carry a real share of the signal's power.
  const double rms = Rms(samples, length);
  if (low[row] + high[column] < 0.25 * rms * rms)
    return -1;
  for (int e = 0; e < 16; ++e) {
    if (kEventRowColumn[e][0] == row && kEventRowColumn[e][1] == column)
      return e;
  }
  return -1;
}

}  // namespace test
}  // namespace webrtc
