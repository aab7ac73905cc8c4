#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/resampler/include/push_resampler.h"

namespace webrtc {

class AudioFrame;

namespace voe {

// Brings |src_frame| to the channel count and sample rate the caller set in
// |dst_frame|, and copies its RTP timestamp, elapsed and NTP times. The
// resampler carries its state across calls: one per conversion path. When
// resampling fails the destination is left with 0 samples per channel.
void RemixAndResample(const AudioFrame& src_frame,
                      PushResampler<int16_t>* resampler,
                      AudioFrame* dst_frame);

// Brings raw capture samples to a codec's format: down-mixed to mono when
// the codec is mono (never up-mixed) and at the lower of the two rates
// (never up-sampled). |mono_buffer| holds |samples_per_channel| samples.
// On failure |dst_af| is reset and holds no samples.
void DownConvertToCodecFormat(const int16_t* src_data,
                              size_t samples_per_channel,
                              int num_channels,
                              int sample_rate_hz,
                              int codec_num_channels,
                              int codec_rate_hz,
                              int16_t* mono_buffer,
                              PushResampler<int16_t>* resampler,
                              AudioFrame* dst_af);

// Adds |source| to |target| with saturation, converting mono to stereo or
// stereo to mono (averaging each pair) on the way. |source_len| counts
// source samples, all channels.
void MixWithSat(int16_t target[],
                int target_channel,
                const int16_t source[],
                int source_channel,
                size_t source_len);

}  // namespace voe
}  // namespace webrtc
