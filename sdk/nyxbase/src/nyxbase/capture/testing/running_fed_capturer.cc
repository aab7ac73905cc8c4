#include "src/nyxbase/capture/testing/running_fed_capturer.h"

#include "src/nyxbase/capture/videocaptureproxy.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videoframe.h"

namespace rtcimp {
namespace testing {

struct RunningFedCapturer::Sink : public sigslot::has_slots<> {
  void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame* frame) {
    // Touches the converted picture so that nothing is left undone.
    last = frame->GetYPlane()[0];
    ++frames;
  }
  int64_t frames = 0;
  uint8_t last = 0;
};

RunningFedCapturer::RunningFedCapturer(vexo::nyx::FakeVideoCapturer* capturer,
                                       int width,
                                       int height)
    : capturer_(capturer), sink_(new Sink) {
  cricket::VideoCapturer* engine = capturer ? AsVideoCapturer(capturer) : nullptr;
  if (!engine)
    return;
  engine->SignalVideoFrame.connect(sink_, &Sink::OnFrame);
  engine->Start(cricket::VideoFormat(width, height,
                                     cricket::VideoFormat::FpsToInterval(30),
                                     cricket::FOURCC_I420));
}

RunningFedCapturer::~RunningFedCapturer() {
  cricket::VideoCapturer* engine =
      capturer_ ? AsVideoCapturer(capturer_) : nullptr;
  if (engine) {
    engine->Stop();
    engine->SignalVideoFrame.disconnect(sink_);
  }
  delete sink_;
}

bool RunningFedCapturer::running() const {
  return capturer_ && capturer_->isRunning();
}

int64_t RunningFedCapturer::frames() const {
  return sink_->frames;
}

}  // namespace testing
}  // namespace rtcimp
