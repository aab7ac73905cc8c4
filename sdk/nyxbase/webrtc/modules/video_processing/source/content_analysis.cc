/*
 * Measures how much detail a picture has and how much it moved since the one before, from luma
 * alone. ComputeContentMetrics sets up buffers for the picture size, runs a spatial kernel, then
 * from the second picture on a temporal kernel against the stored copy, and turns their integer
 * sums into ratios. The kernels are reached through pointers chosen once in the constructor. The
 * object keeps the previous luma plane between calls, so pictures must be passed in order.
 */
#include "webrtc/modules/video_processing/source/content_analysis.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {

namespace {

// Leaves 8 pixels or more on both sides and rounds down to whole 16-pixel blocks: width 40 gives
// 16 columns, 8 to 23. The border keeps the neighbour reads at j - 1 and j + 1 inside the row.
int AreaColumns(int width) {
  return ((width - 16) / 16) * 16;
}

}  // namespace

// The C kernels are the plain per-pixel form, the reference the SIMD
// kernels are checked and measured against; left to itself the compiler
// would turn them into vector code of its own.
#if defined(__clang__)
#define NYX_SCALAR_KERNEL
#define NYX_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#elif defined(__GNUC__)
#define NYX_SCALAR_KERNEL __attribute__((optimize("no-tree-vectorize")))
#define NYX_SCALAR_LOOP
#else
#define NYX_SCALAR_KERNEL
#define NYX_SCALAR_LOOP
#endif

// Sums how far each pixel lies from its neighbours. With p = 100 and all four neighbours at 90,
// vertical and horizontal each grow by 20 and neighbours by 40; on an even ramp such as 90, 100,
// 110 the term is 0.
NYX_SCALAR_KERNEL void ComputeSpatialSumsC(const AnalysisArea& area, SpatialSums* sums) {
  const int w = area.width;
  const int columns = AreaColumns(w);
  uint32_t pixel_sum = 0, vertical = 0, horizontal = 0, neighbours = 0;
  for (int i = 8; i < area.height - 8; i += area.skip) {
    const uint8_t* row = area.current + i * w;
    NYX_SCALAR_LOOP
    for (int j = 8; j < 8 + columns; ++j) {
      const int p = row[j];
      const int l = row[j - 1];
      const int r = row[j + 1];
      const int u = row[j - w];
      const int d = row[j + w];
      pixel_sum += p;
      vertical += abs(2 * p - u - d);
      horizontal += abs(2 * p - l - r);
      neighbours += abs(4 * p - l - r - u - d);
    }
  }
  sums->pixel_sum = pixel_sum;
  sums->vertical = vertical;
  sums->horizontal = horizontal;
  sums->neighbours = neighbours;
}

NYX_SCALAR_KERNEL void ComputeTemporalSumsC(const AnalysisArea& area, TemporalSums* sums) {
  const int w = area.width;
  const int columns = AreaColumns(w);
  uint32_t difference = 0, pixel_sum = 0, count = 0;
  uint64_t square_sum = 0;
  for (int i = 8; i < area.height - 8; i += area.skip) {
    const uint8_t* cur = area.current + i * w;
    const uint8_t* prev = area.previous + i * w;
    // One row's squares fit 32 bits up to 66051 columns at level 255, but a whole picture's may
    // not, so each row is added to the 64-bit total.
    uint32_t row_squares = 0;
    NYX_SCALAR_LOOP
    for (int j = 8; j < 8 + columns; ++j) {
      const int p = cur[j];
      difference += abs(p - prev[j]);
      pixel_sum += p;
      row_squares += p * p;
    }
    square_sum += row_squares;
    count += columns;
  }
  sums->difference = difference;
  sums->pixel_sum = pixel_sum;
  sums->square_sum = square_sum;
  sums->count = count;
}

ContentAnalysis::ContentAnalysis(Kernels kernels)
    : spatial_kernel_(&ComputeSpatialSumsC),
      temporal_kernel_(&ComputeTemporalSumsC),
      uses_sse2_(false),
      orig_frame_(nullptr),
      width_(0),
      height_(0),
      skip_(1),
      motion_magnitude_(0.0f),
      spatial_pred_err_(0.0f),
      spatial_pred_err_h_(0.0f),
      spatial_pred_err_v_(0.0f),
      first_frame_(true),
      ca_init_(false) {
#if defined(__SSE2__)
  // kSse2 takes the SSE2 kernels without asking the CPU, while kDetect asks first. Any other value
  // keeps the C kernels set above.
  const bool want_sse2 =
      kernels == Kernels::kSse2 ||
      (kernels == Kernels::kDetect && WebRtc_GetCPUInfo(kSSE2) != 0);
  if (want_sse2) {
    spatial_kernel_ = &ComputeSpatialSumsSse2;
    temporal_kernel_ = &ComputeTemporalSumsSse2;
    uses_sse2_ = true;
  }
#else
  (void)kernels;
#endif
  Release();
}

ContentAnalysis::~ContentAnalysis() {
  Release();
}

void ContentAnalysis::Release() {
  content_metrics_.reset();
  prev_frame_.reset();
  width_ = 0;
  height_ = 0;
  first_frame_ = true;
  ca_init_ = false;
}

int32_t ContentAnalysis::Initialize(int width, int height) {
  width_ = width;
  height_ = height;
  first_frame_ = true;
  ca_init_ = false;
  // Larger pictures are analysed on fewer rows: the figures change little
  // and the cost stays near that of a small picture.
  skip_ = 1;
  if (height >= 576 && width >= 704)
    skip_ = 2;
  // Both dimensions must reach the limit: 1920x1080 uses every fourth row, but 1080x1920 is too
  // narrow and stays at every second.
  if (height >= 1080 && width >= 1920)
    skip_ = 4;
  content_metrics_.reset();
  prev_frame_.reset();
  // The kernels need their 8-pixel border plus a 16-pixel block.
  if (width <= 32 || height <= 32)
    return VPM_PARAMETER_ERROR;
  content_metrics_.reset(new (std::nothrow) VideoContentMetrics());
  prev_frame_.reset(new (std::nothrow)
                        uint8_t[static_cast<size_t>(width) * height]());
  if (!content_metrics_ || !prev_frame_)
    return VPM_MEMORY;
  return VPM_OK;
}

// Returns a pointer to metrics owned by this object. The next successful call overwrites them, and
// Release or a change of size frees them.
VideoContentMetrics* ContentAnalysis::ComputeContentMetrics(
    const VideoFrame& frame) {
  if (frame.IsZeroSize() || frame.buffer(kYPlane) == nullptr)
    return nullptr;
  if (width_ != frame.width() || height_ != frame.height() ||
      !content_metrics_) {
    if (Initialize(frame.width(), frame.height()) != VPM_OK)
      return nullptr;
  }
  // Rows are addressed |width| apart; a shorter plane would be read past.
  const int64_t luma_size = static_cast<int64_t>(width_) * height_;
  if (frame.allocated_size(kYPlane) < luma_size)
    return nullptr;

  orig_frame_ = frame.buffer(kYPlane);
  AnalysisArea area = {orig_frame_, prev_frame_.get(), width_, height_, skip_};

  SpatialSums spatial;
  spatial_kernel_(area, &spatial);
  // An all-black area sums to 0 and would divide by zero.
  if (spatial.pixel_sum > 0) {
    const float sum = static_cast<float>(spatial.pixel_sum);
    // The shifts undo the weight of the centre pixel, 4 here and 2 below, which leaves the average
    // prediction error relative to brightness.
    spatial_pred_err_ = static_cast<float>(spatial.neighbours >> 2) / sum;
    spatial_pred_err_h_ = static_cast<float>(spatial.horizontal >> 1) / sum;
    spatial_pred_err_v_ = static_cast<float>(spatial.vertical >> 1) / sum;
  } else {
    spatial_pred_err_ = spatial_pred_err_h_ = spatial_pred_err_v_ = 0.0f;
  }

  // After Initialize the stored picture is all zeros, and comparing with it would pass for motion.
  if (!first_frame_) {
    TemporalSums temporal;
    temporal_kernel_(area, &temporal);
    motion_magnitude_ = 0.0f;
    if (temporal.difference != 0 && temporal.count > 0) {
      const float count = static_cast<float>(temporal.count);
      const float mean = static_cast<float>(temporal.pixel_sum) / count;
      // Variance as mean of squares minus square of the mean. With half the pixels at 90 and half
      // at 110 it is 10100 - 10000 = 100; if each changed by 5, the motion is 5 / 10 = 0.5.
      const float contrast =
          static_cast<float>(temporal.square_sum) / count - mean * mean;
      // A flat picture has no contrast to divide by, and float rounding could even make the value
      // negative.
      if (contrast > 0.0f) {
        motion_magnitude_ = (static_cast<float>(temporal.difference) / count) /
                            sqrtf(contrast);
      }
    }
  }

  // Must follow the temporal kernel, which would otherwise compare the picture with itself.
  memcpy(prev_frame_.get(), orig_frame_, static_cast<size_t>(luma_size));
  first_frame_ = false;
  ca_init_ = true;

  content_metrics_->motion_magnitude = motion_magnitude_;
  content_metrics_->spatial_pred_err = spatial_pred_err_;
  content_metrics_->spatial_pred_err_h = spatial_pred_err_h_;
  content_metrics_->spatial_pred_err_v = spatial_pred_err_v_;
  return content_metrics_.get();
}

}  // namespace webrtc
