#pragma once

// The resident memory of a process, read from /proc: a test samples it
// while it feeds the process bad input and bounds how far it grew.
//
//   RssSampler rss;             // this process; RssSampler(pid) another
//   ... pump, calling rss.Sample() now and then ...
//   if (kRssBoundsHold) EXPECT_LT(rss.GrowthKb(), 64 * 1024);

#include <sys/types.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace testing {

// Whether a bound on resident memory means anything in this build: a
// sanitizer's shadow memory, red zones and quarantine of freed blocks grow
// with every allocation, so there the figures are printed, not judged.
constexpr bool kRssBoundsHold = rtc::testing::kSanitizerSlowdown == 1;

// VmRSS of |pid| in kB; 0 when the process is gone.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmRSS:") == 0)
      return atol(line.c_str() + 6);
  }
  return 0;
}

class RssSampler {
 public:
  explicit RssSampler(pid_t pid = getpid())
      : pid_(pid), first_(ResidentKb(pid)), peak_(first_) {}
  // Takes a sample; the value read.
  long Sample() {
    const long now = ResidentKb(pid_);
    peak_ = std::max(peak_, now);
    ++samples_;
    return now;
  }
  long firstKb() const { return first_; }
  long peakKb() const { return peak_; }
  // How far the peak rose above the first sample.
  long GrowthKb() const { return peak_ - first_; }
  int samples() const { return samples_; }

 private:
  pid_t pid_;
  long first_;
  long peak_;
  int samples_ = 0;
};

}  // namespace testing
}  // namespace rtcimp
