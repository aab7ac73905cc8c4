#pragma once

// VP8 made by ffmpeg (libvpx) at test time, in an IVF file, and the frames
// cut out of it.

#include <sstream>
#include <string>
#include <vector>

#include "recbox/testing/h264_fixtures.h"

namespace recbox_testing {

// |frames| test-pattern frames at 30 fps, a key frame every |keyEvery|.
inline std::string MakeVp8Ivf(const std::string& path,
                              int width,
                              int height,
                              int frames,
                              int keyEvery = 30) {
  std::ostringstream cmd;
  cmd << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" << width << "x"
      << height << ":rate=30 -frames:v " << frames
      << " -pix_fmt yuv420p -c:v libvpx -deadline realtime -cpu-used 16"
      << " -threads 1 -lag-in-frames 0 -auto-alt-ref 0 -b:v 300k -g "
      << keyEvery << " -keyint_min " << keyEvery << " -f ivf '" << path << "'";
  return RunCommand(cmd.str()) == 0 ? path : std::string();
}

// The frames of an IVF file: a 32-byte file header, then each frame after
// a 12-byte header whose first four bytes are its little-endian size.
inline std::vector<Bytes> IvfFrames(const Bytes& ivf) {
  std::vector<Bytes> frames;
  if (ivf.size() < 32)
    return frames;
  size_t at = ivf[6] | ivf[7] << 8;
  while (at + 12 <= ivf.size()) {
    const size_t size = ivf[at] | ivf[at + 1] << 8 | ivf[at + 2] << 16 |
                        static_cast<size_t>(ivf[at + 3]) << 24;
    at += 12;
    if (size > ivf.size() - at)
      break;
    frames.emplace_back(ivf.begin() + at, ivf.begin() + at + size);
    at += size;
  }
  return frames;
}

}  // namespace recbox_testing
