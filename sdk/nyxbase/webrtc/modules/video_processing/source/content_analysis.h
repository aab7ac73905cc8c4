#pragma once

// Spatial detail and motion of a frame's luma, for the sender's choice of
// picture size and frame rate. The sums come from kernels in plain C or
// SSE2, picked once from the processor's features; both give the same
// sums, and the metrics are derived from the sums in one place.

#include <stdint.h>

#include <memory>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_processing/include/video_processing.h"

namespace webrtc {

// Integer sums of the kernels over the analysed area.
struct SpatialSums {
  uint32_t pixel_sum = 0;
  uint32_t vertical = 0;    // |2p - u - d|
  uint32_t horizontal = 0;  // |2p - l - r|
  uint32_t neighbours = 0;  // |4p - l - r - u - d|
};

struct TemporalSums {
  uint32_t difference = 0;  // |current - previous|
  uint32_t pixel_sum = 0;
  uint64_t square_sum = 0;
  uint32_t count = 0;
};

// The area: rows from 8 while below height - 8, every |skip|-th; columns
// from 8 for (width - 16) cut down to a multiple of 16. Rows are |width|
// apart.
struct AnalysisArea {
  const uint8_t* current;
  const uint8_t* previous;
  int width;
  int height;
  int skip;
};

typedef void (*SpatialKernel)(const AnalysisArea& area, SpatialSums* sums);
typedef void (*TemporalKernel)(const AnalysisArea& area, TemporalSums* sums);

void ComputeSpatialSumsC(const AnalysisArea& area, SpatialSums* sums);
void ComputeTemporalSumsC(const AnalysisArea& area, TemporalSums* sums);
#if defined(__SSE2__)
void ComputeSpatialSumsSse2(const AnalysisArea& area, SpatialSums* sums);
void ComputeTemporalSumsSse2(const AnalysisArea& area, TemporalSums* sums);
#endif

class ContentAnalysis {
 public:
  enum class Kernels { kDetect, kC, kSse2 };

  // kDetect takes SSE2 when the processor has it; kSse2 falls back to C
  // where SSE2 is not built.
  explicit ContentAnalysis(Kernels kernels = Kernels::kDetect);
  ~ContentAnalysis();

  // Null for a frame without buffer, of 32 pixels or less on a side, or
  // whose luma buffer is shorter than its size. The metrics stay owned by
  // the analysis and change with the next frame.
  VideoContentMetrics* ComputeContentMetrics(const VideoFrame& frame);
  int32_t Initialize(int width, int height);
  void Release();

  int skip() const { return skip_; }
  bool uses_sse2() const { return uses_sse2_; }

 private:
  static constexpr int kBorder = 8;

  SpatialKernel spatial_kernel_;
  TemporalKernel temporal_kernel_;
  bool uses_sse2_;
  const uint8_t* orig_frame_;
  std::unique_ptr<uint8_t[]> prev_frame_;
  int width_;
  int height_;
  int skip_;
  float motion_magnitude_;
  float spatial_pred_err_;
  float spatial_pred_err_h_;
  float spatial_pred_err_v_;
  bool first_frame_;
  bool ca_init_;
  std::unique_ptr<VideoContentMetrics> content_metrics_;
};

}  // namespace webrtc
