#include "webrtc/modules/audio_coding/neteq/normal_mixer.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/common_audio/signal_processing/include/spl_vector_ops.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/cng_decoder_source.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/signal_tools.h"

namespace webrtc {

namespace {

int32_t ShiftW32(int64_t value, int left_shift) {
  const int64_t v = SignalTools::ShiftW64(value, left_shift);
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, 0x7FFFFFFF), 0));
}

// Fades |length| samples of |signal| in from |previous| with weights in
// 1/32: the weight of the new signal starts at |step| and grows by it, held
// at 32 (at 44.1 and 48 kHz the fade is longer than 32 steps).
void FadeIn(const int16_t* previous, size_t length, int step, int16_t* signal) {
  int w = step;
  for (size_t i = 0; i < length; ++i) {
    signal[i] = static_cast<int16_t>((w * signal[i] + (32 - w) * previous[i] + 8) >> 5);
    w = std::min(w + step, 32);
  }
}

}  // namespace

NormalMixer::NormalMixer(int fs_hz,
                         CngDecoderSource* decoders,
                         const BackgroundNoiseModel& background_noise,
                         Expander* expander)
    : fs_hz_(fs_hz),
      decoders_(decoders),
      background_noise_(background_noise),
      expander_(expander) {}

NormalMixer::~NormalMixer() = default;

int NormalMixer::Process(const int16_t* input,
                         size_t length,
                         LastMode last_mode,
                         int16_t* mute_factors,
                         ChannelVectors* output) {
  const size_t channels = output->Channels();
  if (length == 0 || length % channels != 0 || !input) {
    output->Clear();
    return 0;
  }
  const size_t start = output->Size();
  output->PushBackInterleaved(input, length);
  const size_t per_channel = length / channels;
  const int fs_mult = std::max(fs_hz_ / 8000, 1);
  const int fs_shift = 30 - WebRtcSpl_NormW32(fs_mult);
  const int increment = 64 / fs_mult;

  if (last_mode == kLastExpand) {
    ChannelVectors expanded(channels);
    expander_->SetParametersForNormalAfterExpand();
    expander_->Process(&expanded);
    expander_->Reset();
    for (size_t c = 0; c < channels; ++c) {
      int16_t* signal = (*output)[c].data() + start;
      int mute = (mute_factors[c] * expander_->MuteFactor(c)) >> 14;

      const size_t energy_length = std::min<size_t>(64 * fs_mult, per_channel);
      const int32_t peak = WebRtcSpl_MaxAbsValueW16(signal, per_channel);
      const int scaling = std::max(6 + fs_shift - WebRtcSpl_NormW32(peak * peak), 0);
      int32_t energy = WebRtcSpl_DotProductWithScale(signal, signal, energy_length, scaling);
      const size_t divisor = energy_length >> scaling;
      energy = divisor > 0 ? static_cast<int32_t>(energy / static_cast<int32_t>(divisor)) : 0;

      const int32_t noise_energy = c < background_noise_.Channels() ? background_noise_.Energy(c) : 0;
      int factor = 16384;
      if (energy != 0 && energy > noise_energy) {
        // Start from the level the concealment had faded to.
        const int s = WebRtcSpl_NormW32(energy) - 16;
        const int32_t num = ShiftW32(noise_energy, s + 14);
        const int32_t den = ShiftW32(energy, s);
        const int32_t ratio = den > 0 ? num / den : 0;
        factor = WebRtcSpl_Sqrt(ShiftW32(ratio, 14));
      }
      if (factor > mute)
        mute = std::min(factor, 16384);

      for (size_t i = 0; i < per_channel; ++i) {
        signal[i] = static_cast<int16_t>((signal[i] * mute + 8192) >> 14);
        mute = std::min(mute + increment, 16384);
      }
      mute_factors[c] = static_cast<int16_t>(mute);

      const size_t fade = std::min<size_t>({8u * fs_mult, per_channel, expanded[c].Size()});
      FadeIn(expanded[c].data(), fade, 4 >> fs_shift, signal);
    }
  } else if (last_mode == kLastCngPacket) {
    if (channels != 1)
      return static_cast<int>(length);
    mute_factors[0] = 16384;
    int16_t* signal = (*output)[0].data() + start;
    const size_t fade_length = std::min<size_t>(8 * fs_mult, per_channel);
    // At least 8 x f samples, so that the fade never reads past them.
    std::vector<int16_t> reference(std::max<size_t>(32, 8 * fs_mult), 0);
    AudioDecoder* cng = decoders_ ? decoders_->GetActiveCngDecoder() : nullptr;
    if (cng) {
      CNG_dec_inst* instance = static_cast<CNG_dec_inst*>(cng->CngDecoderInstance());
      if (WebRtcCng_Generate(instance, reference.data(),
                             static_cast<int16_t>(reference.size()), 0) < 0) {
        std::fill(reference.begin(), reference.end(), 0);
      }
    } else {
      std::copy(signal, signal + fade_length, reference.begin());
    }
    FadeIn(reference.data(), fade_length, 4 >> fs_shift, signal);
  } else if (mute_factors[0] < 16384) {
    for (size_t i = 0; i < per_channel; ++i) {
      for (size_t c = 0; c < channels; ++c) {
        int16_t& s = (*output)[c][start + i];
        s = static_cast<int16_t>((s * mute_factors[c] + 8192) >> 14);
        mute_factors[c] = static_cast<int16_t>(std::min(mute_factors[c] + increment, 16384));
      }
    }
  }
  return static_cast<int>(length);
}

}  // namespace webrtc
