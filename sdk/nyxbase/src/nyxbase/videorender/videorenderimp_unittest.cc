/*
 * Tests a render that passes SDK frames to a webrtc render callback and keeps a window id, a size
 * and an annotation. Recording doubles store what reaches them, so each test drives the render and
 * then compares the records. The doubles must outlive the render, and the annotation's log must
 * outlive the annotation, because destruction itself leaves entries.
 */
#include "src/nyxbase/videorender/videorenderimp.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_annotation.h"
#include "src/nyxbase/videorender/testing/foreign_frame.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_render/video_render_defines.h"

namespace rtcimp {
namespace {

class RecordingCallback : public webrtc::VideoRenderCallback {
 public:
  int32_t RenderFrame(const uint32_t streamId,
                      const webrtc::VideoFrame& frame) override {
    streams.push_back(streamId);
    // The stored copy still refers to the sender's planes, which is what lets the test compare
    // plane addresses later.
    frames.push_back(frame);
    return 0;
  }
  std::vector<uint32_t> streams;
  std::vector<webrtc::VideoFrame> frames;
};

class RecordingAnnotation : public vexo::nyx::IMAnnotation {
 public:
  explicit RecordingAnnotation(std::vector<std::string>* log) : log_(log) {}
  // Leaves a trace of deletion, so a render that deleted its annotation would show up as an extra
  // entry in the log.
  ~RecordingAnnotation() override { log_->push_back("deleted"); }
  void stop() override { log_->push_back("stop"); }
  void setAnnotationSize(int width, int height) override {
    log_->push_back("size " + std::to_string(width) + "x" +
                    std::to_string(height));
  }

 private:
  std::vector<std::string>* log_;
};

// Asks the render for its window when told of its end: only a render that
// is still whole answers as itself (0) rather than as the bare interface
// (1004, once its own parts are gone).
class Listener : public vexo::nyx::DestroyNotify::IListener {
 public:
  explicit Listener(vexo::nyx::IVideoRender* render) : render_(render) {}
  void OnDestroy(vexo::nyx::DestroyNotify*) override {
    vexo::nyx::WindowId window;
    answer = render_->GetWindowId(window);
  }
  // Stays -1 if no notice comes, which differs from both possible answers.
  int answer = -1;

 private:
  vexo::nyx::IVideoRender* render_;
};

TEST(VideoRenderImpTest, FramesReachTheModuleSharingTheirPixels) {
  RecordingCallback callback;
  VideoRenderImp render(7, &callback, 0x1234);
  // 2^33 is a multiple of 2^32, so the cut to 32 bits removes it whole and leaves 90000.
  VideoFrameImp frame(32, 16, 5, (int64_t{1} << 33) + 90000);
  render.RenderFrame(&frame);
  render.RedrawFrame(&frame);
  // A null frame is dropped without a call to the module: the two frames counted below come from
  // the render and the redraw.
  render.RenderFrame(nullptr);
  ASSERT_EQ(2u, callback.frames.size());
  EXPECT_EQ((std::vector<uint32_t>{7, 7}), callback.streams);
  const webrtc::VideoFrame& out = callback.frames[0];
  EXPECT_EQ(32, out.width());
  EXPECT_EQ(16, out.height());
  EXPECT_EQ(frame.GetYPlane(), out.buffer(webrtc::kYPlane));
  EXPECT_EQ(90000u, out.timestamp());  // Cut to 32 bits.
  EXPECT_EQ(0, out.render_time_ms());

  // A frame of another implementation is refused; so is everything once
  // the view has detached the module's input.
  testing::ForeignFrame foreign(32, 16);
  render.RenderFrame(&foreign);
  render.SetRenderCallback(nullptr);
  render.RenderFrame(&frame);
  EXPECT_EQ(2u, callback.frames.size());
}

TEST(VideoRenderImpTest, SizeWindowAndAnnotation) {
  std::vector<std::string> log;
  RecordingAnnotation* annotation = new RecordingAnnotation(&log);
  {
    VideoRenderImp render(1, nullptr, 0x99);
    vexo::nyx::WindowId window;
    EXPECT_EQ(0, render.GetWindowId(window));
    EXPECT_EQ(0x99u, window.id());
    int width = -1;
    int height = -1;
    EXPECT_EQ(0, render.GetSize(width, height));
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);

    // Set before the annotation is attached, so it leaves no entry: the log checked below starts
    // with 640x360, which shows that attaching does not replay the current size.
    render.SetSize(320, 240);
    EXPECT_EQ(0, render.SetAnnotation(annotation));
    vexo::nyx::IMAnnotation* got = nullptr;
    EXPECT_EQ(0, render.GetAnnotation(&got));
    EXPECT_EQ(annotation, got);
    render.SetSize(640, 360);
    render.GetSize(width, height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(360, height);
    EXPECT_EQ(0, render.EnableCapture(true));  // From the shared base.
    EXPECT_EQ(1004, render.SetRemoteCtrlModule(nullptr, "u"));
    EXPECT_FALSE(render.getIsGdiView());
  }
  // Stopped, not deleted: the annotation module owns it.
  EXPECT_EQ((std::vector<std::string>{"size 640x360", "stop"}), log);
  delete annotation;
}

TEST(VideoRenderImpTest, ListenersAreToldWhileTheRenderIsWhole) {
  VideoRenderImp* render = new VideoRenderImp(1, nullptr, 0);
  Listener listener(render);
  render->AddDestroyNotify(&listener);
  // The listener lives on the stack past this line, so its answer can be read after the render is
  // gone.
  delete render;
  EXPECT_EQ(0, listener.answer);
}

}  // namespace
}  // namespace rtcimp
