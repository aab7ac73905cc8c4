/*
 * Fits an eighth-order linear predictor to the last 256 samples of each channel and keeps it with
 * the block's energy and a residual gain. Update is the entry point: it measures a block, passes
 * loud ones to IncrementEnergyThreshold and hands a noise-like fit to SaveParameters. These
 * methods share the channel's energy threshold, which a quieter block pulls down at once and
 * louder ones push up in small steps. The accessors do not check the channel index, so callers
 * must keep it below Channels().
 */
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"

#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"

namespace webrtc {

namespace {
// Each length must stay two to the power of its log constant, because energies are averaged by
// shifting: 2^8 = 256, 2^6 = 64.
const size_t kVecLen = 256;
const int kLogVecLen = 8;
const size_t kResidualLength = 64;
const int kLogResidualLength = 6;
const int32_t kThresholdIncrement = 229;  // 0.0035 in Q16
}  // namespace

void BackgroundNoiseModel::ChannelParameters::Reset() {
  energy = 2500;
  max_energy = 0;
  energy_update_threshold = 500000;
  low_energy_update_threshold = 0;
  memset(filter_state, 0, sizeof(filter_state));
  memset(filter, 0, sizeof(filter));
  // 1.0 in Q12 followed by zeros: until a fit is saved, the filter passes its input unchanged.
  filter[0] = 4096;
  mute_factor = 0;
  scale = 20000;
  scale_shift = 24;
}

BackgroundNoiseModel::BackgroundNoiseModel(size_t channels)
    : channels_(channels == 0 ? 1 : channels),
      initialized_(false),
      mode_(kBackgroundNoiseOn) {}

BackgroundNoiseModel::~BackgroundNoiseModel() = default;

void BackgroundNoiseModel::Reset() {
  initialized_ = false;
  for (auto& c : channels_)
    c.Reset();
}

// A short or silent block, or a failed fit, ends the call for the later channels too; a loud one
// skips only its own channel.
void BackgroundNoiseModel::Update(const PlayoutBuffer& buffer,
                                  const DecodedSignalVad& vad) {
  if (vad.Running() && vad.ActiveSpeech())
    return;
  const size_t channels = std::min(channels_.size(), buffer.Channels());
  for (size_t c = 0; c < channels; ++c) {
    const SampleVector& channel = buffer[c];
    if (channel.Size() < kVecLen)
      return;
    const int16_t* recent = channel.data() + channel.Size() - kVecLen;
    const int32_t peak = WebRtcSpl_MaxAbsValueW16(recent, kVecLen);
    // Summing 256 products can take eight more bits, so each product is shifted right by the bits
    // its headroom lacks. A peak of 600 squares to 360000, with 12 spare bits and no shift; 5000
    // squares to 25000000, with 6 spare bits and a shift of 2.
    const int corr_shift = std::max(0, kLogVecLen - WebRtcSpl_NormW32(peak * peak));
    // The energy alone decides most blocks (speech raises the threshold,
    // silence ends the update): the other lags only when the filter is
    // fitted. The energy is read in place; the copy below is made only for
    // the fit.
    int32_t auto_corr[kMaxLpcOrder + 1];
    WebRtcSpl_CrossCorrelation(auto_corr, recent, recent, kVecLen, 1,
                               corr_shift, -1);
    // Both shifts together make 8, so this is the mean energy per sample whatever corr_shift is.
    const int32_t sample_energy = auto_corr[0] >> (kLogVecLen - corr_shift);

    ChannelParameters& p = channels_[c];
    if (!vad.Running() && sample_energy >= p.energy_update_threshold) {
      IncrementEnergyThreshold(c, sample_energy);
      continue;
    }
    if (auto_corr[0] <= 0)
      return;
    // The other lags see zeros before the block, not the older samples.
    int16_t temp[kMaxLpcOrder + kVecLen];
    memset(temp, 0, kMaxLpcOrder * sizeof(int16_t));
    memcpy(temp + kMaxLpcOrder, recent, kVecLen * sizeof(int16_t));
    const int16_t* signal = temp + kMaxLpcOrder;
    WebRtcSpl_CrossCorrelation(auto_corr + 1, signal, signal - 1, kVecLen,
                               kMaxLpcOrder, corr_shift, -1);
    // This comes before the fit is judged, so a tone that is not saved still lowers the threshold.
    if (sample_energy < p.energy_update_threshold) {
      p.energy_update_threshold = std::max(sample_energy, 1);
      p.low_energy_update_threshold = 0;
    }
    int16_t lpc[kMaxLpcOrder + 1];
    int16_t reflection[kMaxLpcOrder];
    if (WebRtcSpl_LevinsonDurbin(auto_corr, lpc, reflection, kMaxLpcOrder) != 1)
      return;
    int16_t residual[kResidualLength];
    // The filter also reads the eight samples before its input, which here are real ones from the
    // block, not the zeros.
    WebRtcSpl_FilterMAFastQ12(signal + kVecLen - kResidualLength, residual, lpc,
                              kMaxLpcOrder + 1, kResidualLength);
    const int32_t residual_energy =
        WebRtcSpl_DotProductWithScale(residual, residual, kResidualLength, 0);
    // Saved only when the residual keeps at least 1/20 of the energy: a
    // spectrum that flat is noise, not a tone.
    if (static_cast<int64_t>(residual_energy) * 20 >=
            (static_cast<int64_t>(sample_energy) << kLogResidualLength) &&
        sample_energy > 0) {
      SaveParameters(c, lpc, signal + kVecLen - kMaxLpcOrder, sample_energy,
                     residual_energy);
    }
  }
}

void BackgroundNoiseModel::IncrementEnergyThreshold(size_t channel,
                                                    int32_t sample_energy) {
  ChannelParameters& p = channels_[channel];
  int32_t low = p.low_energy_update_threshold;
  int32_t threshold = p.energy_update_threshold;
  // Multiplies the threshold by 1 + 229/65536, with low as its 16-bit fraction so that small steps
  // are not lost. From 500000 and low 0, low becomes 229 * 41248 = 9445792, and the threshold
  // gains 229 * 7 + 144 = 1747; the remaining 8608 stays in low.
  low += ((kThresholdIncrement * low) >> 16) +
         kThresholdIncrement * (threshold & 0xFFFF);
  threshold += kThresholdIncrement * (threshold >> 16) + (low >> 16);
  low &= 0xFFFF;
  p.low_energy_update_threshold = low;
  // The maximum loses 1/1024 per call, so an old peak gradually stops holding the floor up.
  p.max_energy = std::max(p.max_energy - (p.max_energy >> 10), sample_energy);
  // Never more than 60 dB below the loudest energy seen.
  const int32_t floor =
      static_cast<int32_t>((static_cast<int64_t>(p.max_energy) + 524288) >> 20);
  p.energy_update_threshold = std::max(threshold, floor);
}

void BackgroundNoiseModel::SaveParameters(size_t channel,
                                          const int16_t* lpc_coefficients,
                                          const int16_t* filter_state,
                                          int32_t sample_energy,
                                          int32_t residual_energy) {
  ChannelParameters& p = channels_[channel];
  memcpy(p.filter, lpc_coefficients, sizeof(p.filter));
  memcpy(p.filter_state, filter_state, sizeof(p.filter_state));
  p.energy = std::max(sample_energy, 1);
  p.energy_update_threshold = p.energy;
  p.low_energy_update_threshold = 0;
  // The shift must be even, since the square root halves it, and one spare bit keeps the root
  // within 16 bits. A residual energy of 7680000 has 8 spare bits, giving 7 and then 6; the root
  // of 491520000 is about 22170 and scale_shift is 19. Then 22170 / 2^(19 - 13) is about 346, the
  // RMS of the 64 residual samples.
  int norm_shift = WebRtcSpl_NormW32(residual_energy) - 1;
  if (norm_shift & 1)
    norm_shift -= 1;
  if (norm_shift < 0)
    norm_shift = 0;
  const int32_t shifted = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(residual_energy) << norm_shift, 0x7FFFFFFF));
  p.scale = WebRtcSpl_SatW32ToW16(WebRtcSpl_Sqrt(shifted));
  p.scale_shift = static_cast<int16_t>(13 + (kLogResidualLength + norm_shift) / 2);
  // One flag serves all channels, so once it is set another channel may still hold its reset
  // values.
  initialized_ = true;
}

int32_t BackgroundNoiseModel::Energy(size_t channel) const {
  return channels_[channel].energy;
}

const int16_t* BackgroundNoiseModel::Filter(size_t channel) const {
  return channels_[channel].filter;
}

const int16_t* BackgroundNoiseModel::FilterState(size_t channel) const {
  return channels_[channel].filter_state;
}

void BackgroundNoiseModel::SetFilterState(size_t channel,
                                          const int16_t* input,
                                          size_t length) {
  length = std::min(length, kMaxLpcOrder);
  memcpy(channels_[channel].filter_state, input, length * sizeof(int16_t));
}

int16_t BackgroundNoiseModel::Scale(size_t channel) const {
  return channels_[channel].scale;
}

int16_t BackgroundNoiseModel::ScaleShift(size_t channel) const {
  return channels_[channel].scale_shift;
}

int16_t BackgroundNoiseModel::MuteFactor(size_t channel) const {
  return channels_[channel].mute_factor;
}

void BackgroundNoiseModel::SetMuteFactor(size_t channel, int16_t value) {
  channels_[channel].mute_factor = value;
}

int32_t BackgroundNoiseModel::EnergyUpdateThreshold(size_t channel) const {
  return channels_[channel].energy_update_threshold;
}

}  // namespace webrtc
