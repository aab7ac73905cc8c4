#pragma once

// What the video processing module measures of each captured frame, for
// the sender's choice of picture size and frame rate.

namespace webrtc {

struct ContentMetrics {
  ContentMetrics()
      : motion_magnitude(0.0f),
        spatial_pred_err(0.0f),
        spatial_pred_err_h(0.0f),
        spatial_pred_err_v(0.0f) {}

  float motion_magnitude;
  float spatial_pred_err;
  float spatial_pred_err_h;
  float spatial_pred_err_v;
};

}  // namespace webrtc
