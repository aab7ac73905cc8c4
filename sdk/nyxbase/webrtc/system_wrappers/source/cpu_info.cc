#include "webrtc/system_wrappers/include/cpu_info.h"

#include <unistd.h>

namespace webrtc {

uint32_t CpuInfo::DetectNumberOfCores() {
  // The count does not change while the process runs.
  static const uint32_t number_of_cores = [] {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<uint32_t>(n) : 1u;
  }();
  return number_of_cores;
}

}  // namespace webrtc
