#pragma once

// A capture module over one camera of the camera system: the camera set to
// the format closest to the request, connected to the sink filter, started
// and stopped.

#include <stdint.h>

#include <memory>

#include "nyx_os/camera_system.h"
#include "webrtc/modules/video_capture/device_info_ds.h"
#include "webrtc/modules/video_capture/sink_filter_ds.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"

namespace webrtc {
namespace videocapturemodule {

class VideoCaptureDS : public VideoCaptureImpl {
 public:
  explicit VideoCaptureDS(int32_t id);

  // 0, or -1 when the id is too long or the camera cannot be opened, set
  // to the default format or connected.
  virtual int32_t Init(int32_t id, const char* deviceUniqueIdUTF8);

  int32_t StartCapture(const VideoCaptureCapability& capability) override;
  int32_t StopCapture() override;
  bool CaptureStarted() override;
  int32_t CaptureSettings(VideoCaptureCapability& settings) override;

  // How often the camera was connected (the graph built); for tests.
  int connect_count() const { return _connectCount; }

 protected:
  ~VideoCaptureDS() override;

 private:
  int32_t SetCameraOutput(const VideoCaptureCapability& requestedCapability);
  int32_t DisconnectGraph();
  // Connects the camera's current format to the sink's pin.
  bool ConnectPins();

  // Serialises the owner's graph operations (start, stop, format changes);
  // never taken by the delivery of samples.
  std::unique_ptr<CriticalSectionWrapper> _graphCs;
  DeviceInfoDS _dsInfo;
  std::unique_ptr<nyx_os::Camera> _camera;
  std::unique_ptr<CaptureSinkFilter> _sinkFilter;
  bool _connected = false;
  int _connectCount = 0;
};

}  // namespace videocapturemodule
}  // namespace webrtc
