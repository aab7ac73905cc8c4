#include "webrtc/modules/video_capture/sink_filter_ds.h"

#include <stdlib.h>

#include <vector>

#include "webrtc/base/platform_thread.h"
#include "webrtc/system_wrappers/include/sleep.h"

namespace webrtc {
namespace videocapturemodule {

using nyx_os::CameraFourCc;
using nyx_os::CameraHeader;
using nyx_os::CameraMediaType;
using nyx_os::CameraSubtype;

namespace {

const uint32_t kFourCcI420 = CameraFourCc('I', '4', '2', '0');
const uint32_t kFourCcYUY2 = CameraFourCc('Y', 'U', 'Y', '2');
const uint32_t kFourCcUYVY = CameraFourCc('U', 'Y', 'V', 'Y');
const uint32_t kFourCcMJPG = CameraFourCc('M', 'J', 'P', 'G');

}  // namespace

CaptureInputPin::CaptureInputPin(int32_t /*moduleId*/,
                                 CaptureSinkFilter* /*filter*/) {}

PinResult CaptureInputPin::GetMediaType(int position,
                                        CameraMediaType* mediaType) {
  _threadPrepared = false;
  if (position < 0)
    return kPinInvalidArgument;
  // Raw requests never get the first row (I420).
  if (_requestedCapability.codecType == kVideoCodecNone)
    ++position;
  if (position > 4)
    return kPinNoMoreItems;

  CameraMediaType type;
  type.video = true;
  type.header = CameraHeader::kVideoInfo;
  type.width = _requestedCapability.width;
  type.height = _requestedCapability.height;
  if (_requestedCapability.maxFPS != 0)
    type.avg_frame_time = 10000000 / _requestedCapability.maxFPS;
  const uint32_t w = static_cast<uint32_t>(type.width);
  const uint32_t h = static_cast<uint32_t>(abs(type.height));
  switch (position) {
    case 0:
      type.subtype = CameraSubtype::kI420;
      type.compression = kFourCcI420;
      type.bit_count = 12;
      type.image_size = 3 * w * h / 2;
      break;
    case 1:
      type.subtype = CameraSubtype::kYUY2;
      type.compression = kFourCcYUY2;
      type.bit_count = 16;
      type.image_size = 2 * w * h;
      break;
    case 2:
      type.subtype = CameraSubtype::kRGB24;
      type.compression = nyx_os::kCameraCompressionRgb;
      type.bit_count = 24;
      type.image_size = 3 * w * h;
      break;
    case 3:
      type.subtype = CameraSubtype::kUYVY;
      type.compression = kFourCcUYVY;
      type.bit_count = 16;
      type.image_size = 2 * w * h;
      break;
    case 4:
      type.subtype = CameraSubtype::kMJPG;
      type.compression = kFourCcMJPG;
      type.bit_count = 12;
      type.image_size = 3 * w * h / 2;
      break;
  }
  *mediaType = type;
  return kPinOk;
}

PinResult CaptureInputPin::CheckMediaType(const CameraMediaType& type) {
  _threadPrepared = false;
  if (!type.video)
    return kPinInvalidArgument;
  if (type.header != CameraHeader::kVideoInfo &&
      type.header != CameraHeader::kVideoInfo2)
    return kPinInvalidArgument;

  VideoCaptureCapability resulting;
  resulting.width = type.width;
  // Bottom-up RGB rows reach the converter with a negative height.
  resulting.height = type.subtype == CameraSubtype::kRGB24
                         ? -type.height
                         : abs(type.height);
  resulting.codecType = kVideoCodecNone;
  bool wait = false;
  switch (type.subtype) {
    case CameraSubtype::kMJPG:
      if (type.compression != kFourCcMJPG)
        return kPinInvalidArgument;
      resulting.rawType = kVideoMJPEG;
      break;
    case CameraSubtype::kI420:
      if (type.compression != kFourCcI420)
        return kPinInvalidArgument;
      resulting.rawType = kVideoI420;
      break;
    case CameraSubtype::kYUY2:
      if (type.compression != kFourCcYUY2)
        return kPinInvalidArgument;
      resulting.rawType = kVideoYUY2;
      // Some YUY2 cameras need a moment before they deliver.
      wait = type.header == CameraHeader::kVideoInfo;
      break;
    case CameraSubtype::kUYVY:
      if (type.compression != kFourCcUYVY)
        return kPinInvalidArgument;
      resulting.rawType = kVideoUYVY;
      break;
    case CameraSubtype::kHDYC:
      resulting.rawType = kVideoUYVY;
      break;
    case CameraSubtype::kRGB24:
      if (type.compression != nyx_os::kCameraCompressionRgb)
        return kPinInvalidArgument;
      resulting.rawType = kVideoRGB24;
      break;
    default:
      return kPinInvalidArgument;
  }
  if (type.avg_frame_time > 0)
    resulting.maxFPS = static_cast<int32_t>(10000000 / type.avg_frame_time);
  _resultingCapability = resulting;
  if (wait)
    SleepMs(60);
  return kPinOk;
}

CaptureSinkFilter::CaptureSinkFilter(VideoCaptureExternal& captureObserver,
                                     int32_t moduleId)
    : _filterCs(CriticalSectionWrapper::CreateCriticalSection()),
      _receiveCs(CriticalSectionWrapper::CreateCriticalSection()),
      _inputPin(new CaptureInputPin(moduleId, this)),
      _captureObserver(captureObserver) {}

CaptureSinkFilter::~CaptureSinkFilter() = default;

CaptureInputPin* CaptureSinkFilter::GetPin(int n) {
  CriticalSectionScoped cs(_filterCs.get());
  return n == 0 ? _inputPin.get() : nullptr;
}

void CaptureSinkFilter::Pause() {
  CriticalSectionScoped receive(_receiveCs.get());
  CriticalSectionScoped cs(_filterCs.get());
  _state = kPaused;
}

void CaptureSinkFilter::Run() {
  CriticalSectionScoped receive(_receiveCs.get());
  CriticalSectionScoped cs(_filterCs.get());
  _state = kRunning;
}

void CaptureSinkFilter::Stop() {
  // The receive lock first: a sample in delivery finishes before the state
  // changes.
  CriticalSectionScoped receive(_receiveCs.get());
  CriticalSectionScoped cs(_filterCs.get());
  _state = kStopped;
}

CaptureSinkFilter::State CaptureSinkFilter::state() {
  CriticalSectionScoped cs(_filterCs.get());
  return _state;
}

int32_t CaptureSinkFilter::SetMatchingMediaType(
    const VideoCaptureCapability& capability) {
  CriticalSectionScoped receive(_receiveCs.get());
  CriticalSectionScoped cs(_filterCs.get());
  if (!_inputPin)
    return -1;
  _inputPin->_requestedCapability = capability;
  _inputPin->_resultingCapability = VideoCaptureCapability();
  return 0;
}

void CaptureSinkFilter::OnSample(const uint8_t* data, size_t length) {
  if (!_inputPin->_threadPrepared) {
    // The camera's delivery thread, named as every capture thread is.
    rtc::SetCurrentThreadName("webrtc_video_capture");
    _inputPin->_threadPrepared = true;
  }
  CriticalSectionScoped receive(_receiveCs.get());
  if (!data)
    return;
  bool running;
  {
    CriticalSectionScoped cs(_filterCs.get());
    running = _state == kRunning;
  }
  if (running) {
    // The intake takes a writable sample; the camera's buffer is only
    // read by the conversion.
    _captureObserver.IncomingFrame(const_cast<uint8_t*>(data), length,
                                   _inputPin->_resultingCapability, 0);
  }
}

}  // namespace videocapturemodule
}  // namespace webrtc
