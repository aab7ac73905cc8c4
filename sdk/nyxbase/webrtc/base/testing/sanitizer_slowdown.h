#pragma once

// How many times slower our code runs in this build: 1 in the plain build,
// more under a sanitizer. Tests with outside peers wait on wall-clock time
// for work of ours (encoding, the data channel's round trip), and a
// sanitizer's slowdown must not read as a failure there. A bound that is
// itself the behaviour under test (a time-out) keeps its value: only the
// slack around it is scaled. Header-only.

// g++ says which sanitizer is on by a macro, clang by __has_feature.
#if defined(__SANITIZE_THREAD__)
#define NYX_TESTING_SLOWDOWN 4
#elif defined(__SANITIZE_ADDRESS__)
#define NYX_TESTING_SLOWDOWN 2
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NYX_TESTING_SLOWDOWN 4
#elif __has_feature(address_sanitizer)
#define NYX_TESTING_SLOWDOWN 2
#endif
#endif
#if !defined(NYX_TESTING_SLOWDOWN)
#define NYX_TESTING_SLOWDOWN 1
#endif

namespace rtc {
namespace testing {

constexpr int kSanitizerSlowdown = NYX_TESTING_SLOWDOWN;

// A wall-clock wait of |ms| in the plain build, scaled to this build.
constexpr int SlowdownScaled(int ms) {
  return ms * kSanitizerSlowdown;
}

}  // namespace testing
}  // namespace rtc
