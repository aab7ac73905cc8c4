#include "webrtc/modules/audio_coding/neteq/expander.h"

#include <string.h>

#include <algorithm>
#include <limits>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"
#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

namespace webrtc {

namespace {

const size_t kDownsampledLength = 124;
const size_t kCorrelationLength = 60;
const size_t kNumCorrelationLags = 54;
const size_t kPeakSearchLength = 51;

int32_t Shift(int64_t value, int left_shift) {
  const int64_t v = SignalTools::ShiftW64(value, left_shift);
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, 0x7FFFFFFF), -0x7FFFFFFF - 1));
}

// Right shifts that keep |length| products of |peak|^2 within 31 bits.
int SafeShift(int32_t peak, size_t length) {
  const int bits = WebRtcSpl_GetSizeInBits(static_cast<uint32_t>(peak * peak)) +
                   WebRtcSpl_GetSizeInBits(static_cast<uint32_t>(length));
  return std::max(0, bits - 31);
}

// Overlap-add windows (Q15) by rate: mute start, mute step, unmute start,
// unmute step.
void OverlapWindows(int fs_hz, int* mute, int* mute_step, int* unmute, int* unmute_step) {
  switch (fs_hz) {
    case 8000:
      *mute = 27307, *mute_step = -5461, *unmute = 5461, *unmute_step = 5461;
      break;
    case 16000:
      *mute = 29789, *mute_step = -2979, *unmute = 2979, *unmute_step = 2979;
      break;
    case 32000:
      *mute = 31208, *mute_step = -1560, *unmute = 1560, *unmute_step = 1560;
      break;
    default:
      *mute = 31711, *mute_step = -1057, *unmute = 1057, *unmute_step = 1057;
      break;
  }
}

}  // namespace

Expander::ChannelParameters::ChannelParameters()
    : mute_factor(16384),
      ar_gain(0),
      ar_gain_scale(0),
      voice_mix_factor(0),
      current_voice_mix_factor(0),
      onset(false),
      mute_slope(0) {
  memset(ar_filter, 0, sizeof(ar_filter));
  memset(ar_filter_state, 0, sizeof(ar_filter_state));
}

Expander::Expander(BackgroundNoiseModel* background_noise,
                   PlayoutBuffer* playout_buffer,
                   RandomNoiseTable* random_table,
                   int fs,
                   size_t num_channels)
    : background_noise_(background_noise),
      playout_buffer_(playout_buffer),
      random_table_(random_table),
      first_expand_(true),
      fs_hz_(fs),
      fs_mult_(fs / 8000),
      consecutive_expands_(0),
      overlap_length_(static_cast<size_t>(5 * fs / 8000)),
      max_lag_(0),
      lag_index_direction_(0),
      current_lag_index_(0),
      stop_muting_(false),
      channels_(num_channels == 0 ? 1 : num_channels) {
  memset(expand_lags_, 0, sizeof(expand_lags_));
}

Expander::~Expander() = default;

void Expander::Reset() {
  first_expand_ = true;
  consecutive_expands_ = 0;
  max_lag_ = 0;
  for (auto& c : channels_) {
    c.expand_vector0.Clear();
    c.expand_vector1.Clear();
  }
}

void Expander::SetParametersForNormalAfterExpand() {
  current_lag_index_ = 0;
  lag_index_direction_ = 0;
  stop_muting_ = true;
}

void Expander::SetParametersForMergeAfterExpand() {
  current_lag_index_ = -1;
  lag_index_direction_ = 1;
  stop_muting_ = true;
}

size_t Expander::OverlapLength() const {
  return overlap_length_;
}

int16_t Expander::MuteFactor(size_t channel) const {
  return channels_[channel].mute_factor;
}

void Expander::GenerateRandomVector(int16_t seed_increment,
                                    size_t length,
                                    int16_t* random_vector) {
  size_t done = 0;
  while (done < length) {
    const size_t chunk = std::min(length - done, RandomNoiseTable::kTableSize);
    random_table_->IncreaseSeedIncrement(seed_increment);
    random_table_->Generate(chunk, random_vector + done);
    done += chunk;
  }
}

int Expander::Process(ChannelVectors* output) {
  if (!output || output->Channels() != channels_.size())
    return -1;
  std::vector<int16_t> random_vector;
  if (first_expand_) {
    AnalyzeSignal(&random_vector);
    first_expand_ = false;
  } else {
    random_vector.resize(max_lag_);
    GenerateRandomVector(2, max_lag_, random_vector.data());
  }

  current_lag_index_ += lag_index_direction_;
  if (current_lag_index_ <= 0)
    lag_index_direction_ = 1;
  if (current_lag_index_ >= kNumLags - 1)
    lag_index_direction_ = -1;
  current_lag_index_ = std::max(0, std::min(current_lag_index_, kNumLags - 1));
  const size_t current_lag = expand_lags_[current_lag_index_];
  // Nothing was analysed yet (an expander driven without history): emit
  // nothing rather than read outside the vectors.
  if (current_lag == 0 || current_lag > max_lag_ || random_vector.size() < current_lag) {
    output->Clear();
    ++consecutive_expands_;
    consecutive_expands_ = std::min(consecutive_expands_, kMaxConsecutiveExpands);
    return 0;
  }
  const size_t expansion_vector_position = max_lag_ - current_lag;
  const size_t temp_length = current_lag + overlap_length_;

  std::vector<int16_t> voiced(temp_length);
  std::vector<int16_t> scaled(current_lag);
  std::vector<int16_t> unvoiced(kUnvoicedLpcOrder + current_lag);
  std::vector<int16_t> noise(current_lag);
  std::vector<int16_t> chunk(current_lag);

  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    ChannelParameters& p = channels_[ch];
    const int16_t* v0 = p.expand_vector0.data() + expansion_vector_position;
    const int16_t* v1 = p.expand_vector1.data() + expansion_vector_position;
    switch (current_lag_index_) {
      case 0:
        memcpy(voiced.data(), v0, temp_length * sizeof(int16_t));
        break;
      case 1:
        WebRtcSpl_ScaleAndAddVectorsWithRound(v0, 3, v1, 1, 2, voiced.data(), temp_length);
        break;
      default:
        WebRtcSpl_ScaleAndAddVectorsWithRound(v0, 1, v1, 1, 1, voiced.data(), temp_length);
        break;
    }

    // Smooth the seam between the played audio and the new chunk.
    if (p.mute_factor > 819 && p.current_voice_mix_factor > 8192) {
      int mute, mute_step, unmute, unmute_step;
      OverlapWindows(fs_hz_, &mute, &mute_step, &unmute, &unmute_step);
      SampleVector& history = (*playout_buffer_)[ch];
      const size_t start = history.Size() - std::min(overlap_length_, history.Size());
      for (size_t i = 0; i < overlap_length_ && start + i < history.Size(); ++i) {
        const int32_t muted_voiced = (voiced[i] * p.mute_factor + 8192) >> 14;
        int16_t& old = history[start + i];
        old = static_cast<int16_t>((old * mute + muted_voiced * unmute + 16384) >> 15);
        mute += mute_step;
        unmute += unmute_step;
      }
    }

    // Unvoiced part: scaled noise through the AR model.
    const int gain_shift = p.ar_gain_scale;
    WebRtcSpl_AffineTransformVector(scaled.data(), random_vector.data(), p.ar_gain,
                                    gain_shift > 0 ? 1 << (gain_shift - 1) : 0,
                                    gain_shift, current_lag);
    memcpy(unvoiced.data(), p.ar_filter_state, sizeof(p.ar_filter_state));
    WebRtcSpl_FilterARFastQ12(scaled.data(), unvoiced.data() + kUnvoicedLpcOrder,
                              p.ar_filter, kUnvoicedLpcOrder + 1, current_lag);
    memcpy(p.ar_filter_state, unvoiced.data() + current_lag, sizeof(p.ar_filter_state));
    const int16_t* unvoiced_signal = unvoiced.data() + kUnvoicedLpcOrder;

    // Mix voiced and unvoiced, moving the mix factor towards its target.
    const int temp_shift = std::max(0, (31 - WebRtcSpl_NormW32(static_cast<int32_t>(max_lag_))) - 5);
    int16_t mix_factor_increment = static_cast<int16_t>(256 >> temp_shift);
    if (stop_muting_)
      mix_factor_increment = 0;
    const int fade_span = (p.current_voice_mix_factor - p.voice_mix_factor) >> (8 - temp_shift);
    const size_t fade_length =
        std::min(static_cast<size_t>(std::max(fade_span, 0)), current_lag);
    SignalTools::CrossFade(voiced.data() + overlap_length_, unvoiced_signal, fade_length,
                           &p.current_voice_mix_factor, mix_factor_increment,
                           chunk.data());
    if (fade_length < current_lag) {
      if (mix_factor_increment != 0)
        p.current_voice_mix_factor = p.voice_mix_factor;
      const int m = p.current_voice_mix_factor;
      for (size_t i = fade_length; i < current_lag; ++i) {
        chunk[i] = static_cast<int16_t>(
            (voiced[overlap_length_ + i] * m + unvoiced_signal[i] * (16384 - m) + 8192) >> 14);
      }
    }

    if (consecutive_expands_ == 3)
      p.mute_slope = std::max(p.mute_slope, 1049 / fs_mult_);
    if (consecutive_expands_ == 7)
      p.mute_slope = std::max(p.mute_slope, 2097 / fs_mult_);

    if (consecutive_expands_ != 0 || !p.onset) {
      for (size_t i = 0; i < current_lag; ++i)
        chunk[i] = static_cast<int16_t>((chunk[i] * p.mute_factor + 8192) >> 14);
      if (!stop_muting_) {
        SignalTools::MuteSignal(chunk.data(), p.mute_slope, current_lag);
        const int64_t drop = (static_cast<int64_t>(current_lag) * p.mute_slope + 8192) >> 6;
        const int64_t gain = std::max<int64_t>(
            0, ((16384 - drop) * p.mute_factor + 8192) >> 14);
        if (consecutive_expands_ > 3 && gain >= p.mute_factor)
          p.mute_factor = 0;
        else
          p.mute_factor = static_cast<int16_t>(gain);
      }
    }

    GenerateBackgroundNoise(random_vector.data(), ch, p.mute_slope, TooManyExpands(),
                            current_lag, noise.data());
    for (size_t i = 0; i < current_lag; ++i)
      chunk[i] = WebRtcSpl_SatW32ToW16(chunk[i] + noise[i]);

    (*output)[ch].Clear();
    (*output)[ch].PushBack(chunk.data(), current_lag);
  }

  consecutive_expands_ = std::min(consecutive_expands_ + 1, kMaxConsecutiveExpands);
  return 0;
}

void Expander::GenerateBackgroundNoise(const int16_t* random_vector,
                                       size_t channel,
                                       int mute_slope,
                                       bool too_many_expands,
                                       size_t length,
                                       int16_t* noise) {
  if (!background_noise_ || !background_noise_->Initialized()) {
    memset(noise, 0, length * sizeof(int16_t));
    return;
  }
  const size_t order = BackgroundNoiseModel::kMaxLpcOrder;
  std::vector<int16_t> scaled(length);
  std::vector<int16_t> filtered(order + length);
  const int shift = background_noise_->ScaleShift(channel);
  WebRtcSpl_AffineTransformVector(scaled.data(), random_vector,
                                  background_noise_->Scale(channel),
                                  shift > 1 ? 1 << (shift - 1) : 0, shift, length);
  memcpy(filtered.data(), background_noise_->FilterState(channel), order * sizeof(int16_t));
  WebRtcSpl_FilterARFastQ12(scaled.data(), filtered.data() + order,
                            background_noise_->Filter(channel), order + 1, length);
  background_noise_->SetFilterState(channel, filtered.data() + length, order);
  memcpy(noise, filtered.data() + order, length * sizeof(int16_t));

  int16_t mute = background_noise_->MuteFactor(channel);
  const BackgroundNoiseMode mode = background_noise_->Mode();
  const bool fade_out = mode == kBackgroundNoiseFade && too_many_expands;
  if (fade_out && mute > 0) {
    int slope;
    switch (fs_hz_) {
      case 8000:
        slope = -32;
        break;
      case 16000:
        slope = -16;
        break;
      case 32000:
        slope = -8;
        break;
      default:
        slope = -5;
        break;
    }
    SignalTools::UnmuteSignal(noise, length, &mute, slope, noise);
  } else if (mute < 16384) {
    if (!stop_muting_ && mode != kBackgroundNoiseOff && !fade_out) {
      SignalTools::UnmuteSignal(noise, length, &mute, mute_slope, noise);
    } else {
      for (size_t i = 0; i < length; ++i)
        noise[i] = static_cast<int16_t>((noise[i] * mute + 8192) >> 14);
    }
  }
  background_noise_->SetMuteFactor(channel, mute);
}

void Expander::AnalyzeSignal(std::vector<int16_t>* random_vector) {
  lag_index_direction_ = 1;
  current_lag_index_ = -1;
  stop_muting_ = false;
  random_table_->set_seed_increment(1);
  consecutive_expands_ = 0;
  for (size_t ch = 0; ch < channels_.size(); ++ch) {
    channels_[ch].current_voice_mix_factor = 16384;
    channels_[ch].mute_factor = 16384;
    if (background_noise_ && ch < background_noise_->Channels())
      background_noise_->SetMuteFactor(ch, 0);
  }

  const size_t signal_length = 256 * fs_mult_;
  const SampleVector& channel0 = (*playout_buffer_)[0];
  if (channel0.Size() < signal_length + 124 * 12) {
    // The playout buffer always holds 720 ms; anything shorter is a caller
    // error that must not make the analysis read outside it.
    max_lag_ = 0;
    memset(expand_lags_, 0, sizeof(expand_lags_));
    return;
  }
  const int16_t* history0 = channel0.data() + channel0.Size() - signal_length;

  size_t distortion_lag = 0;
  size_t correlation_lag = 0;
  FindLags(history0, &distortion_lag, &correlation_lag);
  max_lag_ = std::max(distortion_lag, correlation_lag);

  if (distortion_lag == correlation_lag) {
    expand_lags_[0] = expand_lags_[1] = expand_lags_[2] = distortion_lag;
  } else {
    const size_t sum = distortion_lag + correlation_lag;
    expand_lags_[0] = distortion_lag;
    expand_lags_[1] = sum / 2;
    expand_lags_[2] = distortion_lag > correlation_lag ? (sum - 1) / 2 : (sum + 1) / 2;
  }

  for (size_t ch = 0; ch < channels_.size(); ++ch)
    AnalyzeChannel(ch, distortion_lag, correlation_lag, random_vector);
}

void Expander::FindLags(const int16_t* history,
                        size_t* distortion_lag,
                        size_t* correlation_lag) {
  const size_t signal_length = 256 * fs_mult_;
  const int16_t* filter;
  size_t taps;
  int factor;
  static const int16_t k8[3] = {1229, 1638, 1229};
  static const int16_t k16[5] = {614, 819, 1229, 819, 614};
  static const int16_t k32[7] = {584, 512, 625, 667, 625, 512, 584};
  static const int16_t k48[7] = {1019, 390, 427, 440, 427, 390, 1019};
  switch (fs_hz_) {
    case 8000:
      filter = k8, taps = 3, factor = 2;
      break;
    case 16000:
      filter = k16, taps = 5, factor = 4;
      break;
    case 32000:
      filter = k32, taps = 7, factor = 8;
      break;
    default:
      filter = k48, taps = 7, factor = 12;
      break;
  }
  // The last 124 x factor samples; at 44.1 kHz that reaches a little before
  // the analysed 32 ms, into older audio of the playout buffer.
  const int16_t* end = history + signal_length;
  const size_t input_length = kDownsampledLength * factor;
  int16_t downsampled[kDownsampledLength];
  WebRtcSpl_DownsampleFast(end - input_length, input_length, downsampled,
                           kDownsampledLength, filter, taps, factor, 0);
  const int16_t max_value = WebRtcSpl_MaxAbsValueW16(downsampled, kDownsampledLength);
  if (max_value > 0) {
    const int shift = WebRtcSpl_NormW32(max_value) - 16;
    // A multiplication: shifting a negative sample left is undefined.
    for (auto& s : downsampled)
      s = static_cast<int16_t>(s * (1 << shift));
  }

  int32_t correlation[kNumCorrelationLags];
  WebRtcSpl_CrossCorrelation(correlation,
                             &downsampled[kDownsampledLength - kCorrelationLength],
                             &downsampled[kDownsampledLength - kCorrelationLength - 10],
                             kCorrelationLength, kNumCorrelationLags, 6, -1);
  const int32_t max_correlation = WebRtcSpl_MaxAbsValueW32(correlation, kNumCorrelationLags);
  const int corr_shift = std::max(18 - WebRtcSpl_NormW32(max_correlation), 0);
  int16_t correlation16[kNumCorrelationLags];
  for (size_t i = 0; i < kNumCorrelationLags; ++i)
    correlation16[i] = WebRtcSpl_SatW32ToW16(correlation[i] >> corr_shift);

  size_t best_index[kNumLags];
  int16_t best_correlation[kNumLags];
  SignalTools::PeakDetection(correlation16, kPeakSearchLength, kNumLags, fs_mult_,
                             best_index, best_correlation);
  const size_t f = static_cast<size_t>(fs_mult_);
  int32_t best_distortion[kNumLags];
  size_t best_distortion_lag[kNumLags];
  for (int i = 0; i < kNumLags; ++i) {
    best_index[i] += 20 * f;
    // At 44.1 kHz the 4 kHz domain is 1/12 of the rate while the peak grid
    // counts 2f = 10 per 4 kHz sample: convert with the real decimation,
    // or the pitch comes out 17 % short, outside the fine search below.
    if (static_cast<size_t>(factor) != 2 * f)
      best_index[i] = (best_index[i] * factor + f) / (2 * f);
    const size_t min_lag = std::max(20 * f, best_index[i] >= 4 * f ? best_index[i] - 4 * f : 0);
    const size_t max_lag = std::min(120 * f - 1, best_index[i] + 4 * f);
    const int lag = SignalTools::MinDistortion(history + signal_length - 20 * f,
                                               static_cast<int>(min_lag),
                                               static_cast<int>(max_lag), 20 * f,
                                               &best_distortion[i]);
    best_distortion_lag[i] = lag > 0 ? static_cast<size_t>(lag) : min_lag;
  }
  int shift = 0;
  for (int i = 0; i < kNumLags; ++i)
    shift = std::max(shift, 16 - WebRtcSpl_NormW32(best_distortion[i]));
  int best = 0;
  int64_t best_ratio = -1;
  for (int i = 0; i < kNumLags; ++i) {
    const int32_t distortion = best_distortion[i] >> shift;
    int64_t ratio;
    if (distortion == 0)
      ratio = best_correlation[i] == 0 ? 0 : std::numeric_limits<int32_t>::max();
    else
      ratio = static_cast<int64_t>(best_correlation[i]) * 65536 / distortion;
    ratio = std::min<int64_t>(ratio, std::numeric_limits<int32_t>::max());
    if (ratio > best_ratio) {
      best_ratio = ratio;
      best = i;
    }
  }
  *distortion_lag = best_distortion_lag[best];
  *correlation_lag = best_index[best];
}

void Expander::AnalyzeChannel(size_t channel,
                              size_t distortion_lag,
                              size_t correlation_lag,
                              std::vector<int16_t>* random_vector) {
  const size_t f = static_cast<size_t>(fs_mult_);
  const size_t signal_length = 256 * f;
  const SampleVector& samples = (*playout_buffer_)[channel];
  const int16_t* history = samples.data() + samples.Size() - signal_length;
  ChannelParameters& p = channels_[channel];

  // Correlation of the last period with the one before, around the lags.
  const size_t correlation_length =
      std::max(std::min(distortion_lag + 10, 120 * f), 60 * f);
  const size_t start = std::min(distortion_lag, correlation_lag);
  const size_t num_lags = std::max(distortion_lag, correlation_lag) - start + 1;
  const size_t span = std::min(signal_length, correlation_length + start + num_lags);
  const int32_t peak = WebRtcSpl_MaxAbsValueW16(history + signal_length - span, span);
  int scale = std::max(0, (31 - WebRtcSpl_NormW32(peak * peak)) +
                              (31 - WebRtcSpl_NormW32(static_cast<int32_t>(correlation_length))) - 31);
  scale = std::max(scale, SafeShift(peak, correlation_length));
  const int16_t* last = history + signal_length - correlation_length;
  std::vector<int32_t> correlation(num_lags);
  WebRtcSpl_CrossCorrelation(correlation.data(), last, last - start, correlation_length,
                             num_lags, scale, -1);
  const size_t best = WebRtcSpl_MaxIndexW32(correlation.data(), num_lags);
  const int32_t max_correlation = correlation[best];
  const size_t best_index = best + start;
  const int32_t energy1 = WebRtcSpl_DotProductWithScale(last, last, correlation_length, scale);
  const int32_t energy2 = WebRtcSpl_DotProductWithScale(last - best_index, last - best_index,
                                                        correlation_length, scale);
  int32_t coefficient = 0;
  if (energy1 > 0 && energy2 > 0) {
    int shift1 = std::max(16 - WebRtcSpl_NormW32(energy1), 0);
    const int shift2 = std::max(16 - WebRtcSpl_NormW32(energy2), 0);
    if ((shift1 + shift2) & 1)
      ++shift1;
    const int32_t denominator = WebRtcSpl_Sqrt(Shift(energy1, -shift1) * Shift(energy2, -shift2));
    const int32_t numerator = Shift(max_correlation, 14 - (shift1 + shift2) / 2);
    if (denominator > 0)
      coefficient = std::min(16384, std::max(0, numerator / denominator));
  }

  // The two periods the voiced part repeats, levelled to each other.
  const size_t expansion_length = max_lag_ + overlap_length_;
  const int16_t* vector1 = history + signal_length - expansion_length;
  const int16_t* vector2 = vector1 - distortion_lag;
  const int32_t peak12 = WebRtcSpl_MaxAbsValueW16(vector2, expansion_length + distortion_lag);
  const int energy_shift = SafeShift(peak12, expansion_length);
  const int32_t e1 = WebRtcSpl_DotProductWithScale(vector1, vector1, expansion_length, energy_shift);
  const int32_t e2 = WebRtcSpl_DotProductWithScale(vector2, vector2, expansion_length, energy_shift);
  int16_t amplitude_ratio;
  p.expand_vector0.Clear();
  p.expand_vector0.PushBack(vector1, expansion_length);
  p.expand_vector1.Clear();
  if (e1 / 4 < e2 && e2 / 4 < e1) {
    const int s2 = std::max(16 - WebRtcSpl_NormW32(e2), 0);
    const int s1 = s2 - 13;
    const int32_t e2_scaled = Shift(e2, -s2);
    const int32_t e1_scaled = Shift(e1, -s1);
    const int32_t quotient = e2_scaled > 0 ? e1_scaled / e2_scaled : 0;
    amplitude_ratio = WebRtcSpl_SatW32ToW16(WebRtcSpl_Sqrt(Shift(quotient, 13)));
    std::vector<int16_t> scaled(expansion_length);
    WebRtcSpl_AffineTransformVector(scaled.data(), vector2, amplitude_ratio, 4096, 13,
                                    expansion_length);
    p.expand_vector1.PushBack(scaled.data(), expansion_length);
  } else {
    p.expand_vector1.PushBack(vector1, expansion_length);
    amplitude_ratio = (e1 / 4 < e2 || e2 == 0) ? 4096 : 16384;
  }

  // LPC model of the unvoiced part over the last 20 ms.
  const size_t lpc_length = 160 * f;
  std::vector<int16_t> padded(kUnvoicedLpcOrder + lpc_length, 0);
  memcpy(padded.data() + kUnvoicedLpcOrder, history + signal_length - lpc_length,
         lpc_length * sizeof(int16_t));
  const int16_t* lpc_signal = padded.data() + kUnvoicedLpcOrder;
  const int32_t lpc_peak = WebRtcSpl_MaxAbsValueW16(lpc_signal, lpc_length);
  int lpc_shift = std::max(
      2 * std::min(16 - WebRtcSpl_NormW32(lpc_peak), 0) + 7, 0);
  // Never less than what keeps the sums within 32 bits at 48 kHz.
  lpc_shift = std::max(lpc_shift, SafeShift(lpc_peak, lpc_length));
  int32_t auto_correlation[kUnvoicedLpcOrder + 1];
  WebRtcSpl_CrossCorrelation(auto_correlation, lpc_signal, lpc_signal, lpc_length,
                             kUnvoicedLpcOrder + 1, lpc_shift, -1);
  if (auto_correlation[0] > 0) {
    int16_t reflection[kUnvoicedLpcOrder];
    if (WebRtcSpl_LevinsonDurbin(auto_correlation, p.ar_filter, reflection,
                                 kUnvoicedLpcOrder) != 1) {
      memset(p.ar_filter, 0, sizeof(p.ar_filter));
      p.ar_filter[0] = 4096;
    }
  }

  if (channel == 0) {
    const size_t noise_length =
        distortion_lag < 40 ? 2 * distortion_lag + 30 : distortion_lag + 30;
    random_vector->resize(noise_length);
    const size_t from_table = std::min(noise_length, RandomNoiseTable::kTableSize);
    memcpy(random_vector->data(), RandomNoiseTable::kTable, from_table * sizeof(int16_t));
    if (noise_length > from_table) {
      random_table_->IncreaseSeedIncrement(2);
      random_table_->Generate(noise_length - from_table, random_vector->data() + from_table);
    }
  }

  // Gain of the unvoiced part: the energy of the last 16 ms after the
  // inverse of the AR model.
  memcpy(p.ar_filter_state, history + signal_length - kUnvoicedLpcOrder,
         sizeof(p.ar_filter_state));
  const size_t unvoiced_length = 128;
  int16_t unvoiced[unvoiced_length];
  WebRtcSpl_FilterMAFastQ12(history + signal_length - unvoiced_length, unvoiced,
                            p.ar_filter, kUnvoicedLpcOrder + 1, unvoiced_length);
  const int prescale = WebRtcSpl_MaxAbsValueW16(unvoiced, unvoiced_length) > 4000 ? 4 : 0;
  int32_t unvoiced_energy =
      WebRtcSpl_DotProductWithScale(unvoiced, unvoiced, unvoiced_length, prescale);
  int gain_shift = WebRtcSpl_NormW32(unvoiced_energy) - 3;
  if ((gain_shift & 1) == 0)
    ++gain_shift;
  unvoiced_energy = Shift(unvoiced_energy, gain_shift);
  p.ar_gain = WebRtcSpl_SatW32ToW16(WebRtcSpl_Sqrt(unvoiced_energy));
  p.ar_gain_scale = static_cast<int16_t>(13 + (gain_shift + 7 - prescale) / 2);

  // Voicing: how much of the output repeats periods rather than noise.
  p.voice_mix_factor = VoiceMixFactorFor(coefficient);

  // Muting speed from the level change between the two periods.
  const int a = amplitude_ratio;
  const int lag = static_cast<int>(std::max<size_t>(distortion_lag, 1));
  if (a > 12288) {
    const int32_t denominator = (lag * a) >> 8;
    const int32_t t = denominator > 0 ? ((a - 8192) << 12) / denominator : 0;
    p.mute_slope = a > 14746 ? (t + 1) / 2 : (t + 4) / 8;
    p.onset = true;
  } else {
    p.mute_slope = (8192 - a) * 128 / lag;
    if (p.voice_mix_factor <= 13107)
      p.mute_slope = std::max(p.mute_slope, 5243 / fs_mult_);
    else if (a > 8028)
      p.mute_slope = 0;
    p.onset = false;
  }
}

int16_t Expander::VoiceMixFactorFor(int32_t correlation_q14) {
  const int32_t x = correlation_q14;
  if (x <= 7875)
    return 0;
  const int32_t x2 = (x * x) >> 14;
  const int32_t x3 = (x * x2) >> 14;
  const int64_t v = (static_cast<int64_t>(-5179) * 16384 + 19931 * static_cast<int64_t>(x) -
                     16422 * static_cast<int64_t>(x2) + 5776 * static_cast<int64_t>(x3)) /
                    4096;
  return static_cast<int16_t>(std::max<int64_t>(0, std::min<int64_t>(v, 16384)));
}

Expander* ExpanderFactory::Create(BackgroundNoiseModel* background_noise,
                                  PlayoutBuffer* playout_buffer,
                                  RandomNoiseTable* random_table,
                                  int fs,
                                  size_t num_channels) const {
  return new Expander(background_noise, playout_buffer, random_table, fs, num_channels);
}

}  // namespace webrtc
