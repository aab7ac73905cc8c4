#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {
namespace test {

// Test signals, mono, 16-bit.
std::vector<int16_t> Tone(int rate_hz, double frequency_hz, double amplitude,
                          size_t length, double phase = 0.0);
// A tone whose frequency moves linearly from f0 to f1 over the length.
std::vector<int16_t> Chirp(int rate_hz, double f0_hz, double f1_hz,
                           double amplitude, size_t length);
// Uniform white noise in [-amplitude, amplitude], reproducible per seed.
std::vector<int16_t> WhiteNoise(size_t length, int amplitude, uint32_t seed);
// Noise through a two-pole resonance, switched on and off in syllable-long
// bursts (about 150 ms on, 100 ms off) with raised-cosine edges.
std::vector<int16_t> SpeechLikeBursts(int rate_hz, size_t length, int amplitude,
                                      uint32_t seed);
std::vector<int16_t> Silence(size_t length);

// Interleaves equal-length channels.
std::vector<int16_t> Interleave(const std::vector<std::vector<int16_t>>& channels);

}  // namespace test
}  // namespace webrtc
