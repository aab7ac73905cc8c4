/*
 * Takes each frame raised on SignalFrameCaptured through one synchronous chain in OnFrameCaptured:
 * optional scaling, crop, adapter, conversion to I420, processors, then the outgoing signals. A
 * frame can end early at several points, and UpdateStats runs only for delivered ones. Around that
 * chain the code starts, pauses and mutes the capturer and ranks supported formats by their
 * distance from a wanted one. State changes take effect at once but are announced by messages on
 * thread_, where the pause that follows muting also runs. crit_ guards the processor list,
 * frame_stats_crit_ the counters.
 */
#include "talk/media/base/videocapturer.h"

#include <stdlib.h>

#include <algorithm>
#include <limits>

#include "libyuv/scale_argb.h"
#include "talk/media/base/videoprocessor.h"
#include "talk/media/webrtc/webrtcvideoframefactory.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// Marks a format that cannot be used. GetBestCaptureFormat looks for something strictly smaller,
// so such a format is never chosen.
const int64_t kMaxDistance = std::numeric_limits<int64_t>::max();
// Statistics cover this many frames.
const size_t kStatsWindow = 600;
// A screencast without a capture format is taken to run this fast.
const int kDefaultScreencastFps = 5;

}  // namespace

// Binds the capturer to the constructing thread: state signals and the pause after muting are
// posted there, so that thread has to process messages.
VideoCapturer::VideoCapturer()
    : thread_(rtc::Thread::Current()),
      adapt_frame_drops_data_(kStatsWindow),
      effect_frame_drops_data_(kStatsWindow),
      frame_time_data_(kStatsWindow) {
  Construct();
}

VideoCapturer::VideoCapturer(rtc::Thread* thread)
    : thread_(thread),
      adapt_frame_drops_data_(kStatsWindow),
      effect_frame_drops_data_(kStatsWindow),
      frame_time_data_(kStatsWindow) {
  Construct();
}

void VideoCapturer::Construct() {
  LOG(LS_INFO) << this << ": cricket::VideoCapturer::VideoCapturer: ";
  capture_state_ = CS_STOPPED;
  ratio_w_ = 0;
  ratio_h_ = 0;
  enable_camera_list_ = false;
  square_pixel_aspect_ratio_ = false;
  scaled_width_ = 0;
  scaled_height_ = 0;
  screencast_max_pixels_ = 0;
  muted_ = false;
  application_fed_ = false;
  black_frame_count_down_ = kNumBlackFramesOnMute;
  enable_video_adapter_ = false;
  frame_timer_.reset(new rtc::Timing());
  adapt_frame_drops_ = 0;
  effect_frame_drops_ = 0;
  previous_frame_time_ = 0.0;
  apply_rotation_ = true;
  last_frame_status_ = 0;
  // The capturer listens to its own signal, so raising SignalFrameCaptured is what sends a frame
  // through the chain.
  SignalFrameCaptured.connect(this, &VideoCapturer::OnFrameCaptured);
  frame_factory_.reset(new WebRtcVideoFrameFactory());
  frame_factory_->SetApplyRotation(apply_rotation_);
}

// Messages still queued for this object are removed first; otherwise the thread would later
// deliver them to a destroyed capturer.
VideoCapturer::~VideoCapturer() {
  LOG(LS_INFO) << this << ": cricket::VideoCapturer::~VideoCapturer: ";
  if (thread_)
    thread_->Clear(this);
  SignalFrameCaptured.disconnect_all();
  SignalRenderFrame.disconnect_all();
  SignalVideoFrame.disconnect_all();
  SignalStateChange.disconnect_all();
}

bool VideoCapturer::StartCapturing(const VideoFormat& capture_format) {
  {
    // Makes the first frame time sample run from the start of capturing. UpdateStats takes no
    // samples while this value is 0.
    rtc::CritScope cs(&frame_stats_crit_);
    previous_frame_time_ = frame_timer_->TimerNow();
  }
  CaptureState result = Start(capture_format);
  const bool success = (result == CS_RUNNING) || (result == CS_STARTING);
  if (!success)
    return false;
  // A start that is still in progress also counts as success, but the state is set here only once
  // the capturer runs.
  if (result == CS_RUNNING)
    SetCaptureState(result);
  return true;
}

void VideoCapturer::SetDesiredFormat(const VideoFormat& format) {
  desired_format_.reset(new VideoFormat(format));
}

const VideoFormat* VideoCapturer::GetDesiredFormat() const {
  return desired_format_.get();
}

// Pausing stops the capturer but keeps its format, and unpausing starts it again in that format.
// Pausing twice is fine and returns true; unpausing needs a paused capturer, a kept format and no
// mute.
bool VideoCapturer::Pause(bool pause) {
  if (pause) {
    if (capture_state() == CS_PAUSED)
      return true;
    const bool is_running =
        capture_state() == CS_STARTING || capture_state() == CS_RUNNING;
    if (!is_running) {
      LOG(LS_ERROR) << "Cannot pause a stopped camera.";
      return false;
    }
    LOG(LS_INFO) << "Pausing a camera.";
    // Copied before Stop, so that the format put back is the one in use before the pause, whatever
    // Stop does to capture_format_.
    std::unique_ptr<VideoFormat> capture_format_when_paused(
        capture_format_ ? new VideoFormat(*capture_format_) : nullptr);
    Stop();
    // Set after Stop, so that paused is the state that remains.
    SetCaptureState(CS_PAUSED);
    // Kept so that the capturer resumes in it.
    SetCaptureFormat(capture_format_when_paused.get());
  } else {
    if (capture_state() != CS_PAUSED) {
      LOG(LS_WARNING) << "Cannot unpause a camera that hasn't been paused.";
      return false;
    }
    if (!capture_format_) {
      LOG(LS_ERROR) << "Missing capture_format_, cannot unpause a camera.";
      return false;
    }
    if (muted_) {
      LOG(LS_WARNING) << "Camera cannot be unpaused while muted.";
      return false;
    }
    LOG(LS_INFO) << "Unpausing a camera.";
    // A copy, because SetCaptureFormat replaces the object behind capture_format_ and a reference
    // into it would then dangle during Start.
    const VideoFormat capture_format = *capture_format_;
    if (Start(capture_format) == CS_STOPPED) {
      LOG(LS_ERROR) << "Camera failed to start when unpausing.";
      return false;
    }
  }
  return true;
}

// A running capturer already in this format is left alone, without a gap in the frames; otherwise
// it is stopped before the new start.
bool VideoCapturer::Restart(const VideoFormat& capture_format) {
  if (IsRunning()) {
    if (GetCaptureFormat() && *GetCaptureFormat() == capture_format)
      return true;
    Stop();
  }
  return StartCapturing(capture_format);
}

bool VideoCapturer::Mute(bool muted) {
  if (muted == IsMuted())
    return true;
  LOG(LS_INFO) << (muted ? "Muting" : "Unmuting") << " this video capturer.";
  // Has to be set before Pause(false) below, which refuses to unpause while muted_ is true.
  muted_ = muted;
  if (muted) {
    // The next frames go out black, then the capturer pauses itself.
    black_frame_count_down_ = kNumBlackFramesOnMute;
    return true;
  }
  // A pause still queued from the muted time would otherwise run after the unmute and stop the
  // camera again.
  if (thread_)
    thread_->Clear(this, MSG_DO_PAUSE);
  return Pause(false);
}

// The value is kept here as well as in the factory, so that SetFrameFactory can hand it to a later
// one.
bool VideoCapturer::SetApplyRotation(bool enable) {
  apply_rotation_ = enable;
  if (frame_factory_)
    frame_factory_->SetApplyRotation(apply_rotation_);
  return true;
}

void VideoCapturer::SetSupportedFormats(
    const std::vector<VideoFormat>& formats) {
  supported_formats_ = formats;
  UpdateFilteredSupportedFormats();
}

bool VideoCapturer::GetBestCaptureFormat(const VideoFormat& format,
                                         VideoFormat* best_format) {
  // The filtered list depends on enable_camera_list_ and max_format_ as well as on the supported
  // formats, so it is rebuilt before use.
  UpdateFilteredSupportedFormats();
  const std::vector<VideoFormat>& supported_formats =
      GetFilteredSupportedFormats();
  if (supported_formats.empty())
    return false;
  LOG(LS_INFO) << " Capture Requested " << format.ToString();
  int64_t best_distance = kMaxDistance;
  std::vector<VideoFormat>::const_iterator best = supported_formats.end();
  for (auto i = supported_formats.begin(); i != supported_formats.end(); ++i) {
    int64_t distance = GetFormatDistance(format, *i);
    LOG(LS_INFO) << " Supported " << i->ToString() << " distance "
                 << distance;
    // Strictly less, so among equal distances the format listed first wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  if (best == supported_formats.end()) {
    LOG(LS_ERROR) << " No acceptable camera format found";
    return false;
  }
  if (best_format) {
    *best_format = *best;
    LOG(LS_INFO) << this << ": cricket::VideoCapturer::GetBestCaptureFormat: "
                 << " Best " << best_format->ToString() << " Interval "
                 << best_format->interval << " distance " << best_distance;
  }
  return true;
}

// The maximum is only stored here; ShouldFilterFormat applies it while enable_camera_list_ is set.
void VideoCapturer::ConstrainSupportedFormats(const VideoFormat& max_format) {
  max_format_.reset(new VideoFormat(max_format));
  LOG(LS_VERBOSE) << this
                  << ": cricket::VideoCapturer::ConstrainSupportedFormats: "
                  << max_format.ToString();
  UpdateFilteredSupportedFormats();
}

void VideoCapturer::SetCaptureFormat(const VideoFormat* format) {
  // |format| may be our own capture format (a capturer restarting in it):
  // copy it before the old one goes.
  std::unique_ptr<VideoFormat> copy(format ? new VideoFormat(*format)
                                           : nullptr);
  capture_format_ = std::move(copy);
  // Tells the adapter the new size and interval. A null format clears ours but leaves the adapter
  // with its last one.
  if (capture_format_)
    video_adapter_.SetInputFormat(*capture_format_);
}

// Takes ownership and destroys the previous factory. Null is accepted, but frames that reach the
// conversion then end with status -1.
void VideoCapturer::SetFrameFactory(VideoFrameFactory* frame_factory) {
  frame_factory_.reset(frame_factory);
  if (frame_factory)
    frame_factory->SetApplyRotation(apply_rotation_);
}

// The list holds plain pointers and deletes none of them, so a processor has to be removed before
// it is destroyed.
void VideoCapturer::AddVideoProcessor(VideoProcessor* video_processor) {
  rtc::CritScope cs(&crit_);
  video_processors_.push_back(video_processor);
}

// Removes one entry per call, so a processor added twice stays in once. ApplyProcessors holds
// crit_ for its whole loop, so a call from another thread waits until the current frame has passed
// the list.
bool VideoCapturer::RemoveVideoProcessor(VideoProcessor* video_processor) {
  rtc::CritScope cs(&crit_);
  auto found = std::find(video_processors_.begin(), video_processors_.end(),
                         video_processor);
  if (found == video_processors_.end())
    return false;
  video_processors_.erase(found);
  return true;
}

template <class T>
void VideoCapturer::GetVariableSnapshot(
    const rtc::RollingAccumulator<T>& data,
    VariableInfo* stats) {
  stats->max_val = data.ComputeMax();
  stats->mean = data.ComputeMean();
  stats->min_val = data.ComputeMin();
  stats->variance = data.ComputeVariance();
}

// Reading also resets the three accumulators, so each call covers the samples since the one
// before, at most the last 600. The last frame format is not reset. All four pointers must be
// valid.
void VideoCapturer::GetStats(VariableInfo* adapt_drops_stats,
                             VariableInfo* effect_drops_stats,
                             VariableInfo* frame_time_stats,
                             VideoFormat* last_captured_frame_format) {
  rtc::CritScope cs(&frame_stats_crit_);
  GetVariableSnapshot(adapt_frame_drops_data_, adapt_drops_stats);
  GetVariableSnapshot(effect_frame_drops_data_, effect_drops_stats);
  GetVariableSnapshot(frame_time_data_, frame_time_stats);
  *last_captured_frame_format = last_captured_frame_format_;
  adapt_frame_drops_data_.Reset();
  effect_frame_drops_data_.Reset();
  frame_time_data_.Reset();
}

void VideoCapturer::OnFrameCaptured(VideoCapturer*,
                                    const CapturedFrame* captured_frame) {
  // 0 also stands for frames that nobody listens to or that are dropped on purpose; -1 means there
  // is no factory, -2 that the conversion failed.
  last_frame_status_ = 0;
  // Counted before the check for listeners, so a muted capturer pauses itself even when nobody
  // receives its frames. The pause is posted, which keeps Stop from being called inside the frame
  // callback. Frames that arrive before it runs still go out black.
  if (muted_) {
    if (black_frame_count_down_ == 0) {
      thread_->Post(this, MSG_DO_PAUSE, nullptr);
    } else {
      --black_frame_count_down_;
    }
  }

  // Without a listener the scaling and conversion are skipped, and the frame does not enter the
  // statistics either.
  if (SignalVideoFrame.is_empty() &&
      (!UsesRenderSignal() || SignalRenderFrame.is_empty())) {
    return;
  }

  // The height can be negative, so sizes are computed from its absolute value while the sign stays
  // in the frame.
  const int abs_height = std::abs(captured_frame->height);
  // Turns a wanted landscape format to portrait when the capture is portrait: a 480x640 frame
  // changes 640x480 to 480x640. Nothing here turns it back.
  if (desired_format_ && captured_frame->width < abs_height &&
      desired_format_->width > desired_format_->height) {
    std::swap(desired_format_->width, desired_format_->height);
    LOG(LS_INFO) << this << ": cricket::VideoCapturer::OnFrameCaptured: "
                 << "exchange encode width and height. capture image: "
                 << captured_frame->width << "x" << captured_frame->height
                 << ",desired:" << desired_format_->width << "x"
                 << desired_format_->height;
  }

  // The frame as the steps below leave it; its pixels may move into our
  // own buffer, never into the capturer's.
  CapturedFrame frame = *captured_frame;

  if (IsScreencast()) {
    int scaled_width, scaled_height;
    // Without a pixel maximum the scale is chosen from the frame rate. An interval of 200000000
    // gives 5 frames a second, and an interval of 0 gives 0 instead of a division by zero.
    if (screencast_max_pixels_ < 1) {
      int fps = kDefaultScreencastFps;
      if (capture_format_) {
        fps = capture_format_->interval
                  ? static_cast<int>(1000000000LL / capture_format_->interval)
                  : 0;
      }
      ComputeScale(frame.width, abs_height, fps, &scaled_width,
                   &scaled_height);
    } else {
      ComputeScaleMaxPixels(frame.width, abs_height, screencast_max_pixels_,
                            &scaled_width, &scaled_height);
    }
    // Widened to 64 bits before multiplying, so that a large frame cannot wrap around and pass the
    // size check below.
    const uint64_t needed =
        static_cast<uint64_t>(frame.width) * abs_height * 4;
    // The scaler reads four bytes for each pixel of the stated size, so a shorter buffer is not
    // scaled. Such a frame goes on at its own size.
    if (frame.fourcc == FOURCC_ARGB && frame.data && frame.width > 0 &&
        frame.data_size >= needed && scaled_width > 0 && scaled_height > 0 &&
        (scaled_width != frame.width || scaled_height != abs_height)) {
      // The last size is remembered only so that the log gets one line per change and not one per
      // frame.
      if (scaled_width != scaled_width_ || scaled_height != scaled_height_) {
        LOG(LS_INFO) << "Scaling Screencast from " << frame.width << "x"
                     << frame.height << " to " << scaled_width << "x"
                     << scaled_height;
        scaled_width_ = scaled_width;
        scaled_height_ = scaled_height;
      }
      scale_buffer_.resize(static_cast<size_t>(scaled_width) * scaled_height *
                           4);
      libyuv::ARGBScale(static_cast<const uint8_t*>(frame.data),
                        frame.width * 4, frame.width, abs_height,
                        scale_buffer_.data(), scaled_width * 4, scaled_width,
                        scaled_height, libyuv::kFilterBilinear);
      frame.width = scaled_width;
      // The scaler was given a positive height and kept the row order, so the sign has to be
      // restored for the later steps.
      frame.height = frame.height < 0 ? -scaled_height : scaled_height;
      frame.data_size = static_cast<uint32_t>(scale_buffer_.size());
      frame.data = scale_buffer_.data();
    }
  }

  const uint32_t canonical = CanonicalFourCC(frame.fourcc);
  // Only packed 4:2:2 frames are stretched to square pixels, and only when that was asked for.
  if ((canonical == FOURCC_YUY2 || canonical == FOURCC_UYVY) &&
      square_pixel_aspect_ratio_ && frame.pixel_width != frame.pixel_height) {
    const int frame_abs_height = std::abs(frame.height);
    int scaled_width, scaled_height;
    ComputeScaleToSquarePixels(frame.width, frame_abs_height,
                               static_cast<int>(frame.pixel_width),
                               static_cast<int>(frame.pixel_height),
                               &scaled_width, &scaled_height);
    if (scaled_width != scaled_width_ || scaled_height != scaled_height_) {
      LOG(LS_INFO) << "Scaling WebCam from " << frame.width << "x"
                   << frame.height << " to " << scaled_width << "x"
                   << scaled_height << " for PAR " << frame.pixel_width << "x"
                   << frame.pixel_height;
      scaled_width_ = scaled_width;
      scaled_height_ = scaled_height;
    }
    // Two bytes per pixel in these formats; as above, the check keeps the scaler from reading past
    // the data.
    const uint64_t needed =
        static_cast<uint64_t>(frame.width) * frame_abs_height * 2;
    if (frame.data && frame.data_size >= needed && scaled_width > 0 &&
        scaled_height > 0) {
      // Packed 4:2:2 scales as ARGB of half the width.
      std::vector<uint8_t> scaled(static_cast<size_t>(scaled_width) *
                                  scaled_height * 2);
      // Four bytes hold two pixels that share their colour samples. A row 720 pixels wide is 1440
      // bytes and is scaled as 360 ARGB pixels, so each byte position is only mixed with bytes of
      // the same kind.
      libyuv::ARGBScale(static_cast<const uint8_t*>(frame.data),
                        frame.width * 2, frame.width * 2 / 4,
                        frame_abs_height, scaled.data(), scaled_width * 2,
                        scaled_width * 2 / 4, scaled_height,
                        libyuv::kFilterBilinear);
      // Hands over the pixels without another copy. The frame points into scale_buffer_ from here
      // on, so the buffer must stay as it is until the frame has been converted.
      scale_buffer_.swap(scaled);
      frame.width = scaled_width;
      frame.height = scaled_height;
      frame.data_size = static_cast<uint32_t>(scale_buffer_.size());
      frame.data = scale_buffer_.data();
      // The pixels are square now; with the old values ComputeCrop would correct the shape a
      // second time.
      frame.pixel_width = 1;
      frame.pixel_height = 1;
    }
  }

  int cropped_width = frame.width;
  int cropped_height = frame.height;
  // MJPEG wider than the wanted ratio is not cropped: with 4:3, a 1280x720 frame (1.78 against
  // 1.33) keeps its full width. With no ratio set, 0/0 is NaN and the comparison false, so the
  // frame takes the usual path.
  const bool wide_mjpeg =
      frame.fourcc == FOURCC_MJPG &&
      static_cast<float>(frame.width) / static_cast<float>(frame.height) >
          static_cast<float>(ratio_w_) / static_cast<float>(ratio_h_);
  if (!IsScreencast() && !wide_mjpeg) {
    ComputeCrop(ratio_w_, ratio_h_, frame.width, std::abs(frame.height),
                static_cast<int>(frame.pixel_width),
                static_cast<int>(frame.pixel_height), frame.rotation,
                &cropped_width, &cropped_height);
  }

  int adapted_width = cropped_width;
  int adapted_height = cropped_height;
  if (enable_video_adapter_ && !IsScreencast()) {
    // The adapter gets the cropped size, so its pixel budget counts only what is sent on. The
    // result is copied, as AdaptFrame returns a reference that its next call overwrites.
    const VideoFormat adapted =
        video_adapter_.AdaptFrame(cropped_width, std::abs(cropped_height));
    if (adapted.IsSize0x0()) {
      rtc::CritScope cs(&frame_stats_crit_);
      // Gathered until the next delivered frame, where UpdateStats turns the count into one
      // sample.
      ++adapt_frame_drops_;
      return;
    }
    adapted_width = adapted.width;
    adapted_height = adapted.height;
  }

  if (!frame_factory_) {
    LOG(LS_ERROR) << "No video frame factory.";
    last_frame_status_ = -1;
    return;
  }
  // Receives both the cropped and the adapted size, so cutting and scaling happen in this one
  // step.
  std::unique_ptr<VideoFrame> adapted_frame(frame_factory_->CreateAliasedFrame(
      &frame, cropped_width, std::abs(cropped_height), adapted_width,
      std::abs(adapted_height)));
  if (!adapted_frame) {
    LOG(LS_ERROR) << "Couldn't convert to I420! "
                  << "From " << ToString(&frame) << " To " << cropped_width
                  << " x " << cropped_height;
    last_frame_status_ = -2;
    return;
  }

  // Muted frames bypass the processors, so none of them sees the picture or can drop the frame,
  // and the black frames always go on.
  if (!muted_ && !ApplyProcessors(adapted_frame.get())) {
    rtc::CritScope cs(&frame_stats_crit_);
    ++effect_frame_drops_;
    return;
  }
  if (muted_)
    adapted_frame->SetToBlack();

  if (!frame.copy_out) {
    if (UsesRenderSignal())
      SignalRenderFrame(this, adapted_frame.get());
    SignalVideoFrame(this, adapted_frame.get());
  } else {
    // The copy is kept between frames and replaced only when the size changes. Its planes are
    // overwritten by the next frame of this kind.
    if (!copy_frame_ ||
        copy_frame_->GetWidth() != adapted_frame->GetWidth() ||
        copy_frame_->GetHeight() != adapted_frame->GetHeight()) {
      copy_frame_.reset(adapted_frame->CreateEmptyFrame(
          static_cast<int>(adapted_frame->GetWidth()),
          static_cast<int>(adapted_frame->GetHeight()),
          adapted_frame->GetPixelWidth(), adapted_frame->GetPixelHeight(),
          adapted_frame->GetElapsedTime(), adapted_frame->GetTimeStamp()));
    }
    adapted_frame->CopyToPlanes(
        copy_frame_->GetYPlane(), copy_frame_->GetUPlane(),
        copy_frame_->GetVPlane(), copy_frame_->GetYPitch(),
        copy_frame_->GetUPitch(), copy_frame_->GetVPitch());
    // A reused copy still carries the times of an earlier frame, so both are set each time.
    copy_frame_->SetElapsedTime(adapted_frame->GetElapsedTime());
    copy_frame_->SetTimeStamp(adapted_frame->GetTimeStamp());
    if (UsesRenderSignal())
      SignalRenderFrame(this, copy_frame_.get());
    SignalVideoFrame(this, copy_frame_.get());
  }
  // Gets the frame after any scaling above but before crop and adaption, so the reported size is
  // neither the raw nor the delivered one in every case.
  UpdateStats(&frame);
}

// The message carries its own copy of the state, so listeners hear of each change in turn even if
// capture_state_ has moved on by then. Setting the present state again sends nothing.
void VideoCapturer::SetCaptureState(CaptureState state) {
  if (state == capture_state_)
    return;
  capture_state_ = state;
  thread_->Post(this, MSG_STATE_CHANGE,
                new rtc::TypedMessageData<CaptureState>(state));
}

void VideoCapturer::OnMessage(rtc::Message* message) {
  switch (message->message_id) {
    case MSG_STATE_CHANGE: {
      // Takes ownership of the posted data and frees it when the case ends; the message's pointer
      // is cleared so that nothing uses it afterwards.
      std::unique_ptr<rtc::TypedMessageData<CaptureState>> data(
          static_cast<rtc::TypedMessageData<CaptureState>*>(message->pdata));
      message->pdata = nullptr;
      SignalStateChange(this, data->data());
      break;
    }
    case MSG_DO_PAUSE:
      Pause(true);
      break;
    case MSG_DO_UNPAUSE:
      Pause(false);
      break;
    default:
      break;
  }
}

// Packs the differences into one number, the most important highest: width from bit 28, height
// from bit 16, frame rate from bit 8, fourcc lowest. For a wanted 1280x720, 1920x1080 costs 640 in
// width and 0 in height, while 640x480 costs 3 * 640 = 1920 in width and 120 in height, as 640
// wide would want 360. The larger format wins.
int64_t VideoCapturer::GetFormatDistance(const VideoFormat& desired,
                                         const VideoFormat& supported) {
  const uint32_t supported_fourcc = CanonicalFourCC(supported.fourcc);
  int64_t delta_fourcc = kMaxDistance;
  // Any fourcc will do, so the place in the preferred list becomes the cost: the first costs 0,
  // the next 1. A format outside the list, or a missing list, makes it unusable.
  if (desired.fourcc == FOURCC_ANY) {
    std::vector<uint32_t> preferred_fourccs;
    if (!GetPreferredFourccs(&preferred_fourccs))
      return kMaxDistance;
    for (size_t i = 0; i < preferred_fourccs.size(); ++i) {
      if (supported_fourcc == CanonicalFourCC(preferred_fourccs[i])) {
        delta_fourcc = static_cast<int64_t>(i);
        break;
      }
    }
  } else if (supported_fourcc == CanonicalFourCC(desired.fourcc)) {
    delta_fourcc = 0;
  }
  if (delta_fourcc == kMaxDistance)
    return kMaxDistance;

  const int desired_width = desired.width;
  const int desired_height = desired.height;
  int64_t delta_w = static_cast<int64_t>(supported.width) - desired_width;
  const float supported_fps = VideoFormat::IntervalToFpsFloat(supported.interval);
  const float desired_fps = VideoFormat::IntervalToFpsFloat(desired.interval);
  float delta_fps = supported_fps - desired_fps;
  // The height the supported format would have at the desired aspect.
  const int aspect_height =
      desired_width ? supported.width * desired_height / desired_width
                    : desired_height;
  int64_t delta_h = static_cast<int64_t>(supported.height) - aspect_height;

  int64_t distance = 0;
  // Smaller sizes cost three times as much as larger ones.
  if (delta_w < 0)
    delta_w = delta_w * -3;
  if (delta_h < 0)
    delta_h = delta_h * -3;
  if (delta_fps < 0.f) {
    // A slower rate is tolerated down to a threshold. For a wanted 30 that is 23 at the same width
    // and 28 at another. At equal width 24 costs only bit 15, while 20 sets bit 62, which
    // outweighs ordinary size differences but stays under kMaxDistance, so the format is still
    // taken when nothing better exists.
    const float min_desirable_fps =
        delta_w ? desired_fps * 28.f / 30.f : desired_fps * 23.f / 30.f;
    delta_fps = -delta_fps;
    if (supported_fps < min_desirable_fps)
      distance |= static_cast<int64_t>(1) << 62;
    else
      distance |= static_cast<int64_t>(1) << 15;
  }
  const int64_t idelta_fps = static_cast<int>(delta_fps);
  // Combined by OR, as the terms always were; they are not masked.
  distance |=
      (delta_w << 28) | (delta_h << 16) | (idelta_fps << 8) | delta_fourcc;
  return distance;
}

// Processors run in the order they were added, each on the result of the one before. The first to
// ask for a drop ends the loop, so later ones do not see that frame.
bool VideoCapturer::ApplyProcessors(VideoFrame* video_frame) {
  bool drop_frame = false;
  rtc::CritScope cs(&crit_);
  for (VideoProcessor* processor : video_processors_) {
    processor->OnFrame(kDummyVideoSsrc, video_frame, &drop_frame);
    if (drop_frame)
      return false;
  }
  return true;
}

void VideoCapturer::UpdateFilteredSupportedFormats() {
  filtered_supported_formats_.clear();
  for (const VideoFormat& format : supported_formats_) {
    if (!ShouldFilterFormat(format))
      filtered_supported_formats_.push_back(format);
  }
  // Capturing above the maximum beats not capturing.
  if (filtered_supported_formats_.empty())
    filtered_supported_formats_ = supported_formats_;
}

// One side over the maximum is enough: with 1280x720 as the limit, 1280x960 is filtered for its
// height.
bool VideoCapturer::ShouldFilterFormat(const VideoFormat& format) const {
  if (!enable_camera_list_ || !max_format_)
    return false;
  return format.width > max_format_->width ||
         format.height > max_format_->height;
}

std::string VideoCapturer::ToString(const CapturedFrame* captured_frame) const {
  const float fps =
      captured_frame->elapsed_time
          ? static_cast<float>(1000000000LL) /
                static_cast<float>(captured_frame->elapsed_time)
          : 0.f;
  return FormatText(captured_frame->fourcc, captured_frame->width,
                    captured_frame->height, fps);
}

void VideoCapturer::UpdateStats(const CapturedFrame* captured_frame) {
  rtc::CritScope cs(&frame_stats_crit_);
  last_captured_frame_format_.width = captured_frame->width;
  last_captured_frame_format_.height = captured_frame->height;
  last_captured_frame_format_.interval = 0;
  last_captured_frame_format_.fourcc = captured_frame->fourcc;
  const double time_now = frame_timer_->TimerNow();
  // The drops since the last delivered frame become one sample: two adapter drops followed by a
  // delivery add a 2. While the previous time is 0 there is nothing to measure from, so no sample
  // is added, yet the counters are still cleared.
  if (previous_frame_time_ != 0.0) {
    adapt_frame_drops_data_.AddSample(adapt_frame_drops_);
    effect_frame_drops_data_.AddSample(effect_frame_drops_);
    frame_time_data_.AddSample(time_now - previous_frame_time_);
  }
  previous_frame_time_ = time_now;
  effect_frame_drops_ = 0;
  adapt_frame_drops_ = 0;
}

}  // namespace cricket
