#pragma once

// Prepares captured frames for the encoder: drops frames to meet a target
// frame rate, scales them to the encoder's size and measures their content
// for the sender's quality decisions. Two luma tools come with it: removal
// of mains-lighting flicker and warnings about frames that stay too dark or
// too bright.

#include <stdint.h>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/modules/video_coding/main/interface/content_metrics.h"

namespace webrtc {

// The processing module measures the same four figures the coding module's
// quality mode reads.
typedef ContentMetrics VideoContentMetrics;

// Results of the module.
enum {
  VPM_OK = 0,
  VPM_DROP_FRAME = 1,
  VPM_GENERAL_ERROR = -1,
  VPM_MEMORY = -2,
  VPM_PARAMETER_ERROR = -3,
  VPM_SCALE_ERROR = -4,
};

enum VideoFrameResampling {
  kNoRescaling = 0,
  kFastRescaling = 1,
};

class VideoProcessingModule : public ProcessModule {
 public:
  // Luma statistics of one frame, counted on every 2^n-th column and row.
  struct FrameStats {
    FrameStats() { ClearFrameStats(this); }

    uint32_t hist[256];
    uint32_t mean;
    uint32_t sum;
    uint32_t num_pixels;
    uint8_t sub_sampling_width;   // exponent
    uint8_t sub_sampling_height;  // exponent
  };

  // Results of BrightnessDetection.
  enum BrightnessWarning { kNoWarning = 0, kDarkWarning = 1, kBrightWarning = 2 };

  static VideoProcessingModule* Create();
  static void Destroy(VideoProcessingModule* module);

  // Fills |stats| from the frame's luma, with a sub-sampling that grows with
  // the frame size. -3 for a frame without buffer.
  static int32_t GetFrameStats(FrameStats* stats, const VideoFrame& frame);
  static void ClearFrameStats(FrameStats* stats);
  // True when pixels were counted; otherwise logs "Invalid frame stats.".
  static bool ValidFrameStats(const FrameStats& stats);

  int64_t NextProcessDelayMs() override { return -1; }
  int32_t Process() override { return -1; }
  void OnProcessThreadAttached(ProcessThread* /* process_thread */) override {}
  ~VideoProcessingModule() override {}

  virtual void Reset() = 0;
  // Corrects 100/120 Hz flicker in place; clears |stats| after a change.
  virtual int32_t Deflickering(VideoFrame* frame, FrameStats* stats) = 0;
  // 0, kDarkWarning, kBrightWarning or -3.
  virtual int32_t BrightnessDetection(const VideoFrame& frame,
                                      const FrameStats& stats) = 0;
  virtual void EnableTemporalDecimation(bool enable) = 0;
  virtual int32_t SetTargetResolution(uint32_t width,
                                      uint32_t height,
                                      uint32_t frame_rate) = 0;
  virtual uint32_t DecimatedFrameRate() = 0;
  virtual uint32_t DecimatedWidth() const = 0;
  virtual uint32_t DecimatedHeight() const = 0;
  virtual void SetInputFrameResampleMode(VideoFrameResampling mode) = 0;
  // 0 with *processed_frame null (use the input), or pointing at a scaled
  // frame owned by the module and valid until the next call; 1 to drop
  // the frame; negative on errors.
  virtual int32_t PreprocessFrame(const VideoFrame& frame,
                                  VideoFrame** processed_frame) = 0;
  // The metrics of the latest analysed frame, or null.
  virtual VideoContentMetrics* ContentMetrics() const = 0;
  virtual void EnableContentAnalysis(bool enable) = 0;
};

}  // namespace webrtc
