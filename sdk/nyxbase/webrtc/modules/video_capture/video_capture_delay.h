#pragma once

// Measured capture delays of cameras, by product and size.

#include <stdint.h>

namespace webrtc {
namespace videocapturemodule {

constexpr int kNoOfDelayValues = 40;

struct DelayValue {
  int32_t width;
  int32_t height;
  int32_t delay;
};

struct DelayValues {
  const char* productName;
  const char* productId;
  DelayValue delayValues[kNoOfDelayValues];
};

constexpr int kNoOfCameraDelays = 1;

extern const DelayValues kCameraDelays[kNoOfCameraDelays];

}  // namespace videocapturemodule
}  // namespace webrtc
