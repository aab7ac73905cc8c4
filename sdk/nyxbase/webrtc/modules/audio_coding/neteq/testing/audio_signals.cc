#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"

#include <math.h>

namespace webrtc {
namespace test {

namespace {

int16_t Clamp(double v) {
  v = v >= 0 ? v + 0.5 : v - 0.5;
  if (v > 32767)
    return 32767;
  if (v < -32768)
    return -32768;
  return static_cast<int16_t>(v);
}

uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1664525u + 1013904223u;
  return *seed;
}

}  // namespace

std::vector<int16_t> Tone(int rate_hz, double frequency_hz, double amplitude,
                          size_t length, double phase) {
  std::vector<int16_t> out(length);
  for (size_t i = 0; i < length; ++i)
    out[i] = Clamp(amplitude * sin(2 * M_PI * frequency_hz * i / rate_hz + phase));
  return out;
}

std::vector<int16_t> Chirp(int rate_hz, double f0_hz, double f1_hz,
                           double amplitude, size_t length) {
  std::vector<int16_t> out(length);
  const double duration = static_cast<double>(length) / rate_hz;
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate_hz;
    const double phase = 2 * M_PI * (f0_hz * t + (f1_hz - f0_hz) * t * t / (2 * duration));
    out[i] = Clamp(amplitude * sin(phase));
  }
  return out;
}

std::vector<int16_t> WhiteNoise(size_t length, int amplitude, uint32_t seed) {
  std::vector<int16_t> out(length);
  for (auto& s : out)
    s = static_cast<int16_t>(static_cast<int>((Next(&seed) >> 8) % (2u * amplitude + 1)) - amplitude);
  return out;
}

std::vector<int16_t> SpeechLikeBursts(int rate_hz, size_t length, int amplitude,
                                      uint32_t seed) {
  std::vector<int16_t> out(length);
  // Resonance near 500 Hz with a pole radius of 0.95.
  const double r = 0.95;
  const double a1 = 2 * r * cos(2 * M_PI * 500.0 / rate_hz);
  const double a2 = -r * r;
  double y1 = 0, y2 = 0;
  const size_t on = rate_hz * 150 / 1000;
  const size_t off = rate_hz * 100 / 1000;
  const size_t edge = rate_hz * 20 / 1000;
  const double gain = amplitude * (1 - r) * 2.0;
  for (size_t i = 0; i < length; ++i) {
    const double x = (static_cast<double>(Next(&seed) >> 8) / (1 << 24)) * 2 - 1;
    const double y = x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    const size_t pos = i % (on + off);
    double envelope = 0;
    if (pos < on) {
      envelope = 1;
      if (pos < edge)
        envelope = 0.5 - 0.5 * cos(M_PI * pos / edge);
      else if (pos > on - edge)
        envelope = 0.5 - 0.5 * cos(M_PI * (on - pos) / edge);
    }
    out[i] = Clamp(gain * y * envelope);
  }
  return out;
}

std::vector<int16_t> Silence(size_t length) {
  return std::vector<int16_t>(length, 0);
}

std::vector<int16_t> Interleave(const std::vector<std::vector<int16_t>>& channels) {
  std::vector<int16_t> out;
  if (channels.empty())
    return out;
  const size_t n = channels[0].size();
  out.reserve(n * channels.size());
  for (size_t i = 0; i < n; ++i) {
    for (const auto& c : channels)
      out.push_back(c[i]);
  }
  return out;
}

}  // namespace test
}  // namespace webrtc
