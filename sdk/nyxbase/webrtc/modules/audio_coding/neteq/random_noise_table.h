#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Pseudo-random excitation for concealment: a fixed table of 256 values,
// walked with a seed that advances by an increment per sample.
class RandomNoiseTable {
 public:
  static constexpr size_t kTableSize = 256;
  static const int16_t kTable[kTableSize];

  RandomNoiseTable() { Reset(); }

  void Reset();
  void Generate(size_t length, int16_t* output);
  void IncreaseSeedIncrement(int16_t increase_by);

  int16_t seed_increment() const { return seed_increment_; }
  void set_seed_increment(int16_t value) { seed_increment_ = value; }

 private:
  uint32_t seed_;
  int16_t seed_increment_;
};

}  // namespace webrtc
