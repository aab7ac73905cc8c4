#pragma once

// Values the delay-based detection, the AIMD rate control and the remote
// estimators share.

#include <stdint.h>

namespace webrtc {

// How the path is used, as the over-use detector sees it. Code combining
// several states takes the largest value.
enum UsageState {
  kBwNormal = 0,
  kBwUnderusing = 1,
  kBwOverusing = 2,
};

// What the rate control is told at each estimate update.
struct RateControlSignal {
  RateControlSignal(UsageState state, uint32_t incoming_bps, double noise)
      : bw_state(state), incoming_bitrate(incoming_bps), noise_var(noise) {}

  UsageState bw_state;
  uint32_t incoming_bitrate;
  double noise_var;
};

// The starting values of the over-use filter. Both estimators use the
// defaults.
struct OveruseFilterOptions {
  OveruseFilterOptions()
      : initial_slope(8.0 / 512.0),
        initial_offset(0),
        initial_avg_noise(0.0),
        initial_var_noise(50) {
    initial_e[0][0] = 100;
    initial_e[1][1] = 1e-1;
    initial_e[0][1] = initial_e[1][0] = 0;
    initial_process_noise[0] = 1e-13;
    initial_process_noise[1] = 1e-2;
  }

  double initial_slope;
  double initial_offset;
  double initial_e[2][2];
  double initial_process_noise[2];
  double initial_avg_noise;
  double initial_var_noise;
};

}  // namespace webrtc
