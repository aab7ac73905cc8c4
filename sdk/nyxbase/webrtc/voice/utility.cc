#include "webrtc/voice/utility.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_frame_tools.h"

namespace webrtc {
namespace voe {

namespace {

int16_t Saturate(int32_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

void RemixAndResample(const AudioFrame& src_frame,
                      PushResampler<int16_t>* resampler,
                      AudioFrame* dst_frame) {
  const int16_t* audio_ptr = src_frame.data_;
  int audio_ptr_num_channels = src_frame.num_channels_;
  int16_t mono_audio[AudioFrame::kMaxDataSizeSamples];

  // Down-mix before resampling: half the work.
  if (src_frame.num_channels_ == 2 && dst_frame->num_channels_ == 1) {
    AudioFrameTools::StereoToMono(src_frame.data_, src_frame.samples_per_channel_,
                                  mono_audio);
    audio_ptr = mono_audio;
    audio_ptr_num_channels = 1;
  }

  if (resampler->InitializeIfNeeded(src_frame.sample_rate_hz_, dst_frame->sample_rate_hz_,
                                    audio_ptr_num_channels) == -1) {
    LOG(LS_ERROR) << "InitializeIfNeeded failed: src_frame.sample_rate_hz_="
                  << src_frame.sample_rate_hz_
                  << ", dst_frame->sample_rate_hz_=" << dst_frame->sample_rate_hz_
                  << ", audio_ptr_num_channels=" << audio_ptr_num_channels;
  }

  const size_t src_length = src_frame.samples_per_channel_ * audio_ptr_num_channels;
  const int out_length = resampler->Resample(audio_ptr, src_length, dst_frame->data_,
                                             AudioFrame::kMaxDataSizeSamples);
  if (out_length == -1) {
    LOG(LS_ERROR) << "Resample failed: audio_ptr=" << static_cast<const void*>(audio_ptr)
                  << ", src_length=" << src_length
                  << ", dst_frame->data_=" << static_cast<const void*>(dst_frame->data_);
  }
  // A failed block is silence of the target format, not a count made from
  // the error.
  dst_frame->samples_per_channel_ =
      out_length > 0 && audio_ptr_num_channels > 0
          ? static_cast<size_t>(out_length / audio_ptr_num_channels)
          : 0;

  if (src_frame.num_channels_ == 1 && dst_frame->num_channels_ == 2) {
    // The resampled audio is mono; duplicate it into the stereo frame.
    dst_frame->num_channels_ = 1;
    AudioFrameTools::MonoToStereo(dst_frame);
  }

  dst_frame->timestamp_ = src_frame.timestamp_;
  dst_frame->elapsed_time_ms_ = src_frame.elapsed_time_ms_;
  dst_frame->ntp_time_ms_ = src_frame.ntp_time_ms_;
}

void DownConvertToCodecFormat(const int16_t* src_data,
                              size_t samples_per_channel,
                              int num_channels,
                              int sample_rate_hz,
                              int codec_num_channels,
                              int codec_rate_hz,
                              int16_t* mono_buffer,
                              PushResampler<int16_t>* resampler,
                              AudioFrame* dst_af) {
  dst_af->Reset();
  // Never up-sample: the codec gets the lower of the two rates.
  const int destination_rate = std::min(codec_rate_hz, sample_rate_hz);

  if (num_channels == 2 && codec_num_channels == 1) {
    AudioFrameTools::StereoToMono(src_data, samples_per_channel, mono_buffer);
    src_data = mono_buffer;
    num_channels = 1;
  }

  if (resampler->InitializeIfNeeded(sample_rate_hz, destination_rate, num_channels) != 0) {
    LOG(LS_ERROR) << "InitializeIfNeeded failed: sample_rate_hz=" << sample_rate_hz
                  << ", destination_rate=" << destination_rate
                  << ", num_channels=" << num_channels;
    return;
  }

  const size_t in_length = samples_per_channel * num_channels;
  const int out_length = resampler->Resample(src_data, in_length, dst_af->data_,
                                             AudioFrame::kMaxDataSizeSamples);
  if (out_length == -1) {
    LOG(LS_ERROR) << "Resample failed: src_data=" << static_cast<const void*>(src_data)
                  << ", in_length=" << in_length
                  << ", dst_af->data_=" << static_cast<const void*>(dst_af->data_);
    return;
  }

  dst_af->num_channels_ = num_channels;
  dst_af->samples_per_channel_ = static_cast<size_t>(out_length / num_channels);
  dst_af->sample_rate_hz_ = destination_rate;
}

void MixWithSat(int16_t target[],
                int target_channel,
                const int16_t source[],
                int source_channel,
                size_t source_len) {
  if (target_channel == 2 && source_channel == 1) {
    for (size_t i = 0; i < source_len; ++i) {
      target[2 * i] = Saturate(static_cast<int32_t>(target[2 * i]) + source[i]);
      target[2 * i + 1] = Saturate(static_cast<int32_t>(target[2 * i + 1]) + source[i]);
    }
  } else if (target_channel == 1 && source_channel == 2) {
    for (size_t i = 0; i < source_len / 2; ++i) {
      const int32_t mono = (static_cast<int32_t>(source[2 * i]) + source[2 * i + 1]) >> 1;
      target[i] = Saturate(target[i] + mono);
    }
  } else {
    for (size_t i = 0; i < source_len; ++i)
      target[i] = Saturate(static_cast<int32_t>(target[i]) + source[i]);
  }
}

}  // namespace voe
}  // namespace webrtc
