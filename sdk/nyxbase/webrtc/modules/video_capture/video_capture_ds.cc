#include "webrtc/modules/video_capture/video_capture_ds.h"

#include <string.h>

#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {
namespace videocapturemodule {

VideoCaptureDS::VideoCaptureDS(int32_t id)
    : VideoCaptureImpl(id),
      _graphCs(CriticalSectionWrapper::CreateCriticalSection()),
      _dsInfo(id) {}

VideoCaptureDS::~VideoCaptureDS() {
  if (_camera)
    _camera->Stop();
  if (_sinkFilter)
    _sinkFilter->Stop();
  _camera.reset();
  _sinkFilter.reset();
}

int32_t VideoCaptureDS::Init(int32_t, const char* deviceUniqueIdUTF8) {
  if (strlen(deviceUniqueIdUTF8) > kVideoCaptureUniqueNameLength)
    return -1;
  _deviceUniqueId = deviceUniqueIdUTF8;
  if (_dsInfo.Init() != 0)
    return -1;
  _camera = _dsInfo.GetDeviceFilter(deviceUniqueIdUTF8, nullptr, 0);
  if (!_camera) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "Failed to open the camera.";
    return -1;
  }
  _sinkFilter.reset(new CaptureSinkFilter(*this, _id));
  if (SetCameraOutput(_requestedCapability) != 0)
    return -1;
  // Paused: connected, not yet delivering.
  _sinkFilter->Pause();
  return 0;
}

int32_t VideoCaptureDS::StartCapture(const VideoCaptureCapability& capability) {
  // Not the API lock: a sample in delivery holds the sink's receive lock
  // and waits for the API lock, while stopping the sink waits for the
  // receive lock.
  CriticalSectionScoped cs(_graphCs.get());
  // A different expected delay alone does not need another format.
  if (!capability.SameRequest(_requestedCapability)) {
    DisconnectGraph();
    if (SetCameraOutput(capability) != 0)
      return -1;
  }
  _sinkFilter->Run();
  if (!_camera->Start(_sinkFilter.get())) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "Failed to start the camera.";
    _sinkFilter->Pause();
    return -1;
  }
  return 0;
}

int32_t VideoCaptureDS::StopCapture() {
  CriticalSectionScoped cs(_graphCs.get());
  // The camera first: when it returns no sample is in delivery.
  if (!_camera->Stop()) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "Failed to stop the capture graph.";
    return -1;
  }
  _sinkFilter->Stop();
  return 0;
}

bool VideoCaptureDS::CaptureStarted() {
  CriticalSectionScoped cs(_graphCs.get());
  return _camera->IsRunning() &&
         _sinkFilter->state() == CaptureSinkFilter::kRunning;
}

int32_t VideoCaptureDS::CaptureSettings(VideoCaptureCapability& settings) {
  CriticalSectionScoped cs(_graphCs.get());
  settings = _requestedCapability;
  return 0;
}

int32_t VideoCaptureDS::SetCameraOutput(
    const VideoCaptureCapability& requestedCapability) {
  _requestedCapability = requestedCapability;
  VideoCaptureCapability capability;
  const int32_t capabilityIndex = _dsInfo.GetBestMatchedCapability(
      _deviceUniqueId.c_str(), _requestedCapability, capability);
  if (capabilityIndex < 0)
    return -1;

  // Never faster than asked; an unknown camera rate counts as 30.
  if (_requestedCapability.maxFPS < capability.maxFPS)
    capability.maxFPS = _requestedCapability.maxFPS;
  else if (capability.maxFPS < 1)
    capability.maxFPS = 30;
  {
    // Read by the delivery under the API lock.
    CriticalSectionScoped cs(_apiCs.get());
    _captureDelay = capability.expectedCaptureDelay;
  }

  VideoCaptureCapabilityWindows windowsCapability;
  if (_dsInfo.GetWindowsCapability(capabilityIndex, windowsCapability) != 0)
    return -1;
  nyx_os::CameraMediaType type;
  if (!_camera->GetFormat(windowsCapability.directShowCapabilityIndex, &type))
    return -1;
  if (capability.maxFPS > 0 && windowsCapability.supportFrameRateControl)
    type.avg_frame_time =
        static_cast<int64_t>(10000000.0 / capability.maxFPS);
  _sinkFilter->SetMatchingMediaType(capability);
  if (!_camera->SetFormat(type))
    return -1;

  const bool isDv = type.subtype == nyx_os::CameraSubtype::kDvsl ||
                    type.subtype == nyx_os::CameraSubtype::kDvsd ||
                    type.subtype == nyx_os::CameraSubtype::kDvhd;
  if (isDv) {
    // No DV decoder stands between a DV camera and the sink here.
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "DV cameras are not supported.";
    return -1;
  }
  if (!ConnectPins()) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "Failed to connect the capture graph.";
    return -1;
  }
  return 0;
}

bool VideoCaptureDS::ConnectPins() {
  CaptureInputPin* pin = _sinkFilter->GetPin(0);
  if (!pin || pin->CheckMediaType(_camera->CurrentFormat()) != kPinOk)
    return false;
  _connected = true;
  ++_connectCount;
  return true;
}

int32_t VideoCaptureDS::DisconnectGraph() {
  const bool stopped = _camera->Stop();
  _sinkFilter->Stop();
  _connected = false;
  return stopped ? 0 : -1;
}

}  // namespace videocapturemodule
}  // namespace webrtc
