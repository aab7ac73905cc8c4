#pragma once

// The capturer of a camera: opens a camera of the video capture module by
// its exact name, offers its formats, and hands each frame, moved from the
// module's capture thread to the thread that started capturing, to the
// capturer base as packed I420.

#include <stdint.h>

#include <memory>
#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/device.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/webrtc/webrtcvcmfactory.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/video_capture.h"

namespace cricket {

// Capability and format both ways; false for a layout the capturer does
// not take.
bool CapabilityToFormat(const webrtc::VideoCaptureCapability& cap,
                        VideoFormat* format);
bool FormatToCapability(const VideoFormat& format,
                        webrtc::VideoCaptureCapability* cap);

class WebRtcVideoCapturer : public VideoCapturer,
                            public webrtc::VideoCaptureDataCallback {
 public:
  WebRtcVideoCapturer();
  // Takes |factory|.
  explicit WebRtcVideoCapturer(WebRtcVcmFactoryInterface* factory);
  ~WebRtcVideoCapturer() override;

  bool Init(const Device& device);

  bool GetBestCaptureFormat(const VideoFormat& desired,
                            VideoFormat* best_format) override;
  CaptureState Start(const VideoFormat& capture_format) override;
  void Stop() override;
  bool IsRunning() override;
  bool SetApplyRotation(bool enable) override;
  bool IsScreencast() const override { return false; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  // webrtc::VideoCaptureDataCallback, on the module's capture thread.
  void OnIncomingCapturedFrame(int32_t id,
                               const webrtc::VideoFrame& frame) override;
  void OnCaptureDelayChanged(int32_t id, int32_t delay) override;

 private:
  void SignalFrameCapturedOnStartThread(const webrtc::VideoFrame& frame);

  std::unique_ptr<WebRtcVcmFactoryInterface> factory_;
  rtc::scoped_refptr<webrtc::VideoCaptureModule> module_;
  int32_t captured_frames_;
  std::vector<uint8_t> capture_buffer_;
  rtc::Thread* start_thread_;
  std::unique_ptr<rtc::AsyncInvoker> async_invoker_;
};

// A module frame packed into |buffer| as a captured I420 frame.
// The frame's pixels when its planes lie one after the other without
// padding, as packed I420 does; null otherwise (and for native frames).
const uint8_t* PackedI420(const webrtc::VideoFrame& frame);

struct WebRtcCapturedFrame : public CapturedFrame {
  WebRtcCapturedFrame(const webrtc::VideoFrame& frame,
                      void* buffer,
                      size_t length);
};

}  // namespace cricket
