#pragma once

// The simplified rooms' shared values: the sound they publish or take.

#include <stdint.h>

#include <string>

namespace vexo {
namespace nyx {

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
