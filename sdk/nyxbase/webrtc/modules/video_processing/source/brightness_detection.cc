/*
 * Classifies a frame's luma as dark, bright or neither and warns once a run of such frames is long
 * enough. The histogram and mean in the caller's statistics decide simple cases; the rest need a
 * pass over the pixels for their spread. The two run counters carry over between calls, so frames
 * must arrive in order, with statistics taken from the same frame.
 */
#include "webrtc/modules/video_processing/source/brightness_detection.h"

#include <math.h>

namespace webrtc {

int32_t BrightnessDetector::ProcessFrame(
    const VideoFrame& frame,
    const VideoProcessingModule::FrameStats& stats) {
  if (frame.IsZeroSize() || frame.buffer(kYPlane) == nullptr)
    return VPM_PARAMETER_ERROR;
  if (!VideoProcessingModule::ValidFrameStats(stats))
    return VPM_PARAMETER_ERROR;
  const int width = frame.width();
  const int height = frame.height();
  // Rows are read |width| apart; a shorter plane would be read past.
  if (frame.allocated_size(kYPlane) < static_cast<int64_t>(width) * height)
    return VPM_PARAMETER_ERROR;

  // Not zero, since ValidFrameStats has passed, so the divisions below are defined.
  const float n = static_cast<float>(stats.num_pixels);
  uint32_t low_count = 0;
  for (int i = 0; i < 20; ++i)
    low_count += stats.hist[i];
  uint32_t high_count = 0;
  for (int i = 230; i < 256; ++i)
    high_count += stats.hist[i];
  const float prop_low = low_count / n;
  const float prop_high = high_count / n;

  // A share of 40% at level 230 or above counts as bright whatever the mean is, and ends a dark
  // run.
  if (prop_high >= 0.4f) {
    ++frame_cnt_bright_;
    frame_cnt_dark_ = 0;
  } else if (stats.mean >= 90 && stats.mean <= 170) {
    frame_cnt_bright_ = 0;
    frame_cnt_dark_ = 0;
  } else {
    // Spread of the counted pixels around the mean.
    const uint8_t* y = frame.buffer(kYPlane);
    // The same grid as the statistics, so that n is the number of pixels summed; an exponent of 2
    // visits each fourth row.
    const int row_step = 1 << stats.sub_sampling_height;
    const int col_step = 1 << stats.sub_sampling_width;
    const float mean = static_cast<float>(stats.mean);
    double square_sum = 0.0;
    for (int row = 0; row < height; row += row_step) {
      const uint8_t* line = y + static_cast<int64_t>(row) * width;
      for (int col = 0; col < width; col += col_step) {
        const float d = line[col] - mean;
        square_sum += d * d;
      }
    }
    const float std_y = static_cast<float>(sqrt(square_sum / n));

    // Each percentile is the last level whose cumulative count is still below the threshold. With
    // all pixels at level 10, all three become 9, and the frame counts as dark: spread 0, perc05
    // under 50, median under 60.
    uint32_t median = 140;
    uint32_t perc05 = 0;
    uint32_t perc95 = 255;
    float cumulative = 0.0f;
    for (int i = 0; i < 256; ++i) {
      cumulative += stats.hist[i];
      if (cumulative < 0.05f * n)
        perc05 = i;
      if (cumulative < 0.5f * n)
        median = i;
    }
    cumulative = 0.0f;
    for (int i = 0; i < 256; ++i) {
      cumulative += stats.hist[i];
      if (cumulative >= 0.95f * n)
        break;
      perc95 = i;
    }

    if (std_y < 55 && perc05 < 50 &&
        (median < 60 || stats.mean < 80 || perc95 < 130 || prop_low > 0.2f)) {
      ++frame_cnt_dark_;
    } else {
      frame_cnt_dark_ = 0;
    }
    if (std_y < 52 && perc95 > 200 && median > 160 &&
        (median > 185 || stats.mean > 185 || perc05 > 140 ||
         prop_high > 0.25f)) {
      ++frame_cnt_bright_;
    } else {
      frame_cnt_bright_ = 0;
    }
  }

  if (frame_cnt_dark_ >= 3)
    return VideoProcessingModule::kDarkWarning;
  if (frame_cnt_bright_ >= 3)
    return VideoProcessingModule::kBrightWarning;
  return VideoProcessingModule::kNoWarning;
}

}  // namespace webrtc
