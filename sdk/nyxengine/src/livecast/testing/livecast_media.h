#pragma once

// What the livecast's tests push: a 320x240 pattern that moves from frame
// to frame, and a 1 kHz tone of 44.1 kHz mono PCM, the pipeline's input.

#include <math.h>
#include <stdint.h>

#include <vector>

#include "src/nyxbase/videorender/videoframeimp.h"

namespace rtcimp {
namespace testing {

constexpr int kCastWidth = 320;
constexpr int kCastHeight = 240;
constexpr int kCastRate = 44100;
constexpr double kCastToneHz = 1000.0;

// Bands that move with |n|, and a square that crosses the picture.
inline void PaintCastPattern(VideoFrameImp* frame, int n) {
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>(32 + ((x + y + 4 * n) % 64) * 3);
  }
  const int left = (3 * n) % (width / 2);
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      const bool square = x >= left && x < left + 40 && y >= 30 && y < 70;
      frame->GetUPlane()[y * frame->GetUPitch() + x] = square ? 200 : 128;
      frame->GetVPlane()[y * frame->GetVPitch() + x] = square ? 60 : 128;
    }
  }
}

// |count| samples of the tone from sample |first| on.
inline std::vector<int16_t> CastTone(int64_t first, int count, int amplitude) {
  std::vector<int16_t> pcm(count);
  for (int i = 0; i < count; ++i)
    pcm[i] = static_cast<int16_t>(
        amplitude * sin(2 * M_PI * kCastToneHz * (first + i) / kCastRate));
  return pcm;
}

}  // namespace testing
}  // namespace rtcimp
