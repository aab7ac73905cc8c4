/*
 * Declares the module behind VideoProcessingModule::Create: three processing helpers held by value
 * and one lock that their callers go through. Calls on the same module from several threads are
 * therefore serialised, even when they concern different helpers.
 */
#pragma once

#include <memory>

#include "webrtc/modules/video_processing/include/video_processing.h"
#include "webrtc/modules/video_processing/source/brightness_detection.h"
#include "webrtc/modules/video_processing/source/deflickering.h"
#include "webrtc/modules/video_processing/source/frame_preprocessor.h"

namespace webrtc {

// A forward declaration is enough for the unique_ptr below because the constructor and destructor
// are defined in the .cc, where the type is complete. Defaulting the destructor here would not
// compile.
class CriticalSectionWrapper;

class VideoProcessingModuleImpl : public VideoProcessingModule {
 public:
  VideoProcessingModuleImpl();
  ~VideoProcessingModuleImpl() override;

  void Reset() override;
  int32_t Deflickering(VideoFrame* frame, FrameStats* stats) override;
  int32_t BrightnessDetection(const VideoFrame& frame,
                              const FrameStats& stats) override;
  void EnableTemporalDecimation(bool enable) override;
  int32_t SetTargetResolution(uint32_t width,
                              uint32_t height,
                              uint32_t frame_rate) override;
  uint32_t DecimatedFrameRate() override;
  uint32_t DecimatedWidth() const override;
  uint32_t DecimatedHeight() const override;
  void SetInputFrameResampleMode(VideoFrameResampling mode) override;
  int32_t PreprocessFrame(const VideoFrame& frame,
                          VideoFrame** processed_frame) override;
  VideoContentMetrics* ContentMetrics() const override;
  void EnableContentAnalysis(bool enable) override;

 private:
  // Const fixes the pointer, not the lock, so const getters can enter it too.
  const std::unique_ptr<CriticalSectionWrapper> mutex_;
  Deflicker deflicker_;
  BrightnessDetector brightness_detection_;
  FramePreprocessor frame_pre_processor_;
};

}  // namespace webrtc
