#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {
namespace test {

// Measures.
double Rms(const int16_t* samples, size_t length);
double Rms(const std::vector<int16_t>& samples);
// dB relative to a full-scale sine (RMS 23170).
double LevelDbov(const std::vector<int16_t>& samples);
// 10 log10 of reference energy over error energy (equal lengths).
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test);
// Largest absolute difference between neighbouring samples.
int MaxStep(const int16_t* samples, size_t length);
int MaxStep(const std::vector<int16_t>& samples);
// Normalised correlation of equal-length pieces, -1 .. 1.
double NormalizedCorrelation(const int16_t* a, const int16_t* b, size_t length);

}  // namespace test
}  // namespace webrtc
