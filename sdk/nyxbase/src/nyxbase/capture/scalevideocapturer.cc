/*
 * Wraps a video capturer that may be shared and sends its frames on under the wrapper's own
 * identity, unchanged, scaled, or cropped and scaled. Start joins or starts the real capturer and
 * connects to its signals; from then on raw frames go through OnVideoCaptured and encoded ones
 * through OnRealEncoded, until stopping disconnects them. Because others may use the same real
 * capturer, it is restarted or stopped under conditions and not on every request. The output size
 * can change while frames flow, so format_lock_ guards it together with the capture format.
 */
#include "src/nyxbase/capture/scalevideocapturer.h"

#include <utility>

#include "nyx/nyx_engine_option.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace rtcimp {

namespace {

// CountFrame divides by a literal 10 to get frames per second, so the two have to change together.
const uint32_t kRateLogIntervalMs = 10000;

// The media engine's order of formats: FourCC, width, height, then the
// longer interval (the lower rate) first.
bool OrdersBelow(const cricket::VideoFormat& a, const cricket::VideoFormat& b) {
  // The FourCC is compared first, as a number, so a larger code outranks a larger picture.
  if (a.fourcc != b.fourcc)
    return a.fourcc < b.fourcc;
  if (a.width != b.width)
    return a.width < b.width;
  if (a.height != b.height)
    return a.height < b.height;
  // Intervals run against rates: at equal size 15 fps (about 66.7 ms) orders below 30 fps (about
  // 33.3 ms).
  return a.interval > b.interval;
}

// Read once when a wrapper is constructed; changing the option later does not affect wrappers that
// exist. The preset false holds if the option call leaves the value alone.
bool SwapByRotation() {
  bool swap = false;
  getEngineOption(vexo::nyx::eo_video_swap_wh, &swap);
  return swap;
}

}  // namespace

// The form without scaling. No output size is given, so scale_format_ follows the size of the
// arriving frames through UpdateFormat.
ScaleVideoCapturer::ScaleVideoCapturer(cricket::VideoCapturer* real,
                                       bool second_output)
    : cricket::VideoCapturer(GetSdkThread()),
      real_capturer_(real),
      scale_use_(false),
      swapwh_by_rotation(SwapByRotation()),
      second_output_(second_output),
      catX(0),
      catY(0),
      catW(0),
      catH(0) {
  Construct(",scale_use_ =");
}

// Scales whole frames to the given format; the engine option decides whether width and height
// follow the orientation of the source.
ScaleVideoCapturer::ScaleVideoCapturer(cricket::VideoCapturer* real,
                                       const cricket::VideoFormat& scale_format,
                                       bool second_output)
    : cricket::VideoCapturer(GetSdkThread()),
      real_capturer_(real),
      scale_use_(true),
      swapwh_by_rotation(SwapByRotation()),
      scale_format_(scale_format),
      second_output_(second_output),
      catX(0),
      catY(0),
      catW(0),
      catH(0) {
  Construct(",scale_use_ = ");
}

// Cuts a rectangle out of each frame and scales that. The engine option is not consulted, so the
// output keeps the orientation given here.
ScaleVideoCapturer::ScaleVideoCapturer(cricket::VideoCapturer* real,
                                       int32_t x,
                                       int32_t y,
                                       int32_t w,
                                       int32_t h,
                                       const cricket::VideoFormat& scale_format,
                                       bool second_output)
    : cricket::VideoCapturer(GetSdkThread()),
      real_capturer_(real),
      scale_use_(true),
      swapwh_by_rotation(false),
      scale_format_(scale_format),
      second_output_(second_output),
      catX(x),
      catY(y),
      catW(w),
      catH(h) {
  Construct(nullptr);
}

// Shared end of the constructors. The wrapper offers the real capturer's formats as its own; a
// null real capturer is accepted and leaves them unset. A null form selects the log line that
// includes the crop rectangle.
void ScaleVideoCapturer::Construct(const char* form) {
  if (real_capturer_)
    SetSupportedFormats(*real_capturer_->GetSupportedFormats());
  if (form) {
    RTLOG_THIS(LS_INFO) << "real_capturer_="
                       << static_cast<void*>(real_capturer_.get()) << form
                       << (scale_use_ ? 1 : 0) << ",scale_format_.width ="
                       << scale_format_.width << ",scale_format_.height ="
                       << scale_format_.height;
  } else {
    RTLOG_THIS(LS_INFO) << "real_capturer_="
                       << static_cast<void*>(real_capturer_.get())
                       << ",scale_use_ = " << (scale_use_ ? 1 : 0)
                       << ",scale_format_.width =" << scale_format_.width
                       << ",scale_format_.height =" << scale_format_.height
                       << ",catX = " << catX << ",catY =" << catY
                       << ",catW =" << catW << ",catH =" << catH;
  }
}

ScaleVideoCapturer::~ScaleVideoCapturer() {
  RTLOG_THIS(LS_INFO);
  // No state change is posted for a wrapper that is going away.
  StopCapture(false);
  // Released after StopCapture, which still needs real_capturer_ to disconnect from its signals.
  scaled_frame_.reset();
  real_capturer_ = nullptr;
}

namespace internal {

// Whichever thread drops the last reference, deletion is moved to the thread the capturer belongs
// to, so that it does not run alongside work there. The call blocks until that is done.
int SdkThreadReleasedCapturer::Release() const {
  const int count = --ref_count_;
  if (count != 0)
    return count;
  rtc::Thread* owner = const_cast<SdkThreadReleasedCapturer*>(this)->thread();
  bool deleted = false;
  if (owner && !owner->IsCurrent()) {
    // A send to a thread that is quitting does not run; then nothing is
    // delivered there any more and the caller deletes.
    owner->Invoke<void>([this, &deleted] {
      // The flag lives on the releasing caller's stack and not in the object, because it is read
      // after the object is gone. Invoke waits, so the reference stays valid.
      deleted = true;
      delete this;
    });
  }
  if (!deleted)
    delete this;
  return 0;
}

}  // namespace internal

cricket::VideoFormat ScaleVideoCapturer::scale_format() const {
  rtc::CritScope cs(&format_lock_);
  return scale_format_;
}

void ScaleVideoCapturer::SetScaledFormat(const cricket::VideoFormat& format) {
  rtc::CritScope cs(&format_lock_);
  // Null while the wrapper is not started, which the log shows as 0x0. The new size applies from
  // the next frame that copies it in OnVideoCaptured; a wrapper that does not scale ignores it.
  const cricket::VideoFormat* capture = GetCaptureFormat();
  RTLOG_THIS(LS_INFO) << "scale_use:" << (scale_use_ ? 1 : 0)
                     << ",scale:" << format.width << "x" << format.height
                     << ",cap:" << (capture ? capture->width : 0) << "x"
                     << (capture ? capture->height : 0);
  if (scale_use_)
    scale_format_ = format;
}

bool ScaleVideoCapturer::GetBestCaptureFormat(
    const cricket::VideoFormat& desired,
    cricket::VideoFormat* best) {
  return real_capturer_ && real_capturer_->GetBestCaptureFormat(desired, best);
}

bool ScaleVideoCapturer::IsRunning() {
  return running_;
}

bool ScaleVideoCapturer::IsScreencast() const {
  return real_capturer_ && real_capturer_->IsScreencast();
}

bool ScaleVideoCapturer::GetPreferredFourccs(std::vector<uint32_t>* fourccs) {
  if (!real_capturer_)
    return true;
  return real_capturer_->GetPreferredFourccs(fourccs);
}

// With scaling, callers see the output size and not the camera's; without it, the pointer returned
// is the real capturer's own.
const cricket::VideoFormat* ScaleVideoCapturer::GetDesiredFormat() const {
  if (!scale_use_)
    return real_capturer_ ? real_capturer_->GetDesiredFormat() : nullptr;
  // The output size changes under the lock on the application's thread and
  // on the frame thread while encoders read it: each reading thread gets a
  // copy of its own, which stays until its next call.
  thread_local cricket::VideoFormat copy;
  rtc::CritScope cs(&format_lock_);
  copy = scale_format_;
  return &copy;
}

// Raises the real capturer's format but does not lower it, since others may depend on it: with
// 1280x720 set, a request for 640x360 in the same FourCC is ignored.
void ScaleVideoCapturer::SetDesiredFormat(const cricket::VideoFormat& format) {
  if (!real_capturer_)
    return;
  const cricket::VideoFormat* current = real_capturer_->GetDesiredFormat();
  if (!current || OrdersBelow(*current, format))
    real_capturer_->SetDesiredFormat(format);
}

namespace {

// A shared capturer is restarted only for a request that is larger: more
// pixels, or as many at a higher frame rate. The FourCC does not count.
bool Larger(const cricket::VideoFormat& wanted,
            const cricket::VideoFormat& current) {
  // Areas are computed in 64 bits so that large sizes cannot overflow. 640x480 and 480x640 both
  // give 307200, and then the frame rate decides.
  const int64_t wanted_area = static_cast<int64_t>(wanted.width) * wanted.height;
  const int64_t current_area =
      static_cast<int64_t>(current.width) * current.height;
  if (wanted_area != current_area)
    return wanted_area > current_area;
  return cricket::VideoFormat::IntervalToFpsFloat(wanted.interval) >
         cricket::VideoFormat::IntervalToFpsFloat(current.interval);
}

}  // namespace

cricket::CaptureState ScaleVideoCapturer::Start(
    const cricket::VideoFormat& format) {
  // A second Start fails before anything is touched, so the signals are not connected twice.
  if (running_) {
    RTLOG_THIS(LS_WARNING) << "already running";
    return cricket::CS_FAILED;
  }
  RTLOG_THIS(LS_INFO) << "capture_format:" << format.ToString()
                     << ",swapwh_by_rotation:" << (swapwh_by_rotation ? 1 : 0);
  {
    rtc::CritScope cs(&format_lock_);
    SetCaptureFormat(&format);
  }
  cricket::CaptureState result = cricket::CS_FAILED;
  if (!real_capturer_)
    return result;
  // A real capturer that another user already started is joined as it runs.
  if (!real_capturer_->IsRunning())
    result = real_capturer_->Start(format);
  // Joining skips the call above and leaves the result at CS_FAILED, so the running state decides
  // here and the result is set below.
  if (real_capturer_->IsRunning()) {
    const cricket::VideoFormat* current = real_capturer_->GetCaptureFormat();
    // The registry and this wrapper alone hold it: nobody else depends on
    // its format.
    const bool alone = real_capturer_->RefCount() <= 2;
    // With the real capturer at 1280x720, a request for 640x480 restarts it if this wrapper is
    // alone, but leaves it as it is if others share it. A request for 1920x1080 restarts it in
    // both cases.
    if (current && !(*current == format) && (alone || Larger(format, *current))) {
      RTLOG_THIS(LS_INFO) << "restart real capturer from " << current->ToString();
      real_capturer_->Stop();
      real_capturer_->Start(format);
    }
    // Set before the signals are connected, because OnRealStateChange drops changes while it is
    // false.
    running_ = true;
    SetCaptureState(cricket::CS_RUNNING);
    result = cricket::CS_RUNNING;
    real_capturer_->SignalStateChange.connect(
        this, &ScaleVideoCapturer::OnRealStateChange);
    real_capturer_->SignalVideoFrame.connect(
        this, &ScaleVideoCapturer::OnVideoCaptured);
    real_capturer_->SignalEncodedFrame.connect(
        this, &ScaleVideoCapturer::OnRealEncoded);
  }
  return result;
}

void ScaleVideoCapturer::Stop() {
  StopCapture(true);
}

void ScaleVideoCapturer::StopCapture(bool post_state) {
  // Makes repeated calls harmless, such as the destructor's after an explicit Stop.
  if (capture_state() == cricket::CS_STOPPED && !running_)
    return;
  RTLOG_THIS(LS_INFO) << "status:" << capture_state()
                     << ",RefCount=" << RefCount()
                     << ",real=" << static_cast<void*>(real_capturer_.get());
  running_ = false;
  if (post_state)
    SetCaptureState(cricket::CS_STOPPED);
  {
    rtc::CritScope cs(&format_lock_);
    // Cleared under the lock, since SetScaledFormat may be reading it on another thread.
    SetCaptureFormat(nullptr);
  }
  if (!real_capturer_)
    return;
  // Disconnected before the real capturer may be stopped, so that its own stop is not reported a
  // second time. It is stopped here if the application feeds it or if this wrapper holds the last
  // reference, when no registry is left to do it.
  real_capturer_->SignalStateChange.disconnect(this);
  real_capturer_->SignalVideoFrame.disconnect(this);
  real_capturer_->SignalEncodedFrame.disconnect(this);
  // A camera still in the registry runs on until the factory's sweep finds
  // it unused.
  if (real_capturer_->IsApplicationFed() || real_capturer_->HasOneRef())
    real_capturer_->Stop();
}

void ScaleVideoCapturer::OnRealStateChange(cricket::VideoCapturer*,
                                           cricket::CaptureState state) {
  // Sent on with the wrapper as sender, so listeners need not know the real capturer.
  if (running_)
    SignalStateChange(this, state);
}

// Counts raw and encoded frames alike and yields a rate about every ten seconds: 300 frames give
// 30. False leaves the output untouched.
bool ScaleVideoCapturer::CountFrame(uint32_t* per_second) {
  const uint32_t count = ++frame_count_;
  const uint32_t now = rtc::Time();
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
  // 0x2800 is 0x2900, or 10496 ms.
  if (static_cast<uint32_t>(now - last_rate_time_.load()) <= kRateLogIntervalMs)
    return false;
  *per_second = count / 10;
  frame_count_ = 0;
  last_rate_time_ = now;
  return true;
}

// Depending on the mode, a frame leaves unchanged, scaled or cropped. The optional render output
// gets the captured frame before any scaling.
void ScaleVideoCapturer::OnVideoCaptured(cricket::VideoCapturer*,
                                         const cricket::VideoFrame* frame) {
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  uint32_t rate = 0;
  if (CountFrame(&rate)) {
    RTLOG_THIS(LS_INFO) << "curr framerate=" << rate << ",w=" << width
                       << ",h=" << height;
  }
  if (!scale_use_) {
    // Runs before the frame is sent on, so that receivers asking for the desired format already
    // find the new size.
    UpdateFormat(width, height);
    if (second_output_)
      SignalRenderFrame(this, frame);
    SignalVideoFrame(this, frame);
    return;
  }

  cricket::VideoFormat target;
  {
    rtc::CritScope cs(&format_lock_);
    // Swaps when source and target differ in orientation: a 720x1280 frame turns a 1280x720 target
    // into 720x1280. The swap stays in scale_format_, and a later landscape frame turns it back.
    // Square sources or targets swap nothing.
    if (swapwh_by_rotation &&
        ((width > height && scale_format_.width < scale_format_.height) ||
         (width < height && scale_format_.width > scale_format_.height))) {
      std::swap(scale_format_.width, scale_format_.height);
      RTLOG_THIS(LS_INFO) << "swap wh by rotaion. video src w=" << width
                         << ",h=" << height
                         << ", video dst w=" << scale_format_.width
                         << ",h=" << scale_format_.height;
    }
    // Copied so that the lock is not held during scaling and the receivers' handlers, and so that
    // one frame uses one size throughout.
    target = scale_format_;
  }
  if (second_output_)
    SignalRenderFrame(this, frame);
  const bool crop = CropUsable();
  // A frame that already has the right size goes out without a copy, unless a crop is wanted.
  if (!crop && width == target.width && height == target.height) {
    SignalVideoFrame(this, frame);
    return;
  }
  // The output frame is reused while nobody else shares its pixels.
  if (!scaled_frame_ ||
      static_cast<int>(scaled_frame_->GetWidth()) != target.width ||
      static_cast<int>(scaled_frame_->GetHeight()) != target.height ||
      !scaled_frame_->IsExclusive()) {
    // Also replaced when a receiver still shares the pixels, because writing the next picture into
    // them would change the frame it holds.
    scaled_frame_.reset(frame->CreateEmptyFrame(
        target.width, target.height, frame->GetPixelWidth(),
        frame->GetPixelHeight(), frame->GetElapsedTime(),
        frame->GetTimeStamp()));
  }
  // If no output frame could be made, the picture goes out at its captured size instead of being
  // lost.
  if (!scaled_frame_) {
    SignalVideoFrame(this, frame);
    return;
  }
  if (crop) {
    frame->StretchRectToFrame(catX, catY, catW, catH, scaled_frame_.get(),
                              true, true);
    // A reused output frame still carries the times and rotation of the picture before it, so they
    // are copied from the source.
    scaled_frame_->SetElapsedTime(frame->GetElapsedTime());
    scaled_frame_->SetTimeStamp(frame->GetTimeStamp());
    scaled_frame_->SetRotation(frame->GetVideoRotation());
  } else {
    frame->StretchToFrame(scaled_frame_.get(), true, true);
  }
  SignalVideoFrame(this, scaled_frame_.get());
}

void ScaleVideoCapturer::OnRealEncoded(
    cricket::VideoCapturer*,
    uint8_t payload_type,
    const webrtc::EncodedImage* image,
    const webrtc::RTPFragmentationHeader* fragmentation,
    const webrtc::RtpVideoHeader* header) {
  // Encoded frames cannot be scaled or cropped here, so they pass through whatever the mode.
  SignalEncodedFrame(this, payload_type, image, fragmentation, header);
  uint32_t rate = 0;
  if (CountFrame(&rate)) {
    RTLOG_THIS(LS_VERBOSE) << "curr framerate=" << rate
                          << ",w=" << image->_encodedWidth
                          << ",h=" << image->_encodedHeight;
  }
}

// Makes the formats follow a source whose size changes. The lock is released before the real
// capturer is called, and an unchanged size returns at once, so the call for every frame stays
// cheap.
void ScaleVideoCapturer::UpdateFormat(int32_t width, int32_t height) {
  {
    rtc::CritScope cs(&format_lock_);
    if (scale_format_.width == width && scale_format_.height == height)
      return;
    scale_format_.width = width;
    scale_format_.height = height;
  }
  if (!real_capturer_)
    return;
  const cricket::VideoFormat* encode = real_capturer_->GetDesiredFormat();
  // Without an encode format there is nothing to resize.
  if (!encode || (encode->width == width && encode->height == height))
    return;
  // Copied because the pointer leads into the real capturer's own format, which the calls below
  // replace. FourCC and interval are kept.
  cricket::VideoFormat copy = *encode;
  copy.width = width;
  copy.height = height;
  SetDesiredFormat(copy);
  {
    rtc::CritScope cs(&format_lock_);
    SetCaptureFormat(&copy);
  }
  // Set directly, because the wrapper's SetDesiredFormat ignores a format that orders below the
  // current one: a change from 1280x720 to 640x360 gets through here.
  real_capturer_->SetDesiredFormat(copy);
}

}  // namespace rtcimp
