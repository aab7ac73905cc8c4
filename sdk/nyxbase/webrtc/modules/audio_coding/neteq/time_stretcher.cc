#include "webrtc/modules/audio_coding/neteq/time_stretcher.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

namespace webrtc {

namespace {

const int32_t kFixedNoiseEnergy = 75000;

int NormW64(int64_t value) {
  // Norm of a value that may exceed 32 bits: negative when it does.
  if (value == 0)
    return 0;
  int bits = 0;
  for (uint64_t v = static_cast<uint64_t>(value < 0 ? -value : value); v; v >>= 1)
    ++bits;
  return 31 - bits;
}

}  // namespace

TimeStretcher::TimeStretcher(int sample_rate_hz,
                             size_t num_channels,
                             const BackgroundNoiseModel& background_noise)
    : sample_rate_hz_(sample_rate_hz),
      fs_mult_(static_cast<float>(sample_rate_hz) / 8000.0f),
      num_channels_(num_channels),
      master_channel_(0),
      num_samples_15ms_(static_cast<size_t>(fs_mult_ * 120.0f)),
      background_noise_(background_noise),
      max_input_value_(0) {
  memset(downsampled_input_, 0, sizeof(downsampled_input_));
  memset(auto_correlation_, 0, sizeof(auto_correlation_));
}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::Append(const int16_t* input, size_t length, ChannelVectors* output) {
  output->PushBackInterleaved(input, length);
}

TimeStretcher::ReturnCodes TimeStretcher::Process(const int16_t* input,
                                                  size_t input_length,
                                                  bool fast_mode,
                                                  ChannelVectors* output,
                                                  size_t* length_change_samples) {
  *length_change_samples = 0;
  const size_t signal_length = input_length / num_channels_;
  std::vector<int16_t> master(signal_length);
  for (size_t i = 0; i < signal_length; ++i)
    master[i] = input[i * num_channels_ + master_channel_];
  const int16_t* signal = master.data();

  max_input_value_ = WebRtcSpl_MaxAbsValueW16(signal, signal_length);
  if (SignalTools::DownsampleTo4kHz(signal, signal_length, kDownsampledLength,
                                    sample_rate_hz_, true, downsampled_input_) != 0) {
    Append(input, input_length, output);
    return kError;
  }

  // Correlation of the last 50 down-sampled samples with those 10 to 59
  // samples earlier.
  const int32_t ds_max = WebRtcSpl_MaxAbsValueW16(downsampled_input_, kDownsampledLength);
  const int corr_shift = std::max(0, 6 - WebRtcSpl_NormW32(ds_max * ds_max));
  int32_t correlation[kCorrelationLength];
  WebRtcSpl_CrossCorrelation(correlation, &downsampled_input_[60], &downsampled_input_[50],
                             kCorrelationLength, kCorrelationLength, corr_shift, -1);
  const int32_t max_correlation = WebRtcSpl_MaxAbsValueW32(correlation, kCorrelationLength);
  const int norm_shift = std::max(0, 17 - WebRtcSpl_NormW32(max_correlation));
  for (size_t i = 0; i < kCorrelationLength; ++i)
    auto_correlation_[i] = WebRtcSpl_SatW32ToW16(correlation[i] >> norm_shift);

  const int fs_mult_int = static_cast<int>(fs_mult_);
  size_t peak_index;
  int16_t peak_value;
  SignalTools::PeakDetection(auto_correlation_, kCorrelationLength, 1, fs_mult_int,
                             &peak_index, &peak_value);
  const int decimation = SignalTools::FilterFor4kHz(sample_rate_hz_)->factor;
  if (decimation != 2 * fs_mult_int) {
    // 44.1 kHz: the 4 kHz domain is 1/12 of the rate, the peak grid 1/10;
    // convert with the real decimation, or the removed "period" would be
    // about 17 % short of the pitch.
    peak_index = (peak_index * decimation + fs_mult_int) / (2 * fs_mult_int) +
                 static_cast<size_t>(kMinLag * decimation);
  } else {
    peak_index = static_cast<size_t>(static_cast<float>(peak_index) +
                                     kMinLag * 2.0f * fs_mult_);
  }
  peak_index = std::min(peak_index, num_samples_15ms_);

  const int scaling = std::max(0, 31 - WebRtcSpl_NormW32(max_input_value_ * max_input_value_) -
                                      WebRtcSpl_NormW32(static_cast<int32_t>(peak_index)));
  const int16_t* vec1 = signal + num_samples_15ms_ - peak_index;
  const int16_t* vec2 = signal + num_samples_15ms_;
  const int32_t vec1_energy = WebRtcSpl_DotProductWithScale(vec1, vec1, peak_index, scaling);
  const int32_t vec2_energy = WebRtcSpl_DotProductWithScale(vec2, vec2, peak_index, scaling);
  const int32_t cross = WebRtcSpl_DotProductWithScale(vec1, vec2, peak_index, scaling);

  const bool active_speech = SpeechDetection(vec1_energy, vec2_energy, peak_index, scaling);
  int16_t best_correlation = 0;
  if (!active_speech) {
    SetParametersForPassiveSpeech(signal_length, &best_correlation, &peak_index);
  } else if (vec1_energy > 0 && vec2_energy > 0) {
    int shift1 = std::max(0, 16 - WebRtcSpl_NormW32(vec1_energy));
    const int shift2 = std::max(0, 16 - WebRtcSpl_NormW32(vec2_energy));
    if ((shift1 + shift2) & 1)
      ++shift1;
    const int32_t e1 = vec1_energy >> shift1;
    const int32_t e2 = vec2_energy >> shift2;
    const int32_t denominator = WebRtcSpl_Sqrt(e1 * e2);
    const int64_t numerator = std::max<int64_t>(
        0, SignalTools::ShiftW64(cross, 14 - (shift1 + shift2) / 2));
    if (denominator > 0) {
      best_correlation = static_cast<int16_t>(
          std::min<int64_t>(16384, numerator / denominator));
    }
  }

  const size_t size_before = output->Size();
  const ReturnCodes result =
      CheckCriteriaAndStretch(input, input_length, peak_index, best_correlation,
                              active_speech, fast_mode, output);
  if (result == kSuccess || result == kSuccessLowEnergy) {
    // The variant may have taken several periods (fast mode).
    const size_t produced = output->Size() - size_before;
    *length_change_samples =
        produced > signal_length ? produced - signal_length : signal_length - produced;
  }
  return result;
}

bool TimeStretcher::SpeechDetection(int32_t vec1_energy,
                                    int32_t vec2_energy,
                                    size_t peak_index,
                                    int scaling) const {
  // Active when the mean energy of the two periods, over 8, stands above
  // the background noise: (e1 + e2) / 16 > peak_index x noise, both sides
  // brought to a common scale.
  int64_t left = (static_cast<int64_t>(vec1_energy) + vec2_energy) / 16;
  int32_t right = kFixedNoiseEnergy;
  if (background_noise_.Initialized() && master_channel_ < background_noise_.Channels())
    right = background_noise_.Energy(master_channel_);
  const int right_scale = std::max(0, 16 - WebRtcSpl_NormW32(right));
  left >>= right_scale;
  int64_t right_side = static_cast<int64_t>(peak_index) * (right >> right_scale);
  const int left_norm = NormW64(left);
  if (left_norm < 2 * scaling) {
    left = SignalTools::ShiftW64(left, left_norm);
    right_side = SignalTools::ShiftW64(right_side, -(2 * scaling - left_norm));
  } else {
    left = SignalTools::ShiftW64(left, 2 * scaling);
  }
  return left > right_side;
}

}  // namespace webrtc
