#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class AudioFrame;

// Channel and gain operations on 10 ms frames and raw interleaved samples.
// Frame operations that cannot apply answer -1 and leave the frame as it
// was.
class AudioFrameTools {
 public:
  // Mono to stereo in place; -1 unless mono with the doubled count still
  // below the frame's capacity.
  static int MonoToStereo(AudioFrame* frame);
  // dst[2i] = dst[2i+1] = src[i]; |dst| holds 2 × |samples_per_channel|.
  static void MonoToStereo(const int16_t* src,
                           size_t samples_per_channel,
                           int16_t* dst);

  // Stereo to mono in place, each pair averaged with an arithmetic shift
  // (so -1 and 0 give -1); -1 unless stereo.
  static int StereoToMono(AudioFrame* frame);
  // |dst| is |src| itself or a buffer that does not overlap it.
  static void StereoToMono(const int16_t* src,
                           size_t samples_per_channel,
                           int16_t* dst);

  // Exchanges left and right of a stereo frame; others stay as they are.
  static void SwapLeftRight(AudioFrame* frame);

  // Zeroes the samples in use.
  static void Mute(AudioFrame* frame);

  // Scales left and right separately, truncating towards zero and wrapping
  // (not clamping) into 16 bits; -1 unless stereo.
  static int Scale(float left, float right, AudioFrame& frame);

  // Scales every sample, truncating towards zero and clamping to 16 bits.
  static int ScaleSaturating(float scale, AudioFrame& frame);
};

}  // namespace webrtc
