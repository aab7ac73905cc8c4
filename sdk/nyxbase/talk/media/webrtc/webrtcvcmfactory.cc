/*
 * Ties the capturer to the real capture classes: modules come from VideoCaptureImpl, camera
 * listings from DeviceInfoDS. The caller holds a listing until it passes it to DestroyDeviceInfo,
 * which deletes it.
 */
#include "talk/media/webrtc/webrtcvcmfactory.h"

#include "webrtc/modules/video_capture/device_info_ds.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"

namespace cricket {

rtc::scoped_refptr<webrtc::VideoCaptureModule> WebRtcVcmFactory::Create(
    int32_t id,
    const char* device) {
  return webrtc::videocapturemodule::VideoCaptureImpl::Create(id, device);
}

webrtc::VideoCaptureModule::DeviceInfo* WebRtcVcmFactory::CreateDeviceInfo(
    int32_t id) {
  return webrtc::videocapturemodule::DeviceInfoDS::Create(id);
}

void WebRtcVcmFactory::DestroyDeviceInfo(
    webrtc::VideoCaptureModule::DeviceInfo* info) {
  delete info;
}

}  // namespace cricket
