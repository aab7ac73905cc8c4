// The child-window render object on the virtual presenter: where the
// picture goes, when its buffer is remade, the input it forwards to a
// remote controller or leaves to the application, and its thread's end.

#include "src/nyxbase/videorender/videowindow.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/videorender/testing/eventually.h"
#include "src/nyxbase/videorender/testing/remote_ctrl_recorder.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/testing/log_capture.h"

// KeySyms only: X.h's event names (DestroyNotify ...) clash with ours.
#include <X11/keysym.h>

namespace rtcimp {
namespace {

using testing::FakeRemoteCtrl;
using testing::KeyCmd;
using testing::RecordingCtrllor;

// X event state masks.
constexpr uint32_t ShiftMask = 1 << 0;
constexpr uint32_t ControlMask = 1 << 2;
constexpr uint32_t Button1Mask = 1 << 8;

// A frame of one colour (Y, U, V).
std::unique_ptr<VideoFrameImp> Solid(int width, int height, uint8_t y,
                                     uint8_t u, uint8_t v) {
  auto frame = std::make_unique<VideoFrameImp>(width, height, 0, 0);
  for (int row = 0; row < height; ++row)
    memset(frame->GetYPlane() + row * frame->GetYPitch(), y, width);
  for (int row = 0; row < (height + 1) / 2; ++row) {
    memset(frame->GetUPlane() + row * frame->GetUPitch(), u, (width + 1) / 2);
    memset(frame->GetVPlane() + row * frame->GetVPitch(), v, (width + 1) / 2);
  }
  return frame;
}
std::unique_ptr<VideoFrameImp> Red(int width, int height) {
  return Solid(width, height, 81, 90, 240);
}

using testing::Eventually;

bool IsRed(uint32_t argb) {
  return ((argb >> 16) & 0xFF) > 200 && ((argb >> 8) & 0xFF) < 40 &&
         (argb & 0xFF) < 40;
}

class VideoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = screen_.AddWindow(1280, 720);
    nyx_os::SetWindowPresenter(&screen_);
  }
  void TearDown() override { nyx_os::SetWindowPresenter(nullptr); }

  // A render over |rect| of the parent whose window is up, as the render
  // proxy brings it: the size first, then frames.
  std::unique_ptr<VideoWindow> Open(float l = 0, float t = 0, float r = 1,
                                    float b = 1, int w = 640, int h = 480) {
    auto render = std::make_unique<VideoWindow>(1, l, t, r, b, parent_);
    render->SetSize(w, h);
    EXPECT_TRUE(Eventually([&] { return render->window() != 0; }));
    return render;
  }
  // Delivers |frame| and waits until the window painted it.
  void Show(VideoWindow* render, const VideoFrameImp& frame) {
    const int before = screen_.PresentCount(render->window());
    render->RenderFrame(&frame);
    EXPECT_TRUE(Eventually(
        [&] { return screen_.PresentCount(render->window()) > before; }));
  }

  nyx_os::VirtualWindowPresenter screen_{1920, 1080};
  nyx_os::WindowId parent_ = 0;
};

TEST(VideoWindowLayoutTest, PictureRectKeepsTheAspectOnlyForScalingTwo) {
  struct Case {
    int width, height, pw, ph, scaling;
    nyx_os::Rect expected;
  };
  const Case kCases[] = {
      {1280, 720, 640, 480, 2, {160, 0, 1120, 720}},
      {800, 600, 640, 360, 2, {0, 75, 800, 525}},
      {640, 480, 640, 480, 2, {0, 0, 640, 480}},
      {1280, 720, 640, 480, 1, {0, 0, 1280, 720}},
      {1280, 720, 640, 480, 3, {0, 0, 1280, 720}},
      {800, 600, 640, 360, 3, {0, 0, 800, 600}},
  };
  for (const Case& c : kCases) {
    const nyx_os::Rect r =
        VideoWindow::PictureRect(c.width, c.height, c.pw, c.ph, c.scaling);
    EXPECT_EQ(c.expected.left, r.left) << c.width << "x" << c.height;
    EXPECT_EQ(c.expected.top, r.top) << c.width << "x" << c.height;
    EXPECT_EQ(c.expected.right, r.right) << c.width << "x" << c.height;
    EXPECT_EQ(c.expected.bottom, r.bottom) << c.width << "x" << c.height;
  }
}

TEST_F(VideoWindowTest, NoWindowBeforeTheFirstSize) {
  VideoWindow render(1, 0, 0, 1, 1, parent_);
  auto frame = Red(64, 48);
  render.RenderFrame(frame.get());  // no window yet: not shown
  EXPECT_EQ(0u, render.window());
  EXPECT_FALSE(render.has_thread());
  vexo::nyx::WindowId id;
  EXPECT_EQ(0, render.GetWindowId(id));
  EXPECT_EQ(parent_, id.id());
  EXPECT_TRUE(render.getIsGdiView());
}

TEST_F(VideoWindowTest, ScalingTwoLetterboxesTheFrame) {
  auto render = Open();
  render->SetScalingType(2);
  Show(render.get(), *Red(640, 480));
  const nyx_os::WindowId w = render->window();
  nyx_os::Rect rect;
  ASSERT_TRUE(screen_.ChildRect(w, &rect));
  EXPECT_EQ(1280, rect.width());
  EXPECT_EQ(720, rect.height());
  EXPECT_TRUE(screen_.IsShown(w));
  for (int y : {0, 360, 719}) {
    EXPECT_EQ(0xFF000000u, screen_.GetPixel(w, 0, y));
    EXPECT_EQ(0xFF000000u, screen_.GetPixel(w, 159, y));
    EXPECT_TRUE(IsRed(screen_.GetPixel(w, 161, y))) << y;
    EXPECT_TRUE(IsRed(screen_.GetPixel(w, 1118, y))) << y;
    EXPECT_EQ(0xFF000000u, screen_.GetPixel(w, 1120, y));
  }
  int width = 0, height = 0;
  EXPECT_EQ(0, render->GetSize(width, height));
  EXPECT_EQ(640, width);
  EXPECT_EQ(480, height);

  // Any other scaling stretches over the whole window.
  render->SetScalingType(3);
  Show(render.get(), *Red(640, 480));
  EXPECT_TRUE(IsRed(screen_.GetPixel(w, 0, 0)));
  EXPECT_TRUE(IsRed(screen_.GetPixel(w, 1279, 719)));
}

TEST_F(VideoWindowTest, BufferIsRemadeOncePerFrameSize) {
  auto render = Open();
  Show(render.get(), *Red(640, 480));
  EXPECT_EQ(1, render->buffer_allocations());
  for (int i = 0; i < 4; ++i)
    Show(render.get(), *Red(320, 240));
  EXPECT_EQ(2, render->buffer_allocations());
  Show(render.get(), *Red(640, 480));
  EXPECT_EQ(3, render->buffer_allocations());
}

TEST_F(VideoWindowTest, PlacedAtItsRectangleAndFollowsTheParent) {
  auto render = Open(0.5f, 0.5f, 1.0f, 1.0f);
  Show(render.get(), *Red(64, 48));
  nyx_os::Rect rect;
  ASSERT_TRUE(screen_.ChildRect(render->window(), &rect));
  EXPECT_EQ(640, rect.left);
  EXPECT_EQ(360, rect.top);
  EXPECT_EQ(640, rect.width());
  EXPECT_EQ(360, rect.height());

  screen_.ResizeWindow(parent_, 800, 600);
  Show(render.get(), *Red(64, 48));
  ASSERT_TRUE(screen_.ChildRect(render->window(), &rect));
  EXPECT_EQ(400, rect.left);
  EXPECT_EQ(300, rect.top);
  EXPECT_EQ(400, rect.width());
  EXPECT_EQ(300, rect.height());
}

// What a peer receives for typed keys while this side controls it.
TEST_F(VideoWindowTest, KeysReachTheControllerAsPeersExpectThem) {
  RecordingCtrllor controller;
  FakeRemoteCtrl module(&controller);
  auto render = Open();
  render->SetRemoteCtrlModule(&module, "peer");
  const nyx_os::WindowId w = render->window();

  struct Case {
    const char* what;
    std::vector<std::tuple<uint32_t, bool, uint32_t>> keys;
    KeyCmd expected;
  };
  // Each case ends with one command; a case that sends nothing is followed
  // by "a", so the window has handled it when "a" arrives.
  const Case kCases[] = {
      {"Ctrl+C: on key-down, nothing for the character",
       {{XK_Control_L, true, 0},
        {XK_c, true, ControlMask},
        {XK_c, false, ControlMask}},
       {{17}, {67}, "peer"}},
      {"releasing Ctrl alone sends nothing",
       {{XK_Control_L, false, ControlMask}, {XK_a, true, 0}, {XK_a, false, 0}},
       {{}, {97}, "peer"}},
      {"a alone: its character",
       {{XK_a, true, 0}, {XK_a, false, 0}},
       {{}, {97}, "peer"}},
      {"left arrow: on key-up",
       {{XK_Left, true, 0}, {XK_Left, false, 0}},
       {{37}, {}, "peer"}},
      {"releasing Shift alone",
       {{XK_Shift_L, true, 0}, {XK_Shift_L, false, ShiftMask}},
       {{16}, {}, "peer"}},
  };
  rtc::LogCapture log(rtc::LS_INFO);
  for (const Case& c : kCases) {
    for (const auto& [sym, press, state] : c.keys)
      screen_.InjectKey(w, sym, press, state);
    EXPECT_EQ(std::vector<KeyCmd>({c.expected}), controller.TakeKeys(1))
        << c.what;
  }
  // Typed keys may be passwords: the lines name the messages, never a key.
  int lines = 0;
  for (const std::string& line : log.Lines()) {
    if (line.find("rtcimp::VideoWindow::OnMessage: ") == std::string::npos)
      continue;
    ++lines;
    for (const char* field : {"waparm = ", "wParam = ", "WM_KEYUP", "bctrl=",
                              "bshift=", "balt="}) {
      const size_t at = line.find(field);
      if (at != std::string::npos) {
        EXPECT_EQ("***", line.substr(at + strlen(field), 3)) << line;
      }
    }
  }
  EXPECT_GT(lines, 10);
}

TEST_F(VideoWindowTest, ClicksGoToTheParentOnlyWhenNotForwarded) {
  RecordingCtrllor controller;
  FakeRemoteCtrl module(&controller);
  auto render = Open();
  render->SetRemoteCtrlModule(&module, "peer");
  Show(render.get(), *Red(64, 48));  // lays the window out
  const nyx_os::WindowId w = render->window();

  // Controlling: the click goes to the peer, not to the application.
  screen_.InjectButton(w, 1, true, 100, 50);
  auto sent = controller.TakeMouse(1);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(513, sent[0].message);
  EXPECT_EQ(100, sent[0].x);
  EXPECT_EQ(50, sent[0].y);
  EXPECT_EQ(1280, sent[0].width);
  EXPECT_EQ(720, sent[0].height);
  EXPECT_EQ("peer", sent[0].user);
  EXPECT_EQ(w, screen_.FocusedWindow());

  // A move to the same place is not sent again; a new place is.
  screen_.InjectMotion(w, 7, 8);
  screen_.InjectMotion(w, 7, 8);
  screen_.InjectButton(w, 1, false, 7, 8, Button1Mask);
  sent = controller.TakeMouse(2);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(512, sent[0].message);
  EXPECT_EQ(514, sent[1].message);
  EXPECT_TRUE(screen_.TakeForeignMessages(parent_).empty());

  // Not controlling: the click is the application's, in the video window's
  // coordinates.
  controller.set_controlling(false);
  screen_.InjectButton(w, 1, true, 11, 12);
  std::vector<nyx_os::WindowMessage> posted;
  ASSERT_TRUE(Eventually([&] {
    for (auto& m : screen_.TakeForeignMessages(parent_))
      posted.push_back(m);
    return !posted.empty();
  }));
  EXPECT_EQ(nyx_os::kMsgLButtonDown, posted[0].message);
  EXPECT_EQ(nyx_os::MakePointParam(11, 12), posted[0].lparam);
  EXPECT_TRUE(controller.TakeMouse(0).empty());
}

TEST_F(VideoWindowTest, StopEndsTheWindowAndItsThreadForGood) {
  auto render = Open();
  Show(render.get(), *Red(64, 48));
  const nyx_os::WindowId w = render->window();
  EXPECT_TRUE(render->has_thread());
  render->Stop();
  EXPECT_FALSE(render->has_thread());  // joined
  EXPECT_EQ(0u, render->window());
  EXPECT_FALSE(nyx_os::IsChildWindow(w));
  EXPECT_EQ(0u, screen_.ParentOf(w));
  // Later frames and sizes start nothing again.
  auto frame = Red(32, 24);
  render->SetSize(32, 24);
  render->RenderFrame(frame.get());
  EXPECT_FALSE(render->has_thread());
  EXPECT_EQ(0u, render->window());
}

TEST_F(VideoWindowTest, DeletionClosesTheWindowAndStopsTheAnnotation) {
  struct Annotation : vexo::nyx::IMAnnotation {
    void stop() override { ++stops; }
    void setAnnotationSize(int, int) override {}
    int stops = 0;
  } annotation;
  struct Listener : vexo::nyx::DestroyNotify::IListener {
    void OnDestroy(vexo::nyx::DestroyNotify*) override { ++told; }
    int told = 0;
  } listener;
  auto render = Open();
  render->SetAnnotation(&annotation);
  vexo::nyx::IMAnnotation* got = nullptr;
  EXPECT_EQ(0, render->GetAnnotation(&got));
  EXPECT_EQ(&annotation, got);
  render->AddDestroyNotify(&listener);
  const nyx_os::WindowId w = render->window();
  render.reset();
  // The annotation belongs to its module: stopped, not deleted (a delete
  // of this stack object would crash).
  EXPECT_EQ(1, annotation.stops);
  EXPECT_EQ(1, listener.told);
  EXPECT_FALSE(nyx_os::IsChildWindow(w));
}

// Frames of changing sizes from a delivering thread, each size change sent
// to the window thread while earlier frames' notices are still queued, and
// the parent resized meanwhile (ThreadSanitizer).
TEST_F(VideoWindowTest, SizesSentWhileFramesArePosted) {
  auto render = Open();
  render->SetScalingType(2);
  auto big = Red(640, 480);
  auto small = Red(320, 180);
  std::atomic<bool> done{false};
  std::thread resizer([&] {
    for (int i = 0; !done; ++i)
      screen_.ResizeWindow(parent_, i % 2 ? 800 : 1280, i % 2 ? 600 : 720);
  });
  std::thread media([&] {
    for (int i = 0; i < 200; ++i) {
      const VideoFrameImp& f = i % 3 ? *small : *big;
      render->SetSize(static_cast<int>(f.GetWidth()),
                      static_cast<int>(f.GetHeight()));
      render->RenderFrame(&f);
    }
  });
  media.join();
  done = true;
  resizer.join();
  Show(render.get(), *big);
  EXPECT_GE(render->buffer_allocations(), 2);
}

}  // namespace
}  // namespace rtcimp
