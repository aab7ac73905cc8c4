#include "webrtc/common_audio/vad/include/vad.h"

#include <math.h>

#include <algorithm>

namespace webrtc {

namespace {

// Per aggressiveness: margin above the noise floor in dB, and hangover in
// 10 ms blocks.
const double kMarginDb[4] = {6.0, 9.0, 12.0, 15.0};
const int kHangoverBlocks[4] = {8, 6, 4, 2};
// Below this level (dB relative to full scale) nothing is speech.
const double kMinSpeechDb = -55.0;
// How fast the floor may rise, per 10 ms block, in dB.
const double kFloorRiseDb = 0.2;
// Where the floor starts: speech at the start of a call is heard at once;
// steady noise from the start takes (level + 60) / 0.2 blocks to become
// the floor (1.5 s for noise at -30 dB).
const double kInitialFloorDb = -60.0;

double LevelDb(const int16_t* audio, size_t samples) {
  double sum = 0;
  for (size_t i = 0; i < samples; ++i)
    sum += static_cast<double>(audio[i]) * audio[i];
  const double mean = sum / samples / (32768.0 * 32768.0);
  return mean > 1e-12 ? 10 * log10(mean) : -120.0;
}

}  // namespace

Vad::Vad(Aggressiveness mode)
    : mode_(mode < kVadNormal || mode > kVadVeryAggressive ? kVadNormal : mode) {
  Reset();
}

Vad::~Vad() = default;

void Vad::Reset() {
  noise_floor_db_ = kInitialFloorDb;
  hangover_blocks_left_ = 0;
  recent_count_ = 0;
  recent_next_ = 0;
}

bool Vad::BlockIsActive(const int16_t* audio, size_t samples) {
  const double level = LevelDb(audio, samples);
  recent_db_[recent_next_] = level;
  recent_next_ = (recent_next_ + 1) % kFloorWindowBlocks;
  if (recent_count_ < kFloorWindowBlocks)
    ++recent_count_;
  double quietest = level;
  for (int i = 0; i < recent_count_; ++i)
    quietest = std::min(quietest, recent_db_[i]);
  // The floor drops to any quieter block at once and creeps up otherwise,
  // so steady noise becomes the floor within a few seconds. It creeps no
  // higher than the quietest block of the last second: speech pauses
  // between syllables and words, and a floor that rose through a syllable
  // would soon stand within the margin of it and call its end noise.
  if (level < noise_floor_db_)
    noise_floor_db_ = level;
  else
    noise_floor_db_ = std::min(noise_floor_db_ + kFloorRiseDb, quietest);
  const bool loud = level > kMinSpeechDb &&
                    level > noise_floor_db_ + kMarginDb[mode_];
  if (loud) {
    hangover_blocks_left_ = kHangoverBlocks[mode_];
    return true;
  }
  if (hangover_blocks_left_ > 0) {
    --hangover_blocks_left_;
    return true;
  }
  return false;
}

Vad::Activity Vad::VoiceActivity(const int16_t* audio,
                                 size_t num_samples,
                                 int sample_rate_hz) {
  if (sample_rate_hz != 8000 && sample_rate_hz != 16000 &&
      sample_rate_hz != 32000 && sample_rate_hz != 48000)
    return kError;
  const size_t block = static_cast<size_t>(sample_rate_hz / 100);
  if (!audio || num_samples == 0 || num_samples % block != 0 ||
      num_samples / block > 3)
    return kError;
  bool active = false;
  for (size_t at = 0; at < num_samples; at += block)
    active = BlockIsActive(audio + at, block) || active;
  return active ? kActive : kPassive;
}

}  // namespace webrtc
