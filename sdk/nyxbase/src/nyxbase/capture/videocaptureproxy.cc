#include "src/nyxbase/capture/videocaptureproxy.h"

#include <string.h>

#include "nyx/nyx_video_options.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace rtcimp {

namespace {

const int kOk = 0;
const int kNotImplemented = 1004;
const int kIllegalArgument = 1008;
const int kUnavailable = 1009;
const int kWrongStatus = 1015;
const int kConvertFailed = 1018;

const int64_t kInitialMinFrameIntervalNs = 100000000;
const int64_t kSlowHandOffUs = 25000;
const int64_t kSlowEncodedHandOffUs = 15000;
const uint8_t kH264PayloadType = 120;
const uint8_t kH265PayloadType = 119;

// The code's bytes from the most significant down, as the logs show them.
std::string FourCCText(uint32_t fourcc) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
    text += static_cast<char>((fourcc >> shift) & 0xFF);
  return text;
}

}  // namespace

VideoCapturerProxy::VideoCapturerProxy(bool isScreen)
    : is_screen_(isScreen),
      min_frame_interval_(kInitialMinFrameIntervalNs),
      callback_thread_(rtcbase::RtThread::mainThread()) {
  set_application_fed(true);
  std::vector<cricket::VideoFormat> formats;
  for (const vexo::nyx::CameraCapability& cap :
       vexo::nyx::getSupportedCapabilities()) {
    if (cap.width != 0 && cap.height != 0) {
      formats.push_back(cricket::VideoFormat(
          cap.width, cap.height, cricket::VideoFormat::FpsToInterval(30),
          cricket::FOURCC_I420));
    }
  }
  SetSupportedFormats(formats);
  RTLOG_THIS(LS_INFO) << "isscreen=" << (isScreen ? 1 : 0) << ",create_thread_="
                  << (callback_thread_ ? callback_thread_->name()
                                       : std::string("null"));
}

VideoCapturerProxy::~VideoCapturerProxy() {
  RTLOG_THIS(LS_INFO);
  // No state change is posted for a capturer that is going away: the
  // capturer's thread could be delivering it while this one frees it.
  StopCapture(false);
  // No listener call may reach a capturer that is going away.
  invoker_.Clear();
}

bool VideoCapturerProxy::isRunning() {
  return running_;
}

bool VideoCapturerProxy::IsRunning() {
  return running_;
}

vexo::nyx::FourCC VideoCapturerProxy::getFourFormat() {
  return static_cast<vexo::nyx::FourCC>(fourcc_.load());
}

int VideoCapturerProxy::setFourFormat(vexo::nyx::FourCC fourCC) {
  const vexo::nyx::FourCC current = getFourFormat();
  if (fourCC == current)
    return kOk;
  if (vexo::nyx::IsEncodedFourCC(fourCC) !=
      vexo::nyx::IsEncodedFourCC(current)) {
    return kUnavailable;
  }
  SetFourFormat(fourCC);
  return kOk;
}

void VideoCapturerProxy::SetFourFormat(vexo::nyx::FourCC fourCC) {
  RTLOG_THIS(LS_INFO) << "VideoCapturerProxy::SetFourFormat format = "
                  << FourCCText(fourCC);
  fourcc_ = fourCC;
}

bool VideoCapturerProxy::SetListener(Listener* listener) {
  RTLOG_THIS(LS_INFO) << "listener=" << static_cast<void*>(listener);
  rtc::CritScope cs(&lock_);
  listener_ = listener;
  if (!listener && callback_thread_)
    invoker_.Clear(callback_thread_);
  return true;
}

void VideoCapturerProxy::NotifyStart() {
  Listener* listener;
  {
    rtc::CritScope cs(&lock_);
    listener = listener_;
  }
  if (listener)
    listener->onStart();
}

void VideoCapturerProxy::NotifyStop() {
  Listener* listener;
  {
    rtc::CritScope cs(&lock_);
    listener = listener_;
  }
  if (listener)
    listener->onStop();
}

bool VideoCapturerProxy::GetBestCaptureFormat(
    const cricket::VideoFormat& desired,
    cricket::VideoFormat* best) {
  if (!best)
    return false;
  if (!cricket::VideoCapturer::GetBestCaptureFormat(desired, best)) {
    *best = cricket::VideoFormat(desired.width, desired.height,
                                 desired.interval, cricket::FOURCC_I420);
    RTLOG_THIS(LS_INFO) << "Failed to find best capture format,"
                    << " fall back to the requested format "
                    << best->ToString() << ", fps:"
                    << cricket::VideoFormat::IntervalToFps(best->interval);
  }
  // The application's frame rate wins over the table's.
  if (desired.interval > 0)
    best->interval = desired.interval;
  return true;
}

cricket::CaptureState VideoCapturerProxy::Start(
    const cricket::VideoFormat& format) {
  if (running_) {
    RTLOG_THIS(LS_ERROR) << "The capturer is already running";
    return capture_state();
  }
  const int fps = cricket::VideoFormat::IntervalToFps(format.interval);
  {
    rtc::CritScope cs(&lock_);
    SetCaptureFormat(&format);
    if (!GetDesiredFormat())
      SetDesiredFormat(format);
  }
  // Screen frames closer together than this are dropped; the same factor
  // holds from 10 fps up.
  const float factor = fps < 10 ? 0.8f : 0.7f;
  const int64_t interval = static_cast<int64_t>(
      static_cast<float>(format.interval) * factor);
  min_frame_interval_ = interval;
  RTLOG_THIS(LS_INFO) << "capture_format:" << format.ToString() << ", fps:" << fps
                  << ",interval:" << interval;
  {
    rtc::CritScope cs(&lock_);
    if (listener_ && callback_thread_) {
      invoker_.InvokeAsync<void>(callback_thread_,
                                 [this] { NotifyStart(); });
    }
  }
  rtc::Thread* expected = nullptr;
  capture_thread_.compare_exchange_strong(expected, rtc::Thread::Current());
  start_time_ = rtc::TimeNanos();
  running_ = true;
  SetCaptureState(cricket::CS_RUNNING);
  return cricket::CS_STARTING;
}

void VideoCapturerProxy::Stop() {
  StopCapture(true);
}

void VideoCapturerProxy::StopCapture(bool post_state) {
  rtc::CritScope cs(&lock_);
  if (!running_)
    return;
  RTLOG_THIS(LS_INFO) << "listener=" << static_cast<void*>(listener_);
  running_ = false;
  if (post_state)
    SetCaptureState(cricket::CS_STOPPED);
  if (listener_ && callback_thread_)
    invoker_.InvokeAsync<void>(callback_thread_, [this] { NotifyStop(); });
  SetCaptureFormat(nullptr);
}

bool VideoCapturerProxy::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs)
    return false;
  fourccs->clear();
  fourccs->push_back(cricket::FOURCC_I420);
  fourccs->push_back(cricket::FOURCC_YV12);
  fourccs->push_back(cricket::FOURCC_YUY2);
  fourccs->push_back(cricket::FOURCC_UYVY);
  fourccs->push_back(cricket::FOURCC_NV12);
  fourccs->push_back(cricket::FOURCC_NV21);
  fourccs->push_back(cricket::FOURCC_MJPG);
  fourccs->push_back(cricket::FOURCC_ARGB);
  fourccs->push_back(cricket::FOURCC_24BG);
  fourccs->push_back(cricket::FOURCC_H264);
  return true;
}

void VideoCapturerProxy::UpdateCaptureSize(int32_t width, int32_t height) {
  rtc::CritScope cs(&lock_);
  const cricket::VideoFormat* current = GetCaptureFormat();
  if (current && current->width == width && current->height == height)
    return;
  cricket::VideoFormat format = current ? *current : cricket::VideoFormat();
  format.width = width;
  format.height = height;
  SetCaptureFormat(&format);
  SetDesiredFormat(format);
  RTLOG_THIS(LS_INFO) << "SetCaptureFormat w=" << width << ",h=" << height;
}

int VideoCapturerProxy::inputCapturedFrame(uint64_t timestamp,
                                           vexo::nyx::FourCC fourCC,
                                           int32_t width,
                                           int32_t height,
                                           const uint8_t* data,
                                           uint32_t size,
                                           int32_t rotation,
                                           bool keepFrame) {
  if (!running_)
    return kWrongStatus;
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270 &&
      rotation != 360) {
    RTLOG_THIS(LS_WARNING) << "Input rotation must be 0, 90, 180, 270.";
    return kIllegalArgument;
  }
  if (!data || size == 0 || width <= 0 || height <= 0) {
    RTLOG_THIS(LS_WARNING) << "Input invalid arg," << "width = " << width
                       << "height = " << height
                       << "sample = " << static_cast<const void*>(data)
                       << "sample_size = " << size << "rotation = " << rotation;
    return kIllegalArgument;
  }
  if (is_screen_) {
    const int64_t now = rtc::TimeNanos();
    if (now - last_frame_time_ <= min_frame_interval_)
      return kOk;
    last_frame_time_ = now;
  }
  if (!cricket::VideoFrame::Validate(fourCC, width, height, data, size))
    return kIllegalArgument;
  const int64_t t0 = rtc::TimeMicros();

  rtc::CritScope input(&input_lock_);
  const int normalized = rotation % 360;
  const bool swap = normalized % 180 == 90;
  cricket::CapturedFrame frame;
  frame.width = width;
  frame.height = height;
  frame.fourcc = fourCC;
  frame.pixel_width = 1;
  frame.pixel_height = 1;
  frame.rotation = normalized;
  frame.data = const_cast<uint8_t*>(data);
  frame.data_size = size;
  frame.copy_out = keepFrame;
  const int64_t now = rtc::TimeNanos();
  frame.time_stamp = timestamp ? static_cast<int64_t>(timestamp) : now;
  frame.elapsed_time = now - start_time_;
  if (!running_ || retired_)
    return kWrongStatus;

  const int32_t oriented_width = swap ? height : width;
  const int32_t oriented_height = swap ? width : height;
  rtc::Thread* capture_thread = capture_thread_;
  int result;
  if (!capture_thread || capture_thread->IsCurrent()) {
    result = DeliverFrame(frame, oriented_width, oriented_height);
  } else {
    // Only the input lock is held while waiting: Start and Stop on the
    // capture thread never take it.
    result = capture_thread->Invoke<int>([&] {
      return DeliverFrame(frame, oriented_width, oriented_height);
    });
  }
  const int64_t span = rtc::TimeMicros() - t0;
  if (span > kSlowHandOffUs)
    RTLOG_THIS(LS_VERBOSE) << "time span:" << span;
  return result;
}

void VideoCapturerProxy::Retire() {
  retired_ = true;
  rtc::Thread* current = rtc::Thread::Current();
  if (current && current == capture_thread_.load()) {
    // The call in progress may be waiting for this very thread to deliver
    // its frame: serve it while waiting.
    while (!input_lock_.TryEnter())
      current->ReceiveSends();
    input_lock_.Leave();
    return;
  }
  rtc::CritScope input(&input_lock_);
}

int VideoCapturerProxy::DeliverFrame(const cricket::CapturedFrame& frame,
                                     int32_t oriented_width,
                                     int32_t oriented_height) {
  if (!running_)
    return kWrongStatus;
  UpdateCaptureSize(oriented_width, oriented_height);
  SignalFrameCaptured(this, &frame);
  return last_frame_status() != 0 ? kConvertFailed : kOk;
}

int VideoCapturerProxy::inputEncodedFrame(uint64_t,
                                          int32_t,
                                          int32_t,
                                          const uint8_t*,
                                          uint32_t) {
  return kNotImplemented;
}

VideoCapturerEncoded::VideoCapturerEncoded(bool isScreen)
    : VideoCapturerProxy(isScreen) {
  RTLOG_THIS(LS_INFO);
}

VideoCapturerEncoded::~VideoCapturerEncoded() {
  RTLOG_THIS(LS_INFO);
}

int VideoCapturerEncoded::inputEncodedFrame(uint64_t timestamp,
                                            int32_t width,
                                            int32_t height,
                                            const uint8_t* data,
                                            uint32_t size) {
  const int64_t t0 = rtc::TimeMicros();
  rtc::CritScope input(&input_lock());
  if (retired() || !isRunning())
    return kWrongStatus;
  const bool h265 = getFourFormat() == vexo::nyx::FOURCC_H265;
  if (!ParseEncodedFrame(h265 ? EncodedCodec::kH265 : EncodedCodec::kH264,
                         data, size, &layout_)) {
    RTLOG_THIS(LS_WARNING) << "Dropping malformed encoded frame of " << size
                       << " bytes.";
    return kIllegalArgument;
  }
  if (width > 0 && height > 0)
    UpdateCaptureSize(width, height);

  if (!fragmentation_) {
    fragmentation_.reset(new webrtc::RTPFragmentationHeader);
    image_.reset(new webrtc::EncodedImage);
    video_header_.reset(new webrtc::RtpVideoHeader);
    memset(video_header_.get(), 0, sizeof(webrtc::RtpVideoHeader));
  }
  fragmentation_->VerifyAndAllocateFragmentationHeader(layout_.count);
  fragmentation_->fragmentationVectorSize =
      static_cast<uint16_t>(layout_.count);
  for (size_t i = 0; i < layout_.count; ++i) {
    fragmentation_->fragmentationOffset[i] = layout_.units[i].offset;
    fragmentation_->fragmentationLength[i] = layout_.units[i].length;
    fragmentation_->fragmentationTimeDiff[i] = 0;
    fragmentation_->fragmentationPlType[i] = 0;
  }
  image_->_encodedWidth = static_cast<uint32_t>(width);
  image_->_encodedHeight = static_cast<uint32_t>(height);
  // Receivers read RTP time on the 90 kHz video clock.
  image_->_timeStamp = rtc::Time() * 90;
  image_->ntp_time_ms_ = static_cast<int64_t>(timestamp / 1000000);
  image_->_frameType = layout_.key ? webrtc::kKeyFrame : webrtc::kDeltaFrame;
  image_->_buffer = const_cast<uint8_t*>(data);
  image_->_length = size;
  image_->_size = size;
  video_header_->codec = h265 ? webrtc::kRtpVideoH265 : webrtc::kRtpVideoH264;
  if (!isRunning())
    return kWrongStatus;
  SignalEncodedFrame(this, h265 ? kH265PayloadType : kH264PayloadType,
                     image_.get(), fragmentation_.get(), video_header_.get());
  const int64_t span = rtc::TimeMicros() - t0;
  if (span > kSlowEncodedHandOffUs)
    RTLOG_THIS(LS_VERBOSE) << "time span:" << span;
  return kOk;
}

cricket::VideoCapturer* AsVideoCapturer(
    vexo::nyx::FakeVideoCapturer* capturer) {
  return dynamic_cast<VideoCapturerProxy*>(capturer);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

namespace {

FakeVideoCapturer* CreateOnThisThread(FakeVideoCapturer::Listener* listener,
                                      FourCC fourCC,
                                      bool isScreen) {
  rtcimp::VideoCapturerProxy* capturer;
  if (IsEncodedFourCC(fourCC))
    capturer = new rtc::RefCountedObject<rtcimp::VideoCapturerEncoded>(isScreen);
  else
    capturer = new rtc::RefCountedObject<rtcimp::VideoCapturerProxy>(isScreen);
  capturer->AddRef();
  capturer->SetListener(listener);
  capturer->SetFourFormat(fourCC);
  return capturer;
}

}  // namespace

FakeVideoCapturer* FakeVideoCapturer::Create(Listener* listener,
                                             FourCC fourCC,
                                             bool isScreen) {
  // The caller first, so that a process without main thread takes the
  // application's thread as its main thread, not the SDK's.
  rtcbase::RtThread* current = rtcbase::RtThread::current();
  rtcbase::RtThread* sdk = rtcbase::RtThread::sdkThread();
  if (current == sdk || !sdk || !sdk->rtcThread())
    return CreateOnThisThread(listener, fourCC, isScreen);
  // Capturers are bound to the SDK thread, whose messages carry their state
  // changes.
  return sdk->rtcThread()->Invoke<FakeVideoCapturer*>(
      [=] { return CreateOnThisThread(listener, fourCC, isScreen); });
}

FakeVideoCapturer* FakeVideoCapturer::Create(Listener* listener,
                                             bool isScreen) {
  return Create(listener, FOURCC_I420, isScreen);
}

void FakeVideoCapturer::Destroy(FakeVideoCapturer* capturer) {
  if (!capturer)
    return;
  rtcimp::VideoCapturerProxy* proxy =
      dynamic_cast<rtcimp::VideoCapturerProxy*>(capturer);
  if (!proxy) {
    RTLOG(LS_ERROR) << "vexo::nyx::FakeVideoCapturer::Destroy: "
                    << "not a capturer of Create: "
                    << static_cast<void*>(capturer);
    return;
  }
  proxy->SetListener(nullptr);
  proxy->Retire();
  RTLOG(LS_INFO) << "vexo::nyx::FakeVideoCapturer::Destroy" << ": "
                 << "fakeCap=" << static_cast<void*>(capturer)
                 << ",before release. refcount=" << proxy->RefCount();
  proxy->Release();
}

}  // namespace nyx
}  // namespace vexo
