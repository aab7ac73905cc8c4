#pragma once

// The simplified rooms' shared values: the sound they publish or take.

#include <stdint.h>

#include <string>

namespace vexo {
namespace nyx {

// How the easy room's mixer places the cameras: one main video with up to
// three small overlays along an edge, two halves, or rectangles the
// application gives.
enum VideoLayout : int32_t {
  vl_auto_overlay = 0,
  vl_auto_segment = 1,
  vl_manual = 2,
};

// The audio of a simplified room (the easy room, the livecast): channels,
// sampling rate in Hz and bit rate in bits per second.
struct AudioParams {
  int32_t channel = 1;
  int32_t sampleRate = 44100;
  int32_t bitrate = 96000;

  // "audioParams:[channel=1,sampleRate=44100,bitrate=96000],"
  std::string toString() const {
    return "audioParams:[channel=" + std::to_string(channel) +
           ",sampleRate=" + std::to_string(sampleRate) +
           ",bitrate=" + std::to_string(bitrate) + "],";
  }
};

}  // namespace nyx
}  // namespace vexo
