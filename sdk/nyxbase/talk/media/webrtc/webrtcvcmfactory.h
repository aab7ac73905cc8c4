#pragma once

// Where the camera capturer gets its capture modules and camera listings
// from. Tests and embedders may hand the capturer another source.

#include <stdint.h>

#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/modules/video_capture/video_capture.h"

namespace cricket {

class WebRtcVcmFactoryInterface {
 public:
  virtual ~WebRtcVcmFactoryInterface() {}
  // Null when the camera cannot be opened.
  virtual rtc::scoped_refptr<webrtc::VideoCaptureModule> Create(
      int32_t id,
      const char* device) = 0;
  // Null when the cameras cannot be listed.
  virtual webrtc::VideoCaptureModule::DeviceInfo* CreateDeviceInfo(
      int32_t id) = 0;
  virtual void DestroyDeviceInfo(
      webrtc::VideoCaptureModule::DeviceInfo* info) = 0;
};

// The cameras of the process's camera system.
class WebRtcVcmFactory : public WebRtcVcmFactoryInterface {
 public:
  rtc::scoped_refptr<webrtc::VideoCaptureModule> Create(
      int32_t id,
      const char* device) override;
  webrtc::VideoCaptureModule::DeviceInfo* CreateDeviceInfo(int32_t id) override;
  void DestroyDeviceInfo(webrtc::VideoCaptureModule::DeviceInfo* info) override;
};

}  // namespace cricket
