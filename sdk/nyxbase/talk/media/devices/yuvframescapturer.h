#pragma once

// The test-pattern source "YuvFramesGenerator": 640x480 frames drawn back to
// back on a thread of their own, every |barcode_interval|-th carrying the
// elapsed time since Start as a barcode.

#include <stdint.h>

#include <memory>
#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/device.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/devices/yuvframegenerator.h"

namespace cricket {

class YuvFramesCapturer : public VideoCapturer {
 public:
  static const char kYuvFrameDeviceName[];

  YuvFramesCapturer();
  ~YuvFramesCapturer() override;

  static Device CreateYuvFramesCapturerDevice() {
    return Device(kYuvFrameDeviceName, kYuvFrameDeviceName);
  }

  void Init();
  void set_barcode_interval(int interval) { barcode_interval_ = interval; }

  CaptureState Start(const VideoFormat& capture_format) override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override { return false; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

 protected:
  // Delivers the frame made last time (unless |first_frame|) and makes the
  // next one.
  bool ReadFrame(bool first_frame);

 private:
  class YuvFramesThread;

  CapturedFrame captured_frame_;
  std::vector<uint8_t> frame_buffer_;
  std::vector<uint8_t> scratch_;
  std::unique_ptr<YuvFrameGenerator> frame_generator_;
  std::unique_ptr<YuvFramesThread> frames_generator_thread_;
  int width_;
  int height_;
  uint32_t frame_data_size_;
  uint32_t frame_index_;
  int barcode_interval_;
  int64_t barcode_reference_timestamp_millis_;
};

}  // namespace cricket
