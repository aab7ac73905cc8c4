#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class ChannelVectors;

// Two recursive oscillators for the DTMF row and column frequencies; the
// row tone is 3 dB weaker. Oscillator state carries across blocks while a
// tone plays; Reset makes the next tone start from its initial phase.
class DtmfToneSynth {
 public:
  DtmfToneSynth();
  virtual ~DtmfToneSynth();

  DtmfToneSynth(const DtmfToneSynth&) = delete;
  DtmfToneSynth& operator=(const DtmfToneSynth&) = delete;

  // 0, or -2 for an event outside 0..15 or an attenuation outside 0..36 dB.
  virtual int Init(int fs, int event, int attenuation);
  virtual void Reset();
  // |num_samples| per channel into |output|, channel 0 copied to the
  // others. Answers the count, -1 when not initialised, -2 for bad
  // arguments.
  virtual int Generate(int num_samples, ChannelVectors* output);
  virtual bool initialized() const { return initialized_; }

  // For tests: the oscillator coefficients (Q14) and amplitude in use.
  int16_t low_coefficient() const { return coeff1_; }
  int16_t high_coefficient() const { return coeff2_; }
  int16_t amplitude() const { return amplitude_; }
  int16_t low_history(int i) const { return sample_history1_[i]; }
  int16_t high_history(int i) const { return sample_history2_[i]; }

 private:
  bool initialized_;
  int16_t coeff1_;  // row (low) tone
  int16_t coeff2_;  // column (high) tone
  int16_t amplitude_;
  int16_t sample_history1_[2];
  int16_t sample_history2_[2];
};

}  // namespace webrtc
