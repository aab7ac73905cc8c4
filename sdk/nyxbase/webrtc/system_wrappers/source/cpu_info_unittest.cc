/*
 * Checks the processor count against sysconf and, on x86 builds, the CPUID answers against the
 * compiler's own detection.
 */
#include "webrtc/system_wrappers/include/cpu_info.h"

#include <unistd.h>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

TEST(CpuInfoTest, CountsTheOnlineProcessors) {
  uint32_t cores = CpuInfo::DetectNumberOfCores();
  EXPECT_EQ(static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)), cores);
  // A repeated call must give the value kept from the first.
  EXPECT_EQ(cores, CpuInfo::DetectNumberOfCores());
}

#if defined(__i386__) || defined(__x86_64__)
TEST(CpuFeaturesTest, ReportsWhatTheProcessorHas) {
  EXPECT_EQ(__builtin_cpu_supports("sse2") != 0, WebRtc_GetCPUInfo(kSSE2) != 0);
  EXPECT_EQ(__builtin_cpu_supports("sse3") != 0, WebRtc_GetCPUInfo(kSSE3) != 0);
}
#endif

TEST(CpuFeaturesTest, UnknownFeaturesAreAbsent) {
  // Values that match no case must fall out of the switch to the final 0.
  EXPECT_EQ(0, WebRtc_GetCPUInfo(static_cast<CPUFeature>(2)));
  EXPECT_EQ(0, WebRtc_GetCPUInfo(static_cast<CPUFeature>(-1)));
}

}  // namespace
}  // namespace webrtc
