#pragma once

// The platform-independent part of a capture module: raw samples in,
// rotated I420 frames out to the data callback, with the capture delay, the
// measured frame rate and the no-picture alarm.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_capture/video_capture.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {
namespace videocapturemodule {

// Frame times kept for the frame rate.
constexpr int kFrameRateCountHistorySize = 90;
// Oldest frame time that still counts, in ms.
constexpr int kFrameRateHistoryWindowMs = 2000;
// Process period, in ms.
constexpr int kProcessIntervalMs = 300;
// Period of the frame-rate reports, in ms.
constexpr int kFrameRateCallbackIntervalMs = 1000;

class VideoCaptureImpl : public VideoCaptureModule, public VideoCaptureExternal {
 public:
  // The camera system's module for |deviceUniqueIdUTF8| with count 0 (the
  // caller takes the first reference); null for a null id or when the
  // camera cannot be opened.
  static rtc::scoped_refptr<VideoCaptureModule> Create(
      int32_t id,
      const char* deviceUniqueIdUTF8);

  // ProcessModule
  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

  void RegisterCaptureDataCallback(
      VideoCaptureDataCallback& dataCallback) override;
  void DeRegisterCaptureDataCallback() override;
  void RegisterCaptureCallback(VideoCaptureFeedBack& callBack) override;
  void DeRegisterCaptureCallback() override;

  // Without a platform part: the capability is kept and the answers are -1,
  // -1, false and -1.
  int32_t StartCapture(const VideoCaptureCapability& capability) override;
  int32_t StopCapture() override;
  bool CaptureStarted() override;
  int32_t CaptureSettings(VideoCaptureCapability& settings) override;

  const char* CurrentDeviceName() const override;
  void SetCaptureDelay(int32_t delayMS) override;
  int32_t CaptureDelay() override;
  int32_t SetCaptureRotation(VideoRotation rotation) override;
  bool SetApplyRotation(bool enable) override;
  bool GetApplyRotation() override;
  void* GetEncodeInterface(const void*) override { return nullptr; }
  void EnableFrameRateCallback(bool enable) override;
  void EnableNoPictureAlarm(bool enable) override;

  // VideoCaptureExternal
  int32_t IncomingFrame(uint8_t* videoFrame,
                        size_t videoFrameLength,
                        const VideoCaptureCapability& frameInfo,
                        int64_t captureTime = 0) override;

 protected:
  explicit VideoCaptureImpl(int32_t id);
  ~VideoCaptureImpl() override;

  int32_t DeliverCapturedFrame(VideoFrame& captureFrame);

  const int32_t _id;
  std::string _deviceUniqueId;
  std::unique_ptr<CriticalSectionWrapper> _apiCs;
  int32_t _captureDelay = 0;
  VideoCaptureCapability _requestedCapability;

 private:
  void UpdateFrameCount();
  uint32_t CalculateFrameRate(int64_t now);

  std::unique_ptr<CriticalSectionWrapper> _callBackCs;
  int64_t _lastProcessTimeMs;
  int64_t _lastFrameRateCallbackTimeMs;
  bool _frameRateCallBack = false;
  bool _noPictureAlarmCallBack = false;
  VideoCaptureAlarm _captureAlarm = Cleared;
  int32_t _setCaptureDelay = 0;
  VideoCaptureDataCallback* _dataCallBack = nullptr;
  VideoCaptureFeedBack* _captureCallBack = nullptr;
  int64_t _lastProcessFrameTimeMs;
  int64_t _incomingFrameTimesMs[kFrameRateCountHistorySize] = {};
  VideoRotation _rotateFrame = kVideoRotation_0;
  VideoFrame _captureFrame;
  // Set on the worker, read once per sample on the camera's thread without
  // a lock: a change lands on the next sample.
  std::atomic<bool> apply_rotation_{true};
};

}  // namespace videocapturemodule
}  // namespace webrtc
