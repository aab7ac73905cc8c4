#pragma once

// A camera opened for capture, and the camera listing it is opened from.

#include <stdint.h>

#include "webrtc/base/refcount.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/modules/video_capture/video_capture_defines.h"

namespace webrtc {

class VideoCaptureModule : public rtc::RefCountInterface,
                           public ProcessModule {
 public:
  // Cameras of the machine and the formats of one of them. Texts are UTF-8;
  // a buffer length of 0 skips that output.
  class DeviceInfo {
   public:
    virtual uint32_t NumberOfDevices() = 0;
    virtual int32_t GetDeviceName(uint32_t deviceNumber,
                                  char* deviceNameUTF8,
                                  uint32_t deviceNameLength,
                                  char* deviceUniqueIdUTF8,
                                  uint32_t deviceUniqueIdUTF8Length,
                                  char* productUniqueIdUTF8 = nullptr,
                                  uint32_t productUniqueIdUTF8Length = 0) = 0;
    virtual int32_t NumberOfCapabilities(const char* deviceUniqueIdUTF8) = 0;
    virtual int32_t GetCapability(const char* deviceUniqueIdUTF8,
                                  uint32_t deviceCapabilityNumber,
                                  VideoCaptureCapability& capability) = 0;
    // Sets 0 and answers -1: cameras here do not report their mounting.
    virtual int32_t GetOrientation(const char* deviceUniqueIdUTF8,
                                   VideoRotation& orientation) = 0;
    virtual int32_t GetBestMatchedCapability(
        const char* deviceUniqueIdUTF8,
        const VideoCaptureCapability& requested,
        VideoCaptureCapability& resulting) = 0;
    virtual int32_t DisplayCaptureSettingsDialogBox(
        const char* deviceUniqueIdUTF8,
        const char* dialogTitleUTF8,
        void* parentWindow,
        uint32_t positionX,
        uint32_t positionY) = 0;
    virtual ~DeviceInfo() {}
  };

  virtual void RegisterCaptureDataCallback(
      VideoCaptureDataCallback& dataCallback) = 0;
  virtual void DeRegisterCaptureDataCallback() = 0;
  virtual void RegisterCaptureCallback(VideoCaptureFeedBack& callBack) = 0;
  virtual void DeRegisterCaptureCallback() = 0;
  virtual int32_t StartCapture(const VideoCaptureCapability& capability) = 0;
  virtual int32_t StopCapture() = 0;
  virtual const char* CurrentDeviceName() const = 0;
  virtual bool CaptureStarted() = 0;
  virtual int32_t CaptureSettings(VideoCaptureCapability& settings) = 0;
  virtual void SetCaptureDelay(int32_t delayMS) = 0;
  virtual int32_t CaptureDelay() = 0;
  virtual int32_t SetCaptureRotation(VideoRotation rotation) = 0;
  virtual bool SetApplyRotation(bool enable) = 0;
  virtual bool GetApplyRotation() = 0;
  // No camera-side encoding here: null.
  virtual void* GetEncodeInterface(const void* codec) = 0;
  virtual void EnableFrameRateCallback(bool enable) = 0;
  virtual void EnableNoPictureAlarm(bool enable) = 0;

 protected:
  ~VideoCaptureModule() override {}
};

}  // namespace webrtc
