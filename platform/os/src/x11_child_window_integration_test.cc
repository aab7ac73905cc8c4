// Child windows on a real X server (Xvfb): a letterboxed paint read back
// with xwd, and clicks and keys made by xdotool arriving as the messages,
// positions and virtual keys that remote-control peers expect.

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
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/testing/xwd_dump.h"
#include "nyx_os/window_messages.h"
#include "nyx_os/window_presenter.h"

// Last: Xlib's macros (None, Bool) clash with names in other headers.
#include <X11/Xlib.h>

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
    std::promise<WindowId> made;
    thread_ = std::thread([this, parent, &made] {
      Rect area;
      GetClientRect(parent, &area);
      const WindowId id = CreateChildWindow(parent, area, "Video Renderer", this);
      if (id)
        ShowWindow(id);
      made.set_value(id);
      if (!id)
        return;
      WindowMessage m;
      while (GetWindowMessage(&m))
        DispatchWindowMessage(m);
    });
    window_ = made.get_future().get();
  }
  ~VideoChild() override {
    SendWindowMessage(window_, kMsgClose, 0, 0);
    thread_.join();
  }

  WindowId window() const { return window_; }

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
  std::thread thread_;
  WindowId window_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> input_;
  int paints_ = 0;
};

class X11ChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(XvfbServer::Available(), "Xvfb");
    NYX_REQUIRE_TOOL(test_tools::OnPath("xwd"), "xwd");
    NYX_REQUIRE_TOOL(test_tools::OnPath("xdotool"), "xdotool");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(display_);
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                  1280, 720, 0, 0, 0x404040);
    XMapWindow(display_, parent_);
    XSync(display_, False);
    presenter_ = CreateX11WindowPresenter(server_.name().c_str());
    SetWindowPresenter(presenter_.get());
  }
  void TearDown() override {
    SetWindowPresenter(nullptr);
    presenter_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  bool Run(const std::string& command) {
    const std::string line =
        "DISPLAY=" + server_.name() + " timeout 30 " + command;
    return system(line.c_str()) == 0;
  }

  XvfbServer server_;
  Display* display_ = nullptr;
  Window parent_ = 0;
  std::unique_ptr<WindowPresenter> presenter_;
};

TEST_F(X11ChildWindowTest, LetterboxedPictureHasBlackBarsInTheXwdDump) {
  VideoChild child(parent_);
  ASSERT_NE(0u, child.window());
  ASSERT_TRUE(child.WaitForPaint());

  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(test_tools::DumpWindow(server_.name(), parent_,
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

TEST_F(X11ChildWindowTest, XdotoolClicksAndKeysArriveAsPeerValues) {
  VideoChild child(parent_);
  ASSERT_NE(0u, child.window());
  ASSERT_TRUE(child.WaitForPaint());

  // The parent sits at the root's origin: screen and client coordinates
  // agree.
  ASSERT_TRUE(Run("xdotool mousemove 300 200 click 1"));
  std::vector<Seen> clicks = child.WaitForInput(2);
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(kMsgLButtonDown, clicks[0].message);
  EXPECT_EQ(kMkLButton, clicks[0].wparam);
  EXPECT_EQ(MakePointParam(300, 200), clicks[0].lparam);
  EXPECT_EQ(kMsgLButtonUp, clicks[1].message);

  ASSERT_TRUE(Run("xdotool mousemove 40 50 click 3"));
  std::vector<Seen> right = child.WaitForInput(2);
  ASSERT_EQ(2u, right.size());
  EXPECT_EQ(kMsgRButtonDown, right[0].message);
  EXPECT_EQ(MakePointParam(40, 50), right[0].lparam);
  EXPECT_EQ(kMsgRButtonUp, right[1].message);

  // The left click gave the child the focus; keys go there.
  ASSERT_TRUE(Run("xdotool key ctrl+c Left a"));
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
