#pragma once

// For tests that check pictures against ffmpeg: one frame of ffmpeg's test
// pattern, and how close a frame comes to an I420 picture ffmpeg made.

#include <stdint.h>

#include <string>
#include <vector>

#include "libyuv/compare.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace rtcimp {
namespace testing {

constexpr char kFfmpeg[] = "ffmpeg -hide_banner -loglevel error -y ";

// One frame of the test pattern at |size| ("640x480"), through |filters|
// (none when empty), written as |output_args| to a file named with |suffix|.
inline std::vector<uint8_t> Pattern(const std::string& size,
                                    const std::string& filters,
                                    const std::string& output_args,
                                    const std::string& suffix) {
  webrtc::testing::TempFile file(suffix);
  const std::string vf = filters.empty() ? "" : " -vf " + filters;
  webrtc::testing::RunCommand(
      std::string(kFfmpeg) + "-f lavfi -i testsrc=size=" + size +
      ":rate=1 -frames:v 1" + vf + " " + output_args + " " + file.path());
  return webrtc::testing::ReadFile(file.path());
}

// PSNR of |got| against the I420 picture |want| of the same size; 0 when
// the sizes differ.
inline double Psnr(const cricket::VideoFrame& got,
                   const std::vector<uint8_t>& want) {
  const int w = static_cast<int>(got.GetWidth());
  const int h = static_cast<int>(got.GetHeight());
  if (want.size() != static_cast<size_t>(w * h * 3 / 2))
    return 0;
  const uint8_t* y = want.data();
  const uint8_t* u = y + w * h;
  const uint8_t* v = u + w * h / 4;
  return libyuv::I420Psnr(got.GetYPlane(), got.GetYPitch(), got.GetUPlane(),
                          got.GetUPitch(), got.GetVPlane(), got.GetVPitch(), y,
                          w, u, w / 2, v, w / 2, w, h);
}

}  // namespace testing
}  // namespace rtcimp
