#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// A voice activity detector: tells speech from background noise in blocks
// of 10, 20 or 30 ms at 8, 16, 32 or 48 kHz.
//
// It follows the noise floor of the signal (falling at once, rising slowly,
// and never above the quietest block of the last second, so that the
// pauses of speech hold it down while a steady sound becomes the floor)
// and calls a 10 ms block active when its level stands far enough above the
// floor and above an absolute minimum; a hangover keeps it active for a few
// blocks after speech so that word ends are not cut. The aggressiveness
// raises the margin and shortens the hangover.
class Vad {
 public:
  enum Aggressiveness {
    kVadNormal = 0,
    kVadLowBitrate = 1,
    kVadAggressive = 2,
    kVadVeryAggressive = 3
  };
  enum Activity { kPassive = 0, kActive = 1, kError = -1 };

  explicit Vad(Aggressiveness mode);
  virtual ~Vad();

  // The activity of |num_samples| samples at |sample_rate_hz|: active when
  // any 10 ms block in them is. kError for a rate or length it does not take.
  virtual Activity VoiceActivity(const int16_t* audio,
                                 size_t num_samples,
                                 int sample_rate_hz);
  // Forgets the noise floor and the hangover.
  virtual void Reset();

 private:
  bool BlockIsActive(const int16_t* audio, size_t samples);

  static constexpr int kFloorWindowBlocks = 100;  // 1 s

  const Aggressiveness mode_;
  double noise_floor_db_;
  int hangover_blocks_left_;
  // The levels of the last blocks, a ring of kFloorWindowBlocks.
  double recent_db_[kFloorWindowBlocks];
  int recent_count_;
  int recent_next_;
};

}  // namespace webrtc
