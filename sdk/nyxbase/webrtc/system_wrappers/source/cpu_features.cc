/*
 * Asks the processor through CPUID whether it has a feature and answers 1 or 0; a failed query, an
 * unknown feature or another architecture gives 0.
 */
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

int WebRtc_GetCPUInfo(CPUFeature feature) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned int eax, ebx, ecx, edx;
  // Both features are reported by leaf 1.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return 0;
  switch (feature) {
    case kSSE2:
      return (edx & (1u << 26)) != 0;
    case kSSE3:
      return (ecx & (1u << 0)) != 0;
  }
#else
  (void)feature;
#endif
  return 0;
}
