#pragma once

// A video source over one capturer: it chooses the capture format from the
// capturer's formats and the application's constraints, runs the capturer
// through the capture controller (the channel manager), follows the
// capturer's state and attaches renderers to it. Used on the signalling
// thread; capture-state changes are handled on the thread that reports
// them.

#include <atomic>
#include <memory>
#include <vector>

#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/app/webrtc/videosource_capturecontroller.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videooptions.h"
#include "talk/media/base/videorenderer.h"
#include "webrtc/base/sigslot.h"

namespace webrtc {

class VideoSource
    : public Notifier<VideoSourceInterface, UnregisterMode::kEveryEntry>,
      public sigslot::has_slots<> {
 public:
  // Null, with the source ended and released, when no format fits the
  // constraints, a mandatory option does not read, or capture cannot
  // start. |constraints| may be null.
  static rtc::scoped_refptr<VideoSource> Create(
      CaptureControllerInterface* capture_controller,
      cricket::VideoCapturer* capturer,
      const MediaConstraintsInterface* constraints);

  SourceState GetState() const override {
    return static_cast<SourceState>(state_.load());
  }
  cricket::VideoCapturer* GetVideoCapturer() override {
    return video_capturer_.get();
  }
  bool Stop() override;
  // Chooses a new format as creation does and restarts the capturer in it;
  // a refused restart keeps the running format.
  void ApplyConstraints(const MediaConstraintsInterface* constraints) override;
  void Restart() override;
  bool AddSink(cricket::VideoRenderer* output) override;
  bool RemoveSink(cricket::VideoRenderer* output) override;
  const cricket::VideoOptions* GetOptions() const override {
    return &options_;
  }
  cricket::VideoRenderer* GetFrameInput() override;

  const cricket::VideoFormat& format() const { return format_; }

 protected:
  VideoSource(CaptureControllerInterface* capture_controller,
              cricket::VideoCapturer* capturer);
  ~VideoSource() override;

 private:
  class FrameInput;

  bool Initialize(const MediaConstraintsInterface* constraints);
  // The format to capture in, or false after ending the source.
  bool ChooseFormat(const MediaConstraintsInterface* constraints,
                    cricket::VideoFormat* format);
  void OnStateChange(cricket::VideoCapturer* capturer,
                     cricket::CaptureState capture_state);
  void SetState(SourceState state);

  CaptureControllerInterface* const capture_controller_;
  rtc::scoped_refptr<cricket::VideoCapturer> video_capturer_;
  std::unique_ptr<FrameInput> frame_input_;
  std::vector<cricket::VideoRenderer*> sinks_;
  cricket::VideoFormat format_;
  cricket::VideoOptions options_;
  std::atomic<int> state_{kInitializing};
  // Starts asked here and not stopped since; the capture manager counts
  // them, so the source stops each one when it goes.
  int capture_starts_ = 0;
};

}  // namespace webrtc
