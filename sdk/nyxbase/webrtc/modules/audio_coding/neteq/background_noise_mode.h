#pragma once

namespace webrtc {

// What concealment does with background noise after a long loss: keep
// playing it, fade it out, or never add it.
enum BackgroundNoiseMode {
  kBackgroundNoiseOn = 0,
  kBackgroundNoiseFade = 1,
  kBackgroundNoiseOff = 2
};

}  // namespace webrtc
