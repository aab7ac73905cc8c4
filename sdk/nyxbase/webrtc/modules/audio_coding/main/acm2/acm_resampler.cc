#include "webrtc/modules/audio_coding/main/acm2/acm_resampler.h"

#include <string.h>

#include "webrtc/base/logging.h"

namespace webrtc {
namespace acm2 {

ACMResampler::ACMResampler() {}

ACMResampler::~ACMResampler() {}

int ACMResampler::Resample10Msec(const int16_t* in_audio,
                                 int in_freq_hz,
                                 int out_freq_hz,
                                 int num_audio_channels,
                                 size_t out_capacity_samples,
                                 int16_t* out_audio) {
  if (in_freq_hz <= 0 || num_audio_channels <= 0)
    return -1;
  const size_t in_length =
      static_cast<size_t>(in_freq_hz) * num_audio_channels / 100;
  if (in_freq_hz == out_freq_hz) {
    if (out_capacity_samples < in_length)
      return -1;
    memcpy(out_audio, in_audio, in_length * sizeof(int16_t));
    return static_cast<int>(in_length / num_audio_channels);
  }
  if (resampler_.InitializeIfNeeded(in_freq_hz, out_freq_hz,
                                    num_audio_channels) != 0) {
    LOG(LS_ERROR) << "InitializeIfNeeded failed: in_freq_hz=" << in_freq_hz
                  << ", out_freq_hz=" << out_freq_hz
                  << ", num_audio_channels=" << num_audio_channels;
    return -1;
  }
  const int out_length = resampler_.Resample(in_audio, in_length, out_audio,
                                             out_capacity_samples);
  if (out_length == -1) {
    LOG(LS_ERROR) << "Resample failed: in_audio=" << in_audio
                  << ", in_length=" << in_length << ", out_audio=" << out_audio
                  << ", out_capacity_samples=" << out_capacity_samples;
    return -1;
  }
  return out_length / num_audio_channels;
}

}  // namespace acm2
}  // namespace webrtc
