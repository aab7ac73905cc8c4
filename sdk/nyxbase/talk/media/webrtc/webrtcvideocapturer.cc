#include "talk/media/webrtc/webrtcvideocapturer.h"

#include <string.h>

#include "talk/media/webrtc/webrtcvideoframe.h"
#include "talk/media/webrtc/webrtcvideoframefactory.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {

namespace {

struct FourCcRawType {
  uint32_t fourcc;
  webrtc::RawVideoType raw_type;
};

// Also the order of preference.
const FourCcRawType kSupportedFourCCs[] = {
    {FOURCC_I420, webrtc::kVideoI420}, {FOURCC_YV12, webrtc::kVideoYV12},
    {FOURCC_YUY2, webrtc::kVideoYUY2}, {FOURCC_UYVY, webrtc::kVideoUYVY},
    {FOURCC_NV12, webrtc::kVideoNV12}, {FOURCC_NV21, webrtc::kVideoNV21},
    {FOURCC_MJPG, webrtc::kVideoMJPEG}, {FOURCC_ARGB, webrtc::kVideoARGB},
    {FOURCC_24BG, webrtc::kVideoRGB24},
};

// The camera capturer's frame factory. While a frame of the capture module
// is being handled, it knows that frame's pixel buffer: a frame taken whole,
// packed and upright (nothing to crop, scale or rotate) then shares that
// counted buffer instead of being converted into a buffer of its own, so
// the start thread does not copy every camera frame once more. Anything
// else is converted as usual. Used on the start thread only.
class ModuleFrameFactory : public WebRtcVideoFrameFactory {
 public:
  using VideoFrameFactory::CreateAliasedFrame;
  VideoFrame* CreateAliasedFrame(const CapturedFrame* captured,
                                 int width,
                                 int height) const override {
    const webrtc::VideoFrameBuffer* buffer = module_buffer_.get();
    if (buffer && !buffer->native_handle() &&
        captured->data == buffer->data(webrtc::kYPlane) &&
        captured->fourcc == FOURCC_I420 && captured->width == buffer->width() &&
        captured->height == buffer->height() && width == buffer->width() &&
        height == buffer->height() && captured->pixel_width == 1 &&
        captured->pixel_height == 1 &&
        (captured->rotation == 0 || !apply_rotation())) {
      return new WebRtcVideoFrame(
          module_buffer_, captured->elapsed_time, captured->time_stamp,
          static_cast<webrtc::VideoRotation>(captured->rotation));
    }
    return WebRtcVideoFrameFactory::CreateAliasedFrame(captured, width,
                                                       height);
  }

  void set_module_buffer(
      const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& buffer) {
    module_buffer_ = buffer;
  }

 private:
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> module_buffer_;
};

uint32_t FourCcOf(webrtc::RawVideoType type) {
  for (const FourCcRawType& entry : kSupportedFourCCs) {
    if (entry.raw_type == type)
      return entry.fourcc;
  }
  return 0;
}

bool RawTypeOf(uint32_t fourcc, webrtc::RawVideoType* type) {
  for (const FourCcRawType& entry : kSupportedFourCCs) {
    if (entry.fourcc == fourcc) {
      *type = entry.raw_type;
      return true;
    }
  }
  return false;
}

constexpr size_t kNameLength = 256;

}  // namespace

bool CapabilityToFormat(const webrtc::VideoCaptureCapability& cap,
                        VideoFormat* format) {
  const uint32_t fourcc = FourCcOf(cap.rawType);
  if (fourcc == 0)
    return false;
  format->fourcc = fourcc;
  format->width = cap.width;
  format->height = cap.height;
  format->interval = VideoFormat::FpsToInterval(cap.maxFPS);
  return true;
}

bool FormatToCapability(const VideoFormat& format,
                        webrtc::VideoCaptureCapability* cap) {
  webrtc::RawVideoType raw_type;
  if (!RawTypeOf(format.fourcc, &raw_type))
    return false;
  cap->width = format.width;
  cap->height = format.height;
  cap->maxFPS = VideoFormat::IntervalToFps(format.interval);
  cap->expectedCaptureDelay = 0;
  cap->rawType = raw_type;
  cap->codecType = webrtc::kVideoCodecNone;
  cap->interlaced = false;
  return true;
}

const uint8_t* PackedI420(const webrtc::VideoFrame& frame) {
  if (frame.native_handle() || frame.IsZeroSize())
    return nullptr;
  const size_t width = frame.width();
  const size_t height = frame.height();
  const size_t half_width = (width + 1) / 2;
  const size_t half_height = (height + 1) / 2;
  if (frame.stride(webrtc::kYPlane) != static_cast<int>(width) ||
      frame.stride(webrtc::kUPlane) != static_cast<int>(half_width) ||
      frame.stride(webrtc::kVPlane) != static_cast<int>(half_width))
    return nullptr;
  const uint8_t* y = frame.buffer(webrtc::kYPlane);
  const uint8_t* u = frame.buffer(webrtc::kUPlane);
  const uint8_t* v = frame.buffer(webrtc::kVPlane);
  if (!y || u != y + width * height || v != u + half_width * half_height)
    return nullptr;
  return y;
}

WebRtcCapturedFrame::WebRtcCapturedFrame(const webrtc::VideoFrame& frame,
                                         void* buffer,
                                         size_t length) {
  width = frame.width();
  height = frame.height();
  fourcc = FOURCC_I420;
  pixel_width = 1;
  pixel_height = 1;
  elapsed_time = frame.render_time_ms() * 1000000;
  time_stamp = elapsed_time;
  data_size = static_cast<uint32_t>(length);
  data = buffer;
  rotation = frame.rotation();
  copy_out = false;
}

WebRtcVideoCapturer::WebRtcVideoCapturer()
    : WebRtcVideoCapturer(new WebRtcVcmFactory) {}

WebRtcVideoCapturer::WebRtcVideoCapturer(WebRtcVcmFactoryInterface* factory)
    : factory_(factory), captured_frames_(0), start_thread_(nullptr) {
  SetFrameFactory(new ModuleFrameFactory());
}

WebRtcVideoCapturer::~WebRtcVideoCapturer() {
  // A capturer dropped while running must not leave the module calling us.
  if (module_ && start_thread_) {
    if (module_->CaptureStarted())
      module_->StopCapture();
    module_->DeRegisterCaptureDataCallback();
  }
  module_ = nullptr;
  async_invoker_.reset();
}

bool WebRtcVideoCapturer::Init(const Device& device) {
  if (module_) {
    LOG(LS_ERROR) << "The capturer is already initialized";
    return false;
  }
  webrtc::VideoCaptureModule::DeviceInfo* info = factory_->CreateDeviceInfo(0);
  if (!info)
    return false;

  const uint32_t num_devices = info->NumberOfDevices();
  for (uint32_t i = 0; i < num_devices; ++i) {
    char name[kNameLength] = {0};
    char unique_id[kNameLength] = {0};
    if (info->GetDeviceName(i, name, kNameLength, unique_id, kNameLength) !=
        0)
      continue;
    // The whole name must match: "Cam" is not "Cam 2".
    if (device.name != name)
      continue;

    std::vector<VideoFormat> supported;
    const int32_t num_caps = info->NumberOfCapabilities(unique_id);
    for (int32_t j = 0; j < num_caps; ++j) {
      webrtc::VideoCaptureCapability cap;
      cap.rawType = webrtc::kVideoUnknown;
      cap.codecType = webrtc::kVideoCodecNone;
      if (info->GetCapability(unique_id, j, cap) != 0)
        continue;
      VideoFormat format;
      if (CapabilityToFormat(cap, &format)) {
        supported.push_back(format);
      } else {
        LOG(LS_WARNING) << "Ignoring unsupported WebRTC capture format "
                        << cap.rawType;
      }
    }
    factory_->DestroyDeviceInfo(info);

    if (supported.empty()) {
      LOG(LS_ERROR) << "Failed to find usable formats for id: " << device.id;
      return false;
    }
    module_ = factory_->Create(0, unique_id);
    if (!module_) {
      LOG(LS_ERROR) << "Failed to create capturer for id: " << device.id;
      return false;
    }
    SetId(device.id);
    SetSupportedFormats(supported);
    SetApplyRotation(module_->GetApplyRotation());
    return true;
  }
  LOG(LS_WARNING) << "Failed to find capturer for id: " << device.id;
  factory_->DestroyDeviceInfo(info);
  return false;
}

bool WebRtcVideoCapturer::GetBestCaptureFormat(const VideoFormat& desired,
                                               VideoFormat* best_format) {
  if (!best_format)
    return false;
  if (!VideoCapturer::GetBestCaptureFormat(desired, best_format)) {
    best_format->width = desired.width;
    best_format->height = desired.height;
    best_format->fourcc = FOURCC_I420;
    best_format->interval = desired.interval;
    LOG(LS_INFO) << "Failed to find best capture format,"
                 << " fall back to the requested format "
                 << best_format->ToString();
  }
  return true;
}

bool WebRtcVideoCapturer::SetApplyRotation(bool enable) {
  // Rotation stays applied while the trial switches oriented frames off.
  if (webrtc::field_trial::FindFullName("WebRTC-CVO") == "Disabled")
    return true;
  VideoCapturer::SetApplyRotation(enable);
  // Before Init there is no module to tell; the base flag is what counts.
  if (!module_)
    return true;
  return module_->SetApplyRotation(enable);
}

CaptureState WebRtcVideoCapturer::Start(const VideoFormat& capture_format) {
  if (!module_) {
    LOG(LS_ERROR) << "The capturer has not been initialized";
    return CS_NO_DEVICE;
  }
  if (start_thread_) {
    LOG(LS_ERROR) << "The capturer is already running";
    return CS_FAILED;
  }
  webrtc::VideoCaptureCapability cap;
  if (!FormatToCapability(capture_format, &cap)) {
    // Nothing is kept of a refused start, so that the next one is tried.
    LOG(LS_ERROR) << "Invalid capture format specified";
    return CS_FAILED;
  }
  start_thread_ = rtc::Thread::Current();
  async_invoker_.reset(new rtc::AsyncInvoker());
  captured_frames_ = 0;
  SetCaptureFormat(&capture_format);

  const uint32_t start = rtc::Time();
  module_->RegisterCaptureDataCallback(*this);
  if (module_->StartCapture(cap) != 0) {
    LOG(LS_ERROR) << "Camera '" << GetId() << "' failed to start";
    module_->DeRegisterCaptureDataCallback();
    async_invoker_.reset();
    SetCaptureFormat(nullptr);
    start_thread_ = nullptr;
    return CS_FAILED;
  }
  LOG(LS_INFO) << "Camera '" << GetId() << "' started with format "
               << capture_format.ToString() << ", elapsed time "
               << rtc::TimeSince(start) << " ms";
  SetCaptureState(CS_RUNNING);
  return CS_STARTING;
}

void WebRtcVideoCapturer::Stop() {
  if (!start_thread_) {
    LOG(LS_ERROR) << "The capturer is already stopped";
    return;
  }
  // Once the module has stopped, no frame is in delivery and none follows;
  // the frames still queued for the start thread are dropped there, so
  // that none of them runs while this thread reads and clears what they
  // write.
  webrtc::VideoCaptureModule* module = IsRunning() ? module_.get() : nullptr;
  std::unique_ptr<rtc::AsyncInvoker>* invoker = &async_invoker_;
  bool ran = false;
  start_thread_->Invoke<void>([module, invoker, &ran] {
    if (module)
      module->StopCapture();
    invoker->reset();
    ran = true;
  });
  if (!ran) {
    // A start thread that is quitting runs nothing more of its queue.
    if (module)
      module->StopCapture();
    async_invoker_.reset();
  }
  module_->DeRegisterCaptureDataCallback();
  LOG(LS_INFO) << "Camera '" << GetId() << "' stopped after capturing "
               << captured_frames_ << " frames and dropping " << 0 << "%";
  SetCaptureFormat(nullptr);
  start_thread_ = nullptr;
}

bool WebRtcVideoCapturer::IsRunning() {
  return module_ && module_->CaptureStarted();
}

bool WebRtcVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!fourccs)
    return false;
  fourccs->clear();
  for (const FourCcRawType& entry : kSupportedFourCCs)
    fourccs->push_back(entry.fourcc);
  return true;
}

void WebRtcVideoCapturer::OnIncomingCapturedFrame(
    int32_t /*id*/,
    const webrtc::VideoFrame& frame) {
  if (start_thread_->IsCurrent()) {
    SignalFrameCapturedOnStartThread(frame);
    return;
  }
  // The copy holds the pixel buffer until the start thread is done with it.
  webrtc::VideoFrame copy(frame);
  async_invoker_->AsyncInvoke<void>(start_thread_, [this, copy] {
    SignalFrameCapturedOnStartThread(copy);
  });
}

void WebRtcVideoCapturer::OnCaptureDelayChanged(int32_t /*id*/,
                                                int32_t delay) {
  LOG(LS_INFO) << "Capture delay changed to " << delay << " ms";
}

void WebRtcVideoCapturer::SignalFrameCapturedOnStartThread(
    const webrtc::VideoFrame& frame) {
  ++captured_frames_;
  if (captured_frames_ == 1) {
    LOG(LS_INFO) << "Captured frame size " << frame.width() << "x"
                 << frame.height() << ". Expected format "
                 << (GetCaptureFormat() ? GetCaptureFormat()->ToString()
                                        : std::string());
  }
  const size_t length =
      webrtc::CalcBufferSize(webrtc::kI420, frame.width(), frame.height());
  // The capture module's frames are usually packed I420 already: they are
  // handed on as they are (the listeners only read them, before we return)
  // rather than copied into a packed buffer of our own first.
  uint8_t* packed = const_cast<uint8_t*>(PackedI420(frame));
  if (!packed) {
    capture_buffer_.resize(length, 0);
    webrtc::ExtractBuffer(frame, length, capture_buffer_.data());
    packed = capture_buffer_.data();
  }
  WebRtcCapturedFrame captured(frame, packed, length);
  // Only the factory this capturer made knows module buffers; one set in
  // its place converts every frame.
  ModuleFrameFactory* factory =
      packed != capture_buffer_.data()
          ? dynamic_cast<ModuleFrameFactory*>(frame_factory())
          : nullptr;
  if (factory)
    factory->set_module_buffer(frame.video_frame_buffer());
  SignalFrameCaptured(this, &captured);
  // The listener may have replaced the factory meanwhile.
  if (factory && factory == frame_factory())
    factory->set_module_buffer(nullptr);
}

}  // namespace cricket
