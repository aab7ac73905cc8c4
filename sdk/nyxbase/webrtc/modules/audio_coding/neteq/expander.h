#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/audio_coding/neteq/sample_vector.h"

namespace webrtc {

class BackgroundNoiseModel;
class ChannelVectors;
class PlayoutBuffer;
class RandomNoiseTable;

// Packet-loss concealment. The first Process after a reset analyses the
// last 32 ms of played audio (pitch period, voicing, an LPC model of the
// unvoiced part); every Process then synthesises one pitch period:
// repeated periods mixed with LPC-filtered noise and background noise,
// muted down over consecutive expands.
class Expander {
 public:
  static constexpr int kUnvoicedLpcOrder = 6;
  static constexpr int kNumLags = 3;
  static constexpr int kMaxConsecutiveExpands = 200;

  Expander(BackgroundNoiseModel* background_noise,
           PlayoutBuffer* playout_buffer,
           RandomNoiseTable* random_table,
           int fs,
           size_t num_channels);
  virtual ~Expander();

  Expander(const Expander&) = delete;
  Expander& operator=(const Expander&) = delete;

  // The next Process analyses the signal again.
  virtual void Reset();
  // One chunk of the current lag per channel into |output|; 0.
  virtual int Process(ChannelVectors* output);
  virtual void SetParametersForNormalAfterExpand();
  virtual void SetParametersForMergeAfterExpand();
  virtual size_t OverlapLength() const;
  int16_t MuteFactor(size_t channel) const;

  // The share of repeated periods (Q14) for a period-to-period correlation
  // coefficient (Q14): none below about 0.48, a cubic rise above.
  static int16_t VoiceMixFactorFor(int32_t correlation_q14);

  size_t max_lag() const { return max_lag_; }
  size_t Channels() const { return channels_.size(); }
  int consecutive_expands() const { return consecutive_expands_; }
  bool TooManyExpands() const { return consecutive_expands_ >= kMaxConsecutiveExpands; }
  // Analysis results, for tests and statistics.
  size_t lag(int index) const { return expand_lags_[index]; }
  int16_t VoiceMixFactor(size_t channel) const { return channels_[channel].voice_mix_factor; }
  int16_t MuteSlope(size_t channel) const { return static_cast<int16_t>(channels_[channel].mute_slope); }

 private:
  struct ChannelParameters {
    ChannelParameters();

    int16_t mute_factor;  // Q14
    int16_t ar_filter[kUnvoicedLpcOrder + 1];  // Q12
    int16_t ar_filter_state[kUnvoicedLpcOrder];
    int16_t ar_gain;
    int16_t ar_gain_scale;
    int16_t voice_mix_factor;  // Q14
    int16_t current_voice_mix_factor;  // Q14
    SampleVector expand_vector0;
    SampleVector expand_vector1;
    bool onset;
    int mute_slope;  // Q20
  };

  // Fills |random_vector| with the noise the first chunk uses.
  void AnalyzeSignal(std::vector<int16_t>* random_vector);
  // Finds the lags on channel 0 in the 4 kHz domain; sets max_lag_ and the
  // lags used for the fine search.
  void FindLags(const int16_t* history,
                size_t* distortion_lag,
                size_t* correlation_lag);
  void AnalyzeChannel(size_t channel,
                      size_t distortion_lag,
                      size_t correlation_lag,
                      std::vector<int16_t>* random_vector);
  void GenerateRandomVector(int16_t seed_increment,
                            size_t length,
                            int16_t* random_vector);
  void GenerateBackgroundNoise(const int16_t* random_vector,
                               size_t channel,
                               int mute_slope,
                               bool too_many_expands,
                               size_t length,
                               int16_t* noise);

  BackgroundNoiseModel* const background_noise_;
  PlayoutBuffer* const playout_buffer_;
  RandomNoiseTable* const random_table_;
  bool first_expand_;
  const int fs_hz_;
  const int fs_mult_;  // rate / 8000, 5 at 44.1 kHz
  int consecutive_expands_;
  const size_t overlap_length_;
  size_t max_lag_;
  size_t expand_lags_[kNumLags];
  int lag_index_direction_;
  int current_lag_index_;
  bool stop_muting_;
  std::vector<ChannelParameters> channels_;
};

// Lets the jitter buffer replace the expander on a rate change, and tests
// substitute their own.
class ExpanderFactory {
 public:
  virtual ~ExpanderFactory() {}
  virtual Expander* Create(BackgroundNoiseModel* background_noise,
                           PlayoutBuffer* playout_buffer,
                           RandomNoiseTable* random_table,
                           int fs,
                           size_t num_channels) const;
};

}  // namespace webrtc
