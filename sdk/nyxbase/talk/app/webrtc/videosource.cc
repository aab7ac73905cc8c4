/*
 * A source ties one capturer to the shared capture controller. Create builds it and runs
 * Initialize, which picks a format through ChooseFormat and starts the capture; ApplyConstraints
 * picks again and restarts. The chosen format_ is kept because the controller needs it again to
 * stop or restart, and capture_starts_ counts starts still to be matched by a stop. Capture states
 * come back by signal through OnStateChange to SetState, which tells observers only of real
 * changes.
 */
#include "talk/app/webrtc/videosource.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "talk/app/webrtc/videosource_formats.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

const char kNoiseReduction[] = "googNoiseReduction";

MediaSourceInterface::SourceState ToSourceState(cricket::CaptureState state) {
  switch (state) {
    case cricket::CS_STARTING:
      return MediaSourceInterface::kInitializing;
    case cricket::CS_RUNNING:
      return MediaSourceInterface::kLive;
    case cricket::CS_PAUSED:
      return MediaSourceInterface::kMuted;
    // Stopped, failed and other capture states all end the source.
    default:
      return MediaSourceInterface::kEnded;
  }
}

// The smallest mandatory value of |key|, replacing |*dimension|.
void LimitByMandatory(const MediaConstraintsInterface::Constraints& mandatory,
                      const std::string& key,
                      int* dimension) {
  bool found = false;
  int smallest = 0;
  for (const MediaConstraintsInterface::Constraint& c : mandatory) {
    if (c.key != key)
      continue;
    char* end = nullptr;
    long value = strtol(c.value.c_str(), &end, 10);
    // Skips text that is not wholly a number or does not fit an int. With the values "1280", "640"
    // and "12px" the result is 640.
    if (end == c.value.c_str() || *end != '\0' || value < 0 ||
        value > INT32_MAX)
      continue;
    if (!found || value < smallest)
      smallest = static_cast<int>(value);
    found = true;
  }
  // With no usable value the dimension stays as it was. Otherwise it is overwritten, even by a
  // larger number.
  if (found)
    *dimension = smallest;
}

}  // namespace

// Lets the application push frames into the capturer through the renderer
// interface.
class VideoSource::FrameInput : public cricket::VideoRenderer {
 public:
  // The pointer is borrowed from the source that owns this object.
  explicit FrameInput(cricket::VideoCapturer* capturer) : capturer_(capturer) {}

  bool SetSize(int /*width*/, int /*height*/, int /*reserved*/) override {
    return true;
  }

  bool RenderFrame(const cricket::VideoFrame* frame) override {
    // Frames that arrive while the capturer is not running are dropped, and the caller still gets
    // true.
    if (!capturer_->IsRunning())
      return true;
    // Just one of the two signals is fired, so a frame does not reach the capturer's listeners by
    // both ways.
    if (capturer_->UsesRenderSignal())
      capturer_->SignalRenderFrame(capturer_, frame);
    else
      capturer_->SignalVideoFrame(capturer_, frame);
    return true;
  }

 private:
  cricket::VideoCapturer* const capturer_;
};

rtc::scoped_refptr<VideoSource> VideoSource::Create(
    CaptureControllerInterface* capture_controller,
    cricket::VideoCapturer* capturer,
    const MediaConstraintsInterface* constraints) {
  if (!capture_controller || !capturer)
    return nullptr;
  rtc::scoped_refptr<VideoSource> source(
      new rtc::RefCountedObject<VideoSource>(capture_controller, capturer));
  // On failure the only reference goes out of scope here and the source is destroyed; no start was
  // counted, so its destructor stops nothing.
  if (!source->Initialize(constraints))
    return nullptr;
  return source;
}

VideoSource::VideoSource(CaptureControllerInterface* capture_controller,
                         cricket::VideoCapturer* capturer)
    : capture_controller_(capture_controller), video_capturer_(capturer) {
  // Connected before Initialize starts the capture, so state changes raised during the start are
  // not missed.
  capture_controller_->SignalVideoCaptureStateChange.connect(
      this, &VideoSource::OnStateChange);
}

VideoSource::~VideoSource() {
  // Comes before the stops below, so that the state changes they cause do not call into an object
  // being destroyed.
  capture_controller_->SignalVideoCaptureStateChange.disconnect(this);
  // The capture manager keeps the capturer by a plain pointer while it
  // runs; a source that goes with its capture running would leave it
  // pointing at a capturer that may be freed with this source.
  for (; capture_starts_ > 0; --capture_starts_)
    capture_controller_->StopVideoCapture(video_capturer_.get(), format_);
}

// Starts no capture. Every failure sets the state to kEnded and leaves |*format| unwritten, so
// callers can just return.
bool VideoSource::ChooseFormat(const MediaConstraintsInterface* constraints,
                               cricket::VideoFormat* format) {
  std::vector<cricket::VideoFormat> formats;
  capture_controller_->GetSupportedFormats(video_capturer_.get(), &formats);
  // Remembered now, because the list is filled in below and would no longer show that the capturer
  // reported nothing.
  const bool no_formats = formats.empty();
  if (no_formats) {
    if (video_capturer_->IsScreencast())
      formats.push_back(videosource::ScreenCandidate());
    else
      formats = videosource::DefaultCandidates();
  }

  if (constraints) {
    const MediaConstraintsInterface::Constraints& mandatory =
        constraints->GetMandatory();
    // Only the stand-alone screen candidate is resized, and formats[0] is that single entry. It
    // must happen before FilterFormats, which then judges the limited size.
    if (no_formats && video_capturer_->IsScreencast()) {
      LimitByMandatory(mandatory, "maxWidth", &formats[0].width);
      LimitByMandatory(mandatory, "maxHeight", &formats[0].height);
    }
    formats = videosource::FilterFormats(mandatory, constraints->GetOptional(),
                                         formats);
  }

  if (formats.empty()) {
    LOG(LS_WARNING) << "Failed to find a suitable video format.";
    SetState(kEnded);
    return false;
  }

  cricket::VideoOptions options;
  bool noise_reduction = false;
  std::string unused;
  if (FindConstraint(constraints, kNoiseReduction, &noise_reduction,
                     nullptr)) {
    options.noise_reduction.Set(noise_reduction);
  } else if (constraints &&
             constraints->GetMandatory().FindFirst(kNoiseReduction, &unused)) {
    LOG(LS_WARNING) << "Could not satisfy mandatory options.";
    SetState(kEnded);
    return false;
  }
  // Both failure checks are behind us, so refused constraints leave options_ as it was.
  options_.SetAll(options);

  *format = videosource::GetBestFormat(formats);
  LOG(LS_INFO) << this << ": webrtc::VideoSource::Initialize: format:"
               << format->width << "," << format->height << ","
               << videosource::FrameRate(*format);
  return true;
}

bool VideoSource::Initialize(const MediaConstraintsInterface* constraints) {
  cricket::VideoFormat format;
  if (!ChooseFormat(constraints, &format))
    return false;
  // Stored before the start because Stop and the destructor pass the same format back to the
  // controller.
  format_ = format;
  if (!capture_controller_->StartVideoCapture(video_capturer_.get(), format_)) {
    SetState(kEnded);
    return false;
  }
  ++capture_starts_;
  return true;
}

bool VideoSource::Stop() {
  // The check keeps the count from going below zero on an extra Stop; the controller is still
  // asked, and its answer returned. The sinks stay listed for a later Restart.
  if (capture_starts_ > 0)
    --capture_starts_;
  return capture_controller_->StopVideoCapture(video_capturer_.get(), format_);
}

void VideoSource::ApplyConstraints(
    const MediaConstraintsInterface* constraints) {
  cricket::VideoFormat format;
  if (!ChooseFormat(constraints, &format))
    return;
  // The controller gets the old format and the new one, so format_ may change only after success.
  // The start count stays the same, since one running capture replaces another.
  if (capture_controller_->RestartVideoCapture(
          video_capturer_.get(), format_, format,
          CaptureControllerInterface::kForceRestart)) {
    format_ = format;
  }
}

// Starts again with the last format_ and then attaches each remembered sink anew.
void VideoSource::Restart() {
  if (!capture_controller_->StartVideoCapture(video_capturer_.get(), format_)) {
    SetState(kEnded);
    return;
  }
  ++capture_starts_;
  for (cricket::VideoRenderer* sink : sinks_)
    capture_controller_->AddVideoRenderer(video_capturer_.get(), sink);
}

bool VideoSource::AddSink(cricket::VideoRenderer* output) {
  // Listed whatever the controller answers, so Restart will try this sink again. The pointer is
  // not owned: the sink must be removed before it is freed.
  sinks_.push_back(output);
  return capture_controller_->AddVideoRenderer(video_capturer_.get(), output);
}

bool VideoSource::RemoveSink(cricket::VideoRenderer* output) {
  // Erases each entry for this sink, even if it was added more than once.
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), output),
               sinks_.end());
  return capture_controller_->RemoveVideoRenderer(video_capturer_.get(),
                                                  output);
}

// Created on first use and then reused, so repeated calls return the same pointer. The source
// keeps ownership.
cricket::VideoRenderer* VideoSource::GetFrameInput() {
  if (!frame_input_)
    frame_input_.reset(new FrameInput(video_capturer_.get()));
  return frame_input_.get();
}

void VideoSource::OnStateChange(cricket::VideoCapturer* capturer,
                                cricket::CaptureState capture_state) {
  // The controller's signal also reports on capturers of other sources.
  if (capturer != video_capturer_.get())
    return;
  SetState(ToSourceState(capture_state));
}

void VideoSource::SetState(SourceState state) {
  // The exchange stores the new state and returns the old one in a single step, so setting kLive
  // twice notifies observers once, even from two threads.
  if (state_.exchange(state) != state)
    FireOnChanged();
}

}  // namespace webrtc
