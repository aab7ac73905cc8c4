#include "webrtc/voice/audio_frame_tools.h"

#include <string.h>

#include "webrtc/modules/include/module_common_types.h"

namespace webrtc {

int AudioFrameTools::MonoToStereo(AudioFrame* frame) {
  if (frame->num_channels_ != 1)
    return -1;
  if (2 * frame->samples_per_channel_ >= AudioFrame::kMaxDataSizeSamples)
    return -1;
  int16_t mono[AudioFrame::kMaxDataSizeSamples];
  memcpy(mono, frame->data_, sizeof(int16_t) * frame->samples_per_channel_);
  MonoToStereo(mono, frame->samples_per_channel_, frame->data_);
  frame->num_channels_ = 2;
  return 0;
}

void AudioFrameTools::MonoToStereo(const int16_t* src,
                                   size_t samples_per_channel,
                                   int16_t* dst) {
  // Backwards, so that |dst| may be |src|.
  for (size_t i = samples_per_channel; i-- > 0;) {
    dst[2 * i] = src[i];
    dst[2 * i + 1] = src[i];
  }
}

int AudioFrameTools::StereoToMono(AudioFrame* frame) {
  if (frame->num_channels_ != 2)
    return -1;
  StereoToMono(frame->data_, frame->samples_per_channel_, frame->data_);
  frame->num_channels_ = 1;
  return 0;
}

namespace {

// The down-mix into a buffer of its own, in blocks of a fixed size: at -O2
// the compiler vectorises only loops whose count it knows and whose buffers
// cannot overlap, and a voice frame's down-mix runs for every channel every
// 10 ms.
void StereoToMonoApart(const int16_t* __restrict src,
                       size_t samples_per_channel,
                       int16_t* __restrict dst) {
  const size_t kBlock = 16;
  size_t i = 0;
  for (; i + kBlock <= samples_per_channel; i += kBlock) {
    for (size_t k = 0; k < kBlock; ++k) {
      dst[i + k] =
          static_cast<int16_t>((src[2 * (i + k)] + src[2 * (i + k) + 1]) >> 1);
    }
  }
  for (; i < samples_per_channel; ++i)
    dst[i] = static_cast<int16_t>((src[2 * i] + src[2 * i + 1]) >> 1);
}

}  // namespace

void AudioFrameTools::StereoToMono(const int16_t* src,
                                   size_t samples_per_channel,
                                   int16_t* dst) {
  if (dst != src) {
    StereoToMonoApart(src, samples_per_channel, dst);
    return;
  }
  // In place: each sample is written after the pair it comes from is read.
  for (size_t i = 0; i < samples_per_channel; ++i)
    dst[i] = static_cast<int16_t>((src[2 * i] + src[2 * i + 1]) >> 1);
}

void AudioFrameTools::SwapLeftRight(AudioFrame* frame) {
  if (frame->num_channels_ != 2)
    return;
  for (size_t i = 0; i < 2 * frame->samples_per_channel_; i += 2) {
    const int16_t left = frame->data_[i];
    frame->data_[i] = frame->data_[i + 1];
    frame->data_[i + 1] = left;
  }
}

void AudioFrameTools::Mute(AudioFrame* frame) {
  memset(frame->data_, 0,
         sizeof(int16_t) * frame->samples_per_channel_ * frame->num_channels_);
}

int AudioFrameTools::Scale(float left, float right, AudioFrame& frame) {
  if (frame.num_channels_ != 2)
    return -1;
  for (size_t i = 0; i < frame.samples_per_channel_; ++i) {
    // Wraps like the 16-bit store it stands for.
    frame.data_[2 * i] = static_cast<int16_t>(
        static_cast<int32_t>(left * frame.data_[2 * i]));
    frame.data_[2 * i + 1] = static_cast<int16_t>(
        static_cast<int32_t>(right * frame.data_[2 * i + 1]));
  }
  return 0;
}

int AudioFrameTools::ScaleSaturating(float scale, AudioFrame& frame) {
  const size_t n = frame.samples_per_channel_ * frame.num_channels_;
  for (size_t i = 0; i < n; ++i) {
    const float v = scale * frame.data_[i];
    int16_t s;
    if (v > 32767.0f)
      s = 32767;
    else if (v < -32768.0f)
      s = -32768;
    else
      s = static_cast<int16_t>(v);
    frame.data_[i] = s;
  }
  return 0;
}

}  // namespace webrtc
