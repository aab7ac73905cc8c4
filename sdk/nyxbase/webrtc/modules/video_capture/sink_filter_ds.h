#pragma once

// The sink at the end of a camera's graph: an input pin that offers and
// accepts raw formats and hands every sample to the module's intake while
// the filter runs.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "nyx_os/camera_system.h"
#include "webrtc/modules/video_capture/video_capture_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {
namespace videocapturemodule {

class CaptureSinkFilter;

// Results of the pin's format calls.
enum PinResult {
  kPinOk = 0,
  kPinNoMoreItems = 1,
  kPinInvalidArgument = -1,
};

class CaptureInputPin {
 public:
  CaptureInputPin(int32_t moduleId, CaptureSinkFilter* filter);

  // The format offered at |position| (raw requests skip I420).
  PinResult GetMediaType(int position, nyx_os::CameraMediaType* mediaType);
  // Accepts |mediaType| when the pin can take it, and makes it the
  // resulting capability.
  PinResult CheckMediaType(const nyx_os::CameraMediaType& mediaType);

  const VideoCaptureCapability& resulting() const { return _resultingCapability; }

 private:
  friend class CaptureSinkFilter;

  VideoCaptureCapability _requestedCapability;
  VideoCaptureCapability _resultingCapability;
  // Whether the thread delivering samples was set up since the last
  // negotiation.
  std::atomic<bool> _threadPrepared{false};
};

class CaptureSinkFilter : public nyx_os::CameraSampleSink {
 public:
  enum State { kStopped, kPaused, kRunning };

  CaptureSinkFilter(VideoCaptureExternal& captureObserver, int32_t moduleId);
  ~CaptureSinkFilter() override;

  CaptureInputPin* GetPin(int n);
  // Stopped or running to paused.
  void Pause();
  void Run();
  void Stop();
  State state();
  // The pin's requested capability becomes |capability|; its resulting one
  // is reset until the next negotiation.
  int32_t SetMatchingMediaType(const VideoCaptureCapability& capability);

  // nyx_os::CameraSampleSink: a sample on the camera's thread.
  void OnSample(const uint8_t* data, size_t length) override;

 private:
  std::unique_ptr<CriticalSectionWrapper> _filterCs;
  std::unique_ptr<CriticalSectionWrapper> _receiveCs;
  std::unique_ptr<CaptureInputPin> _inputPin;
  VideoCaptureExternal& _captureObserver;
  State _state = kStopped;
};

}  // namespace videocapturemodule
}  // namespace webrtc
