// Child windows on a real X server (Xvfb): a letterboxed paint read back
// with xwd, a picture presented on windows of 24 and 32 bits (those inside
// a translucent top-level window have the latter), a part of a layered
// window's picture sent alone, and clicks and keys made by xdotool
// arriving as the messages, positions and virtual keys that remote-control
// peers expect.

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/window_thread.h"
#include "nyx_os/testing/xwd_dump.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/window_messages.h"
#include "nyx_os/window_presenter.h"

// Last: it brings Xlib's macros (None, Bool), which clash with other names.
#include "nyx_os/testing/x11_test_desktop.h"

#include <X11/Xutil.h>

namespace nyx_os {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr uint32_t kLeftColour = 0xFFE00000;   // red
constexpr uint32_t kRightColour = 0xFF00C000;  // green

struct Seen {
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
};

// A full-size child of |parent| on its own thread: paints the picture
// letterboxed, takes the focus on a click and records the input.
class VideoChild : public WindowHandler {
 public:
  explicit VideoChild(WindowId parent) {
    picture_.resize(kPictureWidth * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        picture_[y * kPictureWidth + x] =
            x < kPictureWidth / 2 ? kLeftColour : kRightColour;
    loop_ = std::make_unique<test_tools::WindowLoop>([this, parent] {
      Rect area;
      GetClientRect(parent, &area);
      const WindowId id =
          CreateChildWindow(parent, area, "Video Renderer", this);
      if (id)
        ShowWindow(id);
      return id;
    });
  }

  WindowId window() const { return loop_->window(); }

  // The input messages seen once |count| of them came (or 10 s passed).
  std::vector<Seen> WaitForInput(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [&] { return input_.size() >= count; });
    std::vector<Seen> out;
    out.swap(input_);
    return out;
  }
  bool WaitForPaint() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return paints_ > 0; });
  }

 private:
  bool OnMessage(WindowId window, uint32_t message, uint64_t wparam,
                 int64_t lparam) override {
    if (message == kMsgPaint) {
      Rect client;
      GetClientRect(window, &client);
      // 4:3 into 16:9: bars left and right.
      const int x = (client.width() -
                     client.height() * kPictureWidth / kPictureHeight) / 2;
      PaintPicture(window, reinterpret_cast<const uint8_t*>(picture_.data()),
                   kPictureWidth, kPictureHeight, kPictureWidth * 4,
                   Rect{x, 0, client.width() - x, client.height()});
      std::lock_guard<std::mutex> lock(mutex_);
      ++paints_;
      changed_.notify_all();
      return true;
    }
    if (message == kMsgLButtonDown)
      SetFocus(window);
    const bool input =
        (message >= kMsgKeyDown && message <= kMsgChar) ||
        (message >= kMsgLButtonDown && message <= kMsgRButtonUp);
    if (input) {
      std::lock_guard<std::mutex> lock(mutex_);
      input_.push_back({message, wparam, lparam});
      changed_.notify_all();
    }
    return message != kMsgClose;
  }
  void OnFinalMessage(WindowId) override { PostQuitWindowMessage(0); }

  std::vector<uint32_t> picture_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> input_;
  int paints_ = 0;
  // Last: its end closes the window while the members above still live.
  std::unique_ptr<test_tools::WindowLoop> loop_;
};

class X11ChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(desktop_.Start()); }

  test_tools::X11TestDesktop desktop_;
};

TEST_F(X11ChildWindowTest, LetterboxedPictureHasBlackBarsInTheXwdDump) {
  VideoChild child(desktop_.parent());
  ASSERT_NE(0u, child.window());
  ASSERT_TRUE(child.WaitForPaint());

  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(test_tools::DumpWindow(desktop_.display_name(), desktop_.parent(),
                                     testing::TempDir() + "child_window.xwd",
                                     &width, &height, &rgb));
  ASSERT_EQ(1280, width);
  ASSERT_EQ(720, height);
  struct Probe {
    int x;
    uint32_t rgb;
  };
  const Probe kProbes[] = {{0, 0x000000},    {159, 0x000000},
                           {162, 0xE00000},  {638, 0xE00000},
                           {642, 0x00C000},  {1117, 0x00C000},
                           {1120, 0x000000}, {1279, 0x000000}};
  for (const Probe& p : kProbes) {
    for (int y : {0, 360, 719})
      EXPECT_EQ(p.rgb, rgb[static_cast<size_t>(y) * width + p.x])
          << "at " << p.x << "," << y;
  }
}

// A picture presented on a window of each depth, read back from the
// server: the 32-bit window (an ARGB visual, as every native child of a
// translucent Qt window has) shows the picture, opaque, like the 24-bit
// one.
TEST_F(X11ChildWindowTest, PresentPaintsWindowsOfEveryDepth) {
  Display* display = desktop_.display();
  constexpr int kWidth = 64;
  constexpr int kHeight = 32;
  // Left half blue, right half yellow; the alpha byte as a render leaves it
  // after scaling, not quite opaque.
  std::vector<uint32_t> picture(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture[y * kWidth + x] = x < kWidth / 2 ? 0xFD0000E0 : 0xFDE0E000;
  for (int depth : {24, 32}) {
    SCOPED_TRACE(depth);
    XVisualInfo info;
    ASSERT_TRUE(XMatchVisualInfo(display, DefaultScreen(display), depth,
                                 TrueColor, &info));
    XSetWindowAttributes attributes;
    attributes.colormap = XCreateColormap(
        display, static_cast<Window>(desktop_.parent()), info.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    const Window window = XCreateWindow(
        display, static_cast<Window>(desktop_.parent()), 0, 0, 200, 100, 0,
        depth, InputOutput, info.visual,
        CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(CurrentWindowPresenter()->Present(
        window, reinterpret_cast<const uint8_t*>(picture.data()), kWidth,
        kHeight, kWidth * 4));
    XImage* image =
        XGetImage(display, window, 0, 0, 200, 100, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    const uint32_t mask = depth == 32 ? 0xFFFFFFFF : 0x00FFFFFF;
    const uint32_t opaque = depth == 32 ? 0xFF000000 : 0;
    for (int y : {0, 50, 99}) {
      EXPECT_EQ(opaque | 0x0000E0,
                static_cast<uint32_t>(XGetPixel(image, 10, y)) & mask);
      EXPECT_EQ(opaque | 0xE0E000,
                static_cast<uint32_t>(XGetPixel(image, 190, y)) & mask);
    }
    XDestroyImage(image);
    XDestroyWindow(display, window);
    XFreeColormap(display, attributes.colormap);
  }
}

class NoMessages : public WindowHandler {
  bool OnMessage(WindowId, uint32_t, uint64_t, int64_t) override {
    return false;
  }
};

TEST_F(X11ChildWindowTest, APartOfALayeredPictureChangesOnlyThatPart) {
  Display* display = desktop_.display();
  NoMessages handler;
  const Rect place{40, 30, 104, 62};
  const WindowId w =
      CreateTopLevelWindow(0, place, "Overlay", kExLayered, &handler);
  ASSERT_NE(0u, w);
  ShowWindow(w);
  const int width = place.width(), height = place.height();
  std::vector<uint32_t> first(width * height, 0xFF0000E0);
  ASSERT_TRUE(UpdateLayeredWindow(
      w, place, reinterpret_cast<const uint8_t*>(first.data()), width * 4));
  std::vector<uint32_t> second(width * height, 0xFFE0E000);
  ASSERT_TRUE(UpdateLayeredWindowPart(
      w, place, reinterpret_cast<const uint8_t*>(second.data()), width * 4,
      Rect{10, 5, 30, 20}));
  XSync(display, False);
  XImage* image = XGetImage(display, static_cast<Window>(w), 0, 0, width,
                            height, AllPlanes, ZPixmap);
  ASSERT_NE(nullptr, image);
  const struct {
    int x, y;
    uint32_t rgb;
  } probes[] = {{10, 5, 0xE0E000}, {29, 19, 0xE0E000}, {20, 10, 0xE0E000},
                {9, 5, 0x0000E0},  {30, 19, 0x0000E0}, {20, 20, 0x0000E0},
                {0, 0, 0x0000E0},  {63, 31, 0x0000E0}};
  for (const auto& p : probes)
    EXPECT_EQ(p.rgb, static_cast<uint32_t>(XGetPixel(image, p.x, p.y)) &
                         0xFFFFFF)
        << p.x << "," << p.y;
  XDestroyImage(image);
  DestroyWindow(w);
}

TEST_F(X11ChildWindowTest, XdotoolClicksAndKeysArriveAsPeerValues) {
  VideoChild child(desktop_.parent());
  ASSERT_NE(0u, child.window());
  ASSERT_TRUE(child.WaitForPaint());

  // The parent sits at the root's origin: screen and client coordinates
  // agree.
  ASSERT_TRUE(desktop_.Run("xdotool mousemove 300 200 click 1"));
  std::vector<Seen> clicks = child.WaitForInput(2);
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(kMsgLButtonDown, clicks[0].message);
  EXPECT_EQ(kMkLButton, clicks[0].wparam);
  EXPECT_EQ(MakePointParam(300, 200), clicks[0].lparam);
  EXPECT_EQ(kMsgLButtonUp, clicks[1].message);

  ASSERT_TRUE(desktop_.Run("xdotool mousemove 40 50 click 3"));
  std::vector<Seen> right = child.WaitForInput(2);
  ASSERT_EQ(2u, right.size());
  EXPECT_EQ(kMsgRButtonDown, right[0].message);
  EXPECT_EQ(MakePointParam(40, 50), right[0].lparam);
  EXPECT_EQ(kMsgRButtonUp, right[1].message);

  // The left click gave the child the focus; keys go there.
  ASSERT_TRUE(desktop_.Run("xdotool key ctrl+c Left a"));
  std::vector<Seen> keys = child.WaitForInput(10);
  std::vector<std::pair<uint32_t, uint64_t>> got;
  for (const Seen& s : keys)
    got.emplace_back(s.message, s.wparam);
  // xdotool lets go of Ctrl before C.
  const std::vector<std::pair<uint32_t, uint64_t>> expected = {
      {kMsgKeyDown, 17}, {kMsgKeyDown, 67}, {kMsgChar, 3},
      {kMsgKeyUp, 17},   {kMsgKeyUp, 67},   {kMsgKeyDown, 37},
      {kMsgKeyUp, 37},   {kMsgKeyDown, 65}, {kMsgChar, 97},
      {kMsgKeyUp, 65}};
  EXPECT_EQ(expected, got);
}

}  // namespace
}  // namespace nyx_os
