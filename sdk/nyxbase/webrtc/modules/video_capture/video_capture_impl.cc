/*
 * Turns raw camera samples into I420 frames and hands them to a data callback, while a periodic
 * Process call watches the flow. IncomingFrame checks and converts a sample, and
 * DeliverCapturedFrame records its time and passes it on. Process compares those times with what
 * it saw on its previous call to drive the no-picture alarm and the frame-rate reports. Where both
 * locks are needed, _apiCs is taken before _callBackCs, and that order must hold to avoid
 * deadlock. Callbacks run with locks held: both for frames and delays, _callBackCs for alarms and
 * rates.
 */
#include "webrtc/modules/video_capture/video_capture_impl.h"

#include <stdlib.h>
#include <string.h>

#include "webrtc/base/trace_event.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_capture/video_capture_ds.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace videocapturemodule {

rtc::scoped_refptr<VideoCaptureModule> VideoCaptureImpl::Create(
    int32_t id,
    const char* deviceUniqueIdUTF8) {
  if (!deviceUniqueIdUTF8)
    return nullptr;
  // The local reference owns the module during Init, so a failed Init destroys it on return.
  rtc::scoped_refptr<VideoCaptureDS> capture(
      new rtc::RefCountedObject<VideoCaptureDS>(id));
  if (capture->Init(id, deviceUniqueIdUTF8) != 0)
    return nullptr;
  return capture;
}

VideoCaptureImpl::VideoCaptureImpl(int32_t id)
    : _id(id),
      _apiCs(CriticalSectionWrapper::CreateCriticalSection()),
      _callBackCs(CriticalSectionWrapper::CreateCriticalSection()),
      _lastProcessTimeMs(TickTime::MillisecondTimestamp()),
      _lastFrameRateCallbackTimeMs(_lastProcessTimeMs),
      _lastProcessFrameTimeMs(_lastProcessTimeMs) {
  // Init connects the camera with these values, and the first StartCapture compares its own
  // request with them to decide whether to reconnect.
  _requestedCapability.width = 640;
  _requestedCapability.height = 480;
  _requestedCapability.maxFPS = 30;
  _requestedCapability.rawType = kVideoI420;
  _requestedCapability.codecType = kVideoCodecNone;
}

VideoCaptureImpl::~VideoCaptureImpl() {
  // The derived destructor has already run, so a VideoCaptureDS has stopped its camera before the
  // pointers are cleared.
  DeRegisterCaptureDataCallback();
  DeRegisterCaptureCallback();
}

int64_t VideoCaptureImpl::NextProcessDelayMs() {
  CriticalSectionScoped cs(_callBackCs.get());
  // The result turns negative when Process is overdue: 100 ms after the last call it is 200, after
  // 450 ms it is -150.
  return kProcessIntervalMs -
         (TickTime::MillisecondTimestamp() - _lastProcessTimeMs);
}

// Two equal newest frame times in a row mean that no frame came in between. The remembered time
// starts at construction time while the frame history starts at 0, so the first call without
// frames sees a difference and the alarm can rise on the second call at the earliest.
int32_t VideoCaptureImpl::Process() {
  CriticalSectionScoped cs(_callBackCs.get());
  const int64_t now = TickTime::MillisecondTimestamp();
  _lastProcessTimeMs = now;

  // No-picture alarm: raised after a period without frames, cleared by the
  // first period with one.
  if (_lastProcessFrameTimeMs == _incomingFrameTimesMs[0]) {
    // The state moves only when it can be reported, so an alarm enabled in the middle of a gap is
    // still raised by a later call.
    if (_captureAlarm != Raised && _noPictureAlarmCallBack &&
        _captureCallBack) {
      _captureAlarm = Raised;
      _captureCallBack->OnNoPictureAlarm(_id, _captureAlarm);
    }
  } else if (_captureAlarm != Cleared && _noPictureAlarmCallBack &&
             _captureCallBack) {
    _captureAlarm = Cleared;
    _captureCallBack->OnNoPictureAlarm(_id, _captureAlarm);
  }

  if (now - _lastFrameRateCallbackTimeMs > kFrameRateCallbackIntervalMs) {
    if (_frameRateCallBack && _captureCallBack)
      _captureCallBack->OnCaptureFrameRate(_id, CalculateFrameRate(now));
    // The period restarts even when nobody was told.
    _lastFrameRateCallbackTimeMs = now;
  }
  // Must come after the comparison above, which needs the value of the previous call.
  _lastProcessFrameTimeMs = _incomingFrameTimesMs[0];
  return 0;
}

void VideoCaptureImpl::RegisterCaptureDataCallback(
    VideoCaptureDataCallback& dataCallBack) {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _dataCallBack = &dataCallBack;
}

void VideoCaptureImpl::DeRegisterCaptureDataCallback() {
  // Delivery holds the same locks, so when this returns to another thread no frame is still on its
  // way to the old callback.
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _dataCallBack = nullptr;
}

void VideoCaptureImpl::RegisterCaptureCallback(VideoCaptureFeedBack& callBack) {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _captureCallBack = &callBack;
}

void VideoCaptureImpl::DeRegisterCaptureCallback() {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _captureCallBack = nullptr;
}

int32_t VideoCaptureImpl::StartCapture(const VideoCaptureCapability& capability) {
  _requestedCapability = capability;
  return -1;
}

int32_t VideoCaptureImpl::StopCapture() {
  return -1;
}

bool VideoCaptureImpl::CaptureStarted() {
  return false;
}

int32_t VideoCaptureImpl::CaptureSettings(VideoCaptureCapability&) {
  return -1;
}

const char* VideoCaptureImpl::CurrentDeviceName() const {
  return _deviceUniqueId.c_str();
}

void VideoCaptureImpl::SetCaptureDelay(int32_t delayMS) {
  CriticalSectionScoped cs(_apiCs.get());
  _captureDelay = delayMS;
}

int32_t VideoCaptureImpl::CaptureDelay() {
  CriticalSectionScoped cs(_apiCs.get());
  // Gives the delay last announced with a frame, not the one set: a new value shows here after the
  // next delivered frame.
  return _setCaptureDelay;
}

int32_t VideoCaptureImpl::SetCaptureRotation(VideoRotation rotation) {
  // Both locks keep the rotation from changing between sizing the target frame and converting into
  // it.
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _rotateFrame = rotation;
  return 0;
}

bool VideoCaptureImpl::SetApplyRotation(bool enable) {
  apply_rotation_ = enable;
  return true;
}

bool VideoCaptureImpl::GetApplyRotation() {
  return apply_rotation_;
}

void VideoCaptureImpl::EnableFrameRateCallback(bool enable) {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _frameRateCallBack = enable;
  // Restarts the period, so the first report comes more than a second after enabling.
  if (enable)
    _lastFrameRateCallbackTimeMs = TickTime::MillisecondTimestamp();
}

void VideoCaptureImpl::EnableNoPictureAlarm(bool enable) {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  _noPictureAlarmCallBack = enable;
}

// Returns 0 for a delivered sample and -1 for a dropped one. Drops happen before UpdateFrameCount,
// so bad samples count neither for the frame rate nor against the no-picture alarm. A negative
// height marks a flipped picture; sizes use its absolute value.
int32_t VideoCaptureImpl::IncomingFrame(uint8_t* videoFrame,
                                        size_t videoFrameLength,
                                        const VideoCaptureCapability& frameInfo,
                                        int64_t captureTime) {
  CriticalSectionScoped cs(_apiCs.get());
  CriticalSectionScoped cs2(_callBackCs.get());
  TRACE_EVENT1("webrtc", "VC::IncomingFrame", "capture_time", captureTime);

  if (frameInfo.codecType != kVideoCodecNone)
    return -1;
  const int32_t width = frameInfo.width;
  const int32_t height = frameInfo.height;
  const VideoType commonVideoType = RawTypeToVideoType(frameInfo.rawType);

  // Samples come from the device: the length must be that of the format,
  // except for MJPEG, whose decoder checks the stream itself.
  if (frameInfo.rawType != kVideoMJPEG &&
      CalcBufferSize(commonVideoType, width, abs(height)) != videoFrameLength) {
    // For 640x480 YUY2 the length must be 640 * 480 * 2 = 614400 bytes; 614399 is dropped here.
    LogMessage("video_capture\\video_capture_impl", __LINE__, rtc::LS_ERROR)
            .stream()
        << "Wrong incoming frame length.";
    return -1;
  }

  // Read once, so that the target size, the conversion and the rotation tag agree even if the
  // setting changes meanwhile.
  const bool applyRotation = apply_rotation_;
  int targetWidth = width;
  int targetHeight = abs(height);
  if (applyRotation &&
      (_rotateFrame == kVideoRotation_90 || _rotateFrame == kVideoRotation_270)) {
    // A quarter turn swaps the sides: 640x480 becomes 480x640.
    targetWidth = abs(height);
    targetHeight = width;
  }
  // The strides follow the target width.
  _captureFrame.CreateEmptyFrame(targetWidth, targetHeight, targetWidth,
                                 (targetWidth + 1) / 2, (targetWidth + 1) / 2);
  // The height keeps its sign here, which is how a flipped source is turned upright.
  const int conversionResult = ConvertToI420(
      commonVideoType, videoFrame, 0, 0, width, height, videoFrameLength,
      applyRotation ? _rotateFrame : kVideoRotation_0, &_captureFrame);
  if (conversionResult < 0) {
    LogMessage("video_capture\\video_capture_impl", __LINE__, rtc::LS_ERROR)
            .stream()
        << "Failed to convert capture frame from type " << frameInfo.rawType
        << "to I420.";
    return -1;
  }
  // Pixels already turned are tagged 0, or the receiver would turn them a second time.
  _captureFrame.set_rotation(applyRotation ? kVideoRotation_0 : _rotateFrame);
  _captureFrame.set_ntp_time_ms(captureTime);
  _captureFrame.set_render_time_ms(TickTime::MillisecondTimestamp());
  DeliverCapturedFrame(_captureFrame);
  return 0;
}

// Expects the caller to hold both locks.
int32_t VideoCaptureImpl::DeliverCapturedFrame(VideoFrame& captureFrame) {
  UpdateFrameCount();
  // A changed delay is told once, ahead of the first frame it applies to.
  const bool callOnCaptureDelayChanged = _setCaptureDelay != _captureDelay;
  if (callOnCaptureDelayChanged)
    _setCaptureDelay = _captureDelay;
  if (_dataCallBack) {
    if (callOnCaptureDelayChanged)
      _dataCallBack->OnCaptureDelayChanged(_id, _captureDelay);
    _dataCallBack->OnIncomingCapturedFrame(_id, captureFrame);
  }
  return 0;
}

void VideoCaptureImpl::UpdateFrameCount() {
  // Index 0 is the newest time and the oldest falls off the end. The ranges overlap, hence
  // memmove.
  memmove(&_incomingFrameTimesMs[1], &_incomingFrameTimesMs[0],
          sizeof(_incomingFrameTimesMs[0]) * (kFrameRateCountHistorySize - 1));
  _incomingFrameTimesMs[0] = TickTime::MillisecondTimestamp();
}

// Counts the times from index 1 on that lie within the window, then divides by the age of the
// oldest one counted. With 25 frames 40 ms apart and now at the newest, 24 are counted over 960
// ms: 24 * 1000 / 960 = 25.
uint32_t VideoCaptureImpl::CalculateFrameRate(int64_t now) {
  int32_t num = 0;
  int32_t nrOfFrames = 0;
  for (num = 1; num < (kFrameRateCountHistorySize - 1); ++num) {
    // A time of 0 is a slot not filled yet.
    if (_incomingFrameTimesMs[num] <= 0 ||
        now - _incomingFrameTimesMs[num] > kFrameRateHistoryWindowMs)
      break;
    ++nrOfFrames;
  }
  if (num > 1) {
    const int64_t diff = now - _incomingFrameTimesMs[num - 1];
    // Guards the division when all counted times equal now.
    if (diff > 0)
      return static_cast<uint32_t>((nrOfFrames * 1000.0f / diff) + 0.5f);
  }
  return static_cast<uint32_t>(nrOfFrames);
}

}  // namespace videocapturemodule
}  // namespace webrtc
