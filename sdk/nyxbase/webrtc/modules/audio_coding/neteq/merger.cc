/*
 * Joins decoded audio to running concealment by searching for the offset at which both line up and
 * cross-fading there. Process builds a stretch of concealment from the unplayed audio and repeated
 * expand chunks, matches levels, and asks the correlation search for a position on channel 0. That
 * search works on 4 kHz copies, which Downsample must have filled just before. The joined signal
 * then overwrites the unplayed part of the playout buffer, and the remainder goes to the caller.
 * Mute factors pass in and out, so a fade-in that is unfinished at the end of one block can
 * continue in the next.
 */
#include "webrtc/modules/audio_coding/neteq/merger.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

namespace webrtc {

// Bound by reference in std::min, so it needs its one definition.
const size_t Merger::kInputDownsampledLength;

namespace {

// Old audio beyond this many future samples is cut before merging.
const size_t kMaxOldLength = 1260;

// Shifts in 64 bits and clamps to 0..0x7FFFFFFF, so large energies saturate instead of wrapping.
// The shift may be negative, as it is for energies with little headroom.
int32_t ShiftW32(int64_t value, int left_shift) {
  const int64_t v = SignalTools::ShiftW64(value, left_shift);
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, 0x7FFFFFFF), 0));
}

// Filters |length| samples of |in| (skipping the first taps - 1) into up to
// |wanted| outputs of every |factor|-th sample; the rest of |out| is zero.
void DownsampleInto(const int16_t* in, size_t length, int fs_hz, int factor,
                    size_t wanted, int16_t* out) {
  memset(out, 0, wanted * sizeof(int16_t));
  const SignalTools::DownsampleFilter* filter = SignalTools::FilterFor4kHz(fs_hz);
  // A rate without a filter, or input shorter than the filter, leaves the output as zeros.
  if (!filter || length < filter->taps)
    return;
  const size_t usable = length - filter->taps + 1;
  // The first output needs one sample and each further one |factor| more: 10 usable samples at
  // factor 4 give (10 - 1) / 4 + 1 = 3 outputs.
  const size_t possible = (usable - 1) / factor + 1;
  const size_t count = std::min(wanted, possible);
  // The filter looks back taps - 1 samples, hence the advanced input pointer.
  WebRtcSpl_DownsampleFast(in + filter->taps - 1, usable, out, count,
                           filter->coefficients, filter->taps, factor, 0);
}

}  // namespace

// The expander and playout buffer are borrowed and must outlive the merger. A channel count of 0
// is treated as 1.
Merger::Merger(int fs_hz, size_t num_channels, Expander* expander, PlayoutBuffer* playout_buffer)
    : fs_hz_(fs_hz),
      fs_mult_(std::max(fs_hz / 8000, 1)),
      num_channels_(num_channels == 0 ? 1 : num_channels),
      timestamps_per_call_(static_cast<size_t>(fs_hz / 100)),
      expander_(expander),
      playout_buffer_(playout_buffer) {
  memset(concealment_downsampled_, 0, sizeof(concealment_downsampled_));
  memset(input_downsampled_, 0, sizeof(input_downsampled_));
}

Merger::~Merger() = default;

size_t Merger::RequiredFutureSamples() {
  // 10 ms summed over all channels, so 8 kHz stereo gives 160, not 80.
  return timestamps_per_call_ * num_channels_;
}

int Merger::Process(const int16_t* input,
                    size_t length,
                    int16_t* mute_factors,
                    ChannelVectors* output) {
  if (!input || length == 0 || output->Channels() != num_channels_ ||
      playout_buffer_->Channels() != num_channels_) {
    return 0;
  }
  const size_t f = static_cast<size_t>(fs_mult_);
  // The whole part of log2 of the multiplier: 0 at 8 kHz, 1 at 16 kHz, 2 for multipliers 4 to 6.
  const int fs_shift = 30 - WebRtcSpl_NormW32(fs_mult_);

  // Concealment: the not yet played audio, then expand chunks.
  size_t old_length = playout_buffer_->FutureLength();
  expander_->SetParametersForMergeAfterExpand();
  if (old_length >= kMaxOldLength) {
    // The zeros go in at the read position and push it forward by the same amount. With 1500
    // unplayed samples, 240 zeros are inserted and 1260 samples remain ahead of the index.
    playout_buffer_->InsertZerosAtIndex(old_length - kMaxOldLength,
                                        playout_buffer_->next_index());
    old_length = kMaxOldLength;
  }
  ChannelVectors expanded_temp(num_channels_);
  // One chunk is generated and then repeated as often as needed. If none comes out, the period is
  // 0, and the loops below test for that so as not to spin forever.
  expander_->Process(&expanded_temp);
  const size_t expand_period = expanded_temp.Size();
  const size_t concealment_length = 202 * f;
  ChannelVectors concealment(num_channels_);
  if (playout_buffer_->FutureLength() > 0)
    concealment.PushBackFromIndex(*playout_buffer_, playout_buffer_->next_index());
  while (concealment.Size() < concealment_length && expand_period > 0)
    concealment.PushBack(expanded_temp);
  // Must precede the PopBack, whose unsigned subtraction would wrap if the concealment were too
  // short.
  concealment.AssertSize(concealment_length);
  concealment.PopBack(concealment.Size() - concealment_length);

  ChannelVectors input_vector(num_channels_);
  input_vector.PushBackInterleaved(input, length);
  const size_t input_length = input_vector.Size();
  if (input_length == 0)
    return 0;

  // Found once on channel 0 and reused for the others, so that the channels stay aligned in time.
  size_t best_position = 0;
  for (size_t c = 0; c < num_channels_; ++c) {
    int16_t* in = input_vector[c].data();
    const int16_t* con = concealment[c].data();

    // Level of the new audio relative to the concealment it replaces.
    const size_t m = std::min<size_t>(64 * f, input_length);
    const int32_t con_peak = WebRtcSpl_MaxAbsValueW16(con, m);
    const int32_t in_peak = WebRtcSpl_MaxAbsValueW16(in, m);
    // Scales the products by the number of terms less the headroom of the squared peak. At 8 kHz a
    // peak of 10000 squares to 10^8 with 4 free bits, so the shift is 6 - 4 = 2.
    const int con_shift = std::max(6 + fs_shift - WebRtcSpl_NormW32(con_peak * con_peak), 0);
    const int in_shift = std::max(6 + fs_shift - WebRtcSpl_NormW32(in_peak * in_peak), 0);
    int32_t con_energy = WebRtcSpl_DotProductWithScale(con, con, m, con_shift);
    int32_t in_energy = WebRtcSpl_DotProductWithScale(in, in, m, in_shift);
    // Brings both energies to the larger of the two shifts, as they can be compared only at the
    // same scale.
    if (con_shift > in_shift)
      in_energy >>= (con_shift - in_shift);
    else
      con_energy >>= (in_shift - con_shift);
    int new_factor = 16384;
    if (in_energy > con_energy) {
      const int s = WebRtcSpl_NormW32(in_energy) - 17;
      const int32_t num = ShiftW32(con_energy, s + 14);
      const int32_t den = ShiftW32(in_energy, s);
      // The quotient is the energy ratio in Q14; 14 more bits make the root come out in Q14 too.
      // If the concealment has a quarter of the energy, 4096 << 14 has the root 8192, a gain of
      // 0.5.
      new_factor = WebRtcSpl_Sqrt(ShiftW32(den > 0 ? num / den : 0, 14));
    }
    int mute = (mute_factors[c] * expander_->MuteFactor(c)) >> 14;
    // The larger gain wins, so input no louder than the concealment, with new_factor at 16384, is
    // not attenuated at all.
    if (new_factor > mute)
      mute = std::min(new_factor, 16384);

    if (c == 0) {
      // Has to run before the gain ramp below, which changes the input in place.
      Downsample(in, input_length, con, concealment_length);
      best_position = CorrelateAndPeakSearch(old_length, input_length, expand_period);
    }
    // The concealment must cover the position; repeat the chunk if the
    // search stepped past it.
    while (concealment[c].Size() < best_position && expand_period > 0)
      concealment[c].PushBack(expanded_temp[c]);
    if (concealment[c].Size() < best_position)
      concealment[c].Extend(best_position - concealment[c].Size());
    // Fetched again because growing the vector may have moved its storage.
    con = concealment[c].data();
    // Fades over 60 samples per 8 kHz unless the concealment or the input ends sooner: at 8 kHz,
    // position 170 leaves 202 - 170 = 32.
    const size_t interpolation_length = std::min(
        {60 * f, concealment_length > best_position ? concealment_length - best_position : 0,
         input_length});
    std::vector<int16_t> out(best_position + input_length);
    if (mute < 16384) {
      int16_t factor = static_cast<int16_t>(mute);
      // One factor runs through both calls, so the ramp has no break where the fade ends. 4194 in
      // Q20 is 0.004 per sample, or 250 samples from silence to full level at 8 kHz; dividing by
      // the multiplier keeps the time alike at higher rates.
      SignalTools::UnmuteSignal(in, interpolation_length, &factor, 4194 / fs_mult_, in);
      SignalTools::UnmuteSignal(in + interpolation_length, input_length - interpolation_length,
                                &factor, 4194 / fs_mult_,
                                out.data() + best_position + interpolation_length);
      mute = factor;
    } else {
      memcpy(out.data() + best_position + interpolation_length, in + interpolation_length,
             (input_length - interpolation_length) * sizeof(int16_t));
    }
    mute_factors[c] = static_cast<int16_t>(mute);
    memcpy(out.data(), con, best_position * sizeof(int16_t));
    // The + 1 keeps both ends of the fade mixed and avoids a division by zero: length 3 gives step
    // 4096 and concealment weights 12288, 8192 and 4096.
    const int16_t step = static_cast<int16_t>(16384 / (interpolation_length + 1));
    int16_t weight = static_cast<int16_t>(16384 - step);
    SignalTools::CrossFade(con + best_position, in, interpolation_length,
                           &weight, step, out.data() + best_position);
    (*output)[c].PushBack(out.data(), out.size());
  }

  // The first old_length samples replace the playout buffer's future.
  const size_t produced = output->Size();
  // |output| must arrive empty, since its whole size counts as produced. With 5 old samples,
  // position 8 and 80 new samples, 88 are produced, 5 overwrite the buffer and 83 are added.
  const size_t replaced = std::min(old_length, produced);
  playout_buffer_->ReplaceAtIndex(*output, replaced, playout_buffer_->next_index());
  output->PopFront(replaced);
  return static_cast<int>(produced - replaced);
}

void Merger::Downsample(const int16_t* input, size_t input_length,
                        const int16_t* concealment, size_t concealment_length) {
  const int factor = fs_hz_ / 4000;  // 11 at 44.1 kHz
  DownsampleInto(concealment, concealment_length, fs_hz_, factor,
                 kConcealmentDownsampledLength, concealment_downsampled_);
  const SignalTools::DownsampleFilter* filter = SignalTools::FilterFor4kHz(fs_hz_);
  if (input_length > timestamps_per_call_) {
    DownsampleInto(input, input_length, fs_hz_, factor, kInputDownsampledLength,
                   input_downsampled_);
  } else {
    const size_t taps = filter ? filter->taps : 1;
    const size_t count = input_length >= taps ? (input_length - taps + 1) / factor : 0;
    DownsampleInto(input, input_length, fs_hz_, factor,
                   std::min(count, kInputDownsampledLength), input_downsampled_);
    // DownsampleInto clears just the part it was asked for, so the tail would still hold the
    // previous call's samples.
    for (size_t i = std::min(count, kInputDownsampledLength); i < kInputDownsampledLength; ++i)
      input_downsampled_[i] = 0;
  }
}

size_t Merger::CorrelateAndPeakSearch(size_t old_length,
                                      size_t input_length,
                                      size_t expand_period) {
  const size_t f = static_cast<size_t>(fs_mult_);
  // Samples per 4 kHz sample: 2f, except 11 at 44.1 kHz where 2f = 10
  // would misplace the audio by a tenth.
  const size_t decimation = static_cast<size_t>(fs_hz_ / 4000);
  // Tries offsets up to one longest lag: lag 40 at 8 kHz gives 40 / 2 + 1 = 21. At the cap of 60,
  // the last offset 59 plus 40 input samples still ends within the 100 concealment samples.
  const size_t stop = std::min(kMaxCorrelationLength, expander_->max_lag() / decimation + 1);
  int32_t correlation[kMaxCorrelationLength];
  const int32_t con_peak = WebRtcSpl_MaxAbsValueW16(concealment_downsampled_,
                                                    kConcealmentDownsampledLength);
  const int32_t in_peak = WebRtcSpl_MaxAbsValueW16(input_downsampled_, kInputDownsampledLength);
  const int shift = static_cast<int64_t>(con_peak) * in_peak > 26843546 ? 3 : 0;
  WebRtcSpl_CrossCorrelation(correlation, input_downsampled_, concealment_downsampled_,
                             kInputDownsampledLength, stop, shift, 1);

  // Zeros on both sides let the search window begin or reach past the last correlation value
  // without leaving the array.
  const size_t pad = expander_->OverlapLength() - 1;
  std::vector<int16_t> correlation16(2 * pad + kMaxCorrelationLength, 0);
  int16_t* correlation_ptr = correlation16.data() + pad;
  const int32_t max_correlation = WebRtcSpl_MaxAbsValueW32(correlation, stop);
  // Brings the largest magnitude below 2^14: 1000000 has 11 free bits, so it is shifted by 6 to
  // 15625.
  const int norm_shift = std::max(0, 17 - WebRtcSpl_NormW32(max_correlation));
  for (size_t i = 0; i < stop; ++i)
    correlation_ptr[i] = WebRtcSpl_SatW32ToW16(correlation[i] >> norm_shift);

  // The earliest position at which the result covers the old audio and also 10 ms plus the
  // overlap. At 8 kHz with 5 old and 80 new samples it is 85 - 80 = 5.
  size_t start = std::max(old_length, timestamps_per_call_ + expander_->OverlapLength());
  start = start > input_length ? start - input_length : 0;
  const size_t start_downsampled = start / decimation;
  size_t position = start;
  if (start_downsampled < kMaxCorrelationLength + pad) {
    const size_t search = std::min(stop, kMaxCorrelationLength + pad - start_downsampled);
    size_t best_index = 0;
    int16_t best_value = 0;
    if (search > 0) {
      SignalTools::PeakDetection(&correlation_ptr[start_downsampled], search, 1, fs_mult_,
                                 &best_index, &best_value);
    }
    // Rescales the peak index from steps of 2f to the real decimation, rounding to nearest: 57
    // becomes (627 + 5) / 10 = 63.
    if (decimation != 2 * f)
      best_index = (best_index * decimation + f) / (2 * f);
    position = best_index + start;
  }
  while ((position + input_length < timestamps_per_call_ + expander_->OverlapLength() ||
          position + input_length < old_length) &&
         expand_period > 0) {
    position += expand_period;
  }
  return position;
}

}  // namespace webrtc
