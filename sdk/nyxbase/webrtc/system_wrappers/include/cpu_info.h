#pragma once

#include <stdint.h>

namespace webrtc {

class CpuInfo {
 public:
  // The number of logical processors, asked of the system once per process.
  static uint32_t DetectNumberOfCores();

 private:
  CpuInfo() {}
};

}  // namespace webrtc
