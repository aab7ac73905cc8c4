// Two engine processes in a peer-to-peer room of the test signalling
// server: u2, on an Xvfb desktop painted one colour, shares that desktop;
// u1 hears of the publication, subscribes, attaches a render and receives
// frames of that colour; a rectangle the viewer draws over its render
// reaches the sharer's desktop and comes back in the shared picture.
//
// Both participants are this program again, in the roles "screen-sharer"
// and "screen-viewer". Each prints "joined 0". The sharer, on "share",
// publishes its first desktop and prints "shared <result>", then
// "publish-result <code>". The viewer subscribes to the first screen
// published by another and prints "subscribe <result> <attach>" and
// "subscribed <code>"; on "check" it prints "frames <count> <luma>", the
// mean luma of the centre of the last frame, and its count of red pixels.
// On "annotate" the sharer starts the annotation of its desktop and the
// viewer the one over its render (a window of a headless desktop), draws a
// red rectangle and prints "drawn". On "leave" each leaves and prints
// "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_window_presenter.h"
#include "nyx_os/virtual_window_system.h"
#include "nyx_os/window_messages.h"
#include "src/annotation/annotationimp.h"
#include "nyx_os/testing/xvfb_server.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

// Last: its macros name what gtest's headers use.
#include <X11/Xlib.h>

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-screen";

// The number of frames rendered, the mean luma of the last one's centre and
// its count of red pixels; a window of the headless desktop, and the
// annotation drawn over it (the render deletes it, as a render does).
class LumaKeeper : public vexo::nyx::IVideoRender {
 public:
  explicit LumaKeeper(vexo::nyx::NativeWindowHandle window = 0)
      : window_(window) {}
  ~LumaKeeper() override {
    NotifyDestroy();
    DeleteAnnotation();
  }
  // Before the engine goes: the annotation is bound to its threads.
  void DeleteAnnotation() {
    AnnotationImp* annotation = layer();
    annotation_ = nullptr;
    delete annotation;
  }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame || !frame->GetYPlane() || !frame->GetVPlane())
      return;
    const int width = static_cast<int>(frame->GetWidth());
    const int height = static_cast<int>(frame->GetHeight());
    const uint8_t* y = frame->GetYPlane();
    long sum = 0;
    long count = 0;
    for (int row = height / 4; row < height * 3 / 4; ++row) {
      for (int col = width / 4; col < width * 3 / 4; ++col) {
        sum += y[row * frame->GetYPitch() + col];
        ++count;
      }
    }
    // Red stands out of green by its chroma: V (Cr) near 240 against 34.
    const uint8_t* v = frame->GetVPlane();
    int red = 0;
    int left = width, top = height, right = -1, bottom = -1;
    for (int row = 0; row < (height + 1) / 2; ++row) {
      for (int col = 0; col < (width + 1) / 2; ++col) {
        if (v[row * frame->GetVPitch() + col] <= 160)
          continue;
        ++red;
        left = std::min(left, col * 2);
        right = std::max(right, col * 2 + 1);
        top = std::min(top, row * 2);
        bottom = std::max(bottom, row * 2 + 1);
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    luma_ = count ? static_cast<int>(sum / count) : 0;
    red_ = red;
    box_ = red ? std::to_string(left) + " " + std::to_string(top) + " " +
                     std::to_string(right) + " " + std::to_string(bottom)
               : "-1 -1 -1 -1";
    width_ = width;
    height_ = height;
  }
  int GetWindowId(vexo::nyx::WindowId& id) const override {
    if (!window_)
      return 1004;
    id = vexo::nyx::WindowId(window_);
    return 0;
  }
  int GetSize(int& width, int& height) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!width_)
      return 1004;
    width = width_;
    height = height_;
    return 0;
  }
  int SetAnnotation(vexo::nyx::IMAnnotation* annotation) override {
    if (annotation)
      annotation_ = annotation;
    return 0;
  }
  int GetAnnotation(vexo::nyx::IMAnnotation** annotation) override {
    *annotation = annotation_;
    return 0;
  }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return "frames " + std::to_string(frames_) + " " + std::to_string(luma_) +
           " " + std::to_string(red_) + " " + box_ + " " +
           std::to_string(width_) + "x" + std::to_string(height_);
  }
  AnnotationImp* layer() { return dynamic_cast<AnnotationImp*>(annotation_); }

 private:
  mutable std::mutex mutex_;
  int frames_ = 0;
  int luma_ = 0;
  int red_ = 0;
  std::string box_ = "-1 -1 -1 -1";  // of the red samples, in pixels
  int width_ = 0;
  int height_ = 0;
  vexo::nyx::NativeWindowHandle window_;
  vexo::nyx::IMAnnotation* annotation_ = nullptr;
};

// Runs what the calling thread's windows were sent.
void Drain() {
  nyx_os::PostQuitWindowMessage(0);
  nyx_os::WindowMessage m;
  while (nyx_os::GetWindowMessage(&m))
    nyx_os::DispatchWindowMessage(m);
}

class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMScreen::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onScreenStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onScreenDataNotify(int, const std::string&, const std::string&) override {
  }
  void onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (screen.id.compare(0, own_.size() + 1, own_ + "_") != 0 &&
        remote_.empty())
      remote_ = screen.id;
  }
  void onUnpublishScreenNotify(const vexo::nyx::ScreenWindow&) override {}
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishScreenResult(int result, const std::string&) override {
    Add("publish-result " + std::to_string(result));
  }
  void onUnpublishScreenResult(int, const std::string&) override {}

  void SetOwn(const std::string& userId) {
    std::lock_guard<std::mutex> lock(mutex_);
    own_ = userId;
  }
  std::string remote() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_;
  }

 private:
  std::mutex mutex_;
  std::string own_;
  std::string remote_;
};

int Participant(testing::ChildSide& side, bool sharer) {
  const std::string userId = sharer ? "u2" : "u1";
  vexo::nyx::NativeWindowHandle renderWindow = 0;
  if (!sharer) {
    // The viewer's render is a window of a headless desktop; the sharer
    // shares the X server of DISPLAY.
    static nyx_os::VirtualWindowPresenter* presenter =
        new nyx_os::VirtualWindowPresenter(1920, 1080);
    static nyx_os::VirtualWindowSystem* desktop = [] {
      auto* made = new nyx_os::VirtualWindowSystem();
      made->AddMonitor({0, 0, 1920, 1080}, true);
      return made;
    }();
    nyx_os::SetWindowPresenter(presenter);
    nyx_os::SetWindowSystem(desktop);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Render";
    w.rect = {0, 0, 800, 450};
    renderWindow = desktop->AddWindow(w);
  }
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "screen-share");
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(kRoom, userId) : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  Events events;
  events.SetOwn(userId);
  room->setListener(&events);
  vexo::nyx::IMScreen* screen = vexo::nyx::IMScreen::getScreen(room);
  screen->setListener(&events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  if (room->join(user, "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  LumaKeeper render(renderWindow);
  std::string ownDesktop;
  bool subscribed = false;
  size_t reported = 0;
  const auto each = [&] {
    Drain();
    const std::vector<std::string> all = events.All();
    for (; reported < all.size(); ++reported) {
      if (all[reported].compare(0, 5, "join ") != 0)
        side.Say(all[reported]);
    }
    const std::string remote = events.remote();
    if (!sharer && !subscribed && !remote.empty()) {
      subscribed = true;
      const int rv = screen->subscribe(remote);
      side.Say("subscribe " + std::to_string(rv) + " " +
               std::to_string(screen->attachRender(remote, &render)));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "share") {
      std::vector<vexo::nyx::ScreenWindow> screens;
      screen->getScreenWindows(screens);
      int rv = 1011;
      for (const vexo::nyx::ScreenWindow& s : screens) {
        if (s.type == 1) {
          ownDesktop = s.id;
          rv = screen->publishScreen(s);
          break;
        }
      }
      side.Say("shared " + std::to_string(rv));
    } else if (command == "annotate" && sharer) {
      side.Say("annotating " +
               std::to_string(screen->startAnnotation(ownDesktop)));
    } else if (command == "annotate") {
      const int rv = screen->startOtherAnnotation(events.remote(), &render);
      AnnotationImp* layer = render.layer();
      if (rv != 0 || !layer) {
        side.Say("annotating " + std::to_string(rv));
        continue;
      }
      side.Say("annotating 0");
      layer->setCurrentType(vexo::nyx::att_rectangle);
      layer->setLineColor(255, 0, 0, 255);
      layer->setLineWidth(8);
      AnnotationCapture* capture = layer->capture();
      capture->TouchDown({200, 110});
      capture->MoveTo({400, 220});
      capture->MoveTo({600, 340});
      capture->TouchUp({600, 340});
      Drain();
      side.Say("drawn");
    } else if (command == "check") {
      side.Say(render.Report());
    }
  }
  screen->detachRender(&render);
  render.DeleteAnnotation();
  screen->setListener(nullptr);
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

testing::ChildRole g_sharer("screen-sharer", [](testing::ChildSide& side) {
  return Participant(side, true);
});
testing::ChildRole g_viewer("screen-viewer", [](testing::ChildSide& side) {
  return Participant(side, false);
});

// Paints the root window of |display| one colour.
bool PaintRoot(const std::string& display, unsigned long rgb) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x)
    return false;
  const Window root = DefaultRootWindow(x);
  XSetWindowBackground(x, root, rgb);
  XClearWindow(x, root);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

class ScreenShareTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (testing::RoomChild* child : {&viewer_, &sharer_}) {
      if (child->Write("leave"))
        child->Expect("left", nullptr, ChildLimitMs(5000));
    }
    for (const std::string& l : viewer_.lines())
      printf("viewer: %s\n", l.c_str());
    for (const std::string& l : sharer_.lines())
      printf("sharer: %s\n", l.c_str());
    viewer_.Stop();
    sharer_.Stop();
    server_.Stop();
  }

  // Starts the desktop, the server and both participants and shares the
  // sharer's desktop with the viewer.
  void Share() {
    signal(SIGPIPE, SIG_IGN);
    NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
    std::string error;
    ASSERT_TRUE(xvfb_.Start(&error)) << error;
    // Green: luma about 145 in the frames, far from black's 16.
    ASSERT_TRUE(PaintRoot(xvfb_.name(), 0x00FF00));
    ASSERT_TRUE(server_.StartServer(
        "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
        << "NYX_FIXTURES_DIR names tests/fixtures";
    ASSERT_TRUE(server_.StartChild("screen-viewer", &viewer_,
                                   {{"NYX_VIRTUAL_AV", "pattern=3"}}));
    ASSERT_TRUE(viewer_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
    ASSERT_TRUE(server_.StartChild(
        "screen-sharer", &sharer_,
        {{"NYX_VIRTUAL_AV", "pattern=4"}, {"DISPLAY", xvfb_.name()}}));
    ASSERT_TRUE(sharer_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
    ASSERT_TRUE(sharer_.Write("share"));
    std::string line;
    ASSERT_TRUE(sharer_.Expect("shared ", &line));
    EXPECT_EQ("shared 0", line);
    ASSERT_TRUE(sharer_.Expect("publish-result ", &line, ChildLimitMs(20000)));
    EXPECT_EQ("publish-result 0", line);
    ASSERT_TRUE(viewer_.Expect("subscribe ", &line, ChildLimitMs(20000)));
    EXPECT_EQ("subscribe 0 0", line);
    ASSERT_TRUE(viewer_.Expect("subscribed ", &line, ChildLimitMs(20000)));
    EXPECT_EQ("subscribed 0", line);
  }
  // What the viewer's render shows after |waitMs|: frames, luma, red.
  struct Box {
    int left = -1, top = -1, right = -1, bottom = -1, width = 0, height = 0;
  };
  void Check(int waitMs, int* frames, int* luma, int* red, Box* box = nullptr) {
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(waitMs));
    ASSERT_TRUE(viewer_.Write("check"));
    std::string line;
    ASSERT_TRUE(viewer_.Expect("frames ", &line, ChildLimitMs(10000)));
    Box seen;
    ASSERT_EQ(9, sscanf(line.c_str(), "frames %d %d %d %d %d %d %d %dx%d",
                        frames, luma, red, &seen.left, &seen.top, &seen.right,
                        &seen.bottom, &seen.width, &seen.height))
        << line;
    if (box)
      *box = seen;
  }

  nyx_os::XvfbServer xvfb_;
  testing::TwoProcessRoom server_;
  testing::RoomChild viewer_;
  testing::RoomChild sharer_;
};

TEST_F(ScreenShareTest, AViewerReceivesTheSharersDesktop) {
  ASSERT_NO_FATAL_FAILURE(Share());
  int frames = 0, luma = 0, red = 0;
  ASSERT_NO_FATAL_FAILURE(Check(4000, &frames, &luma, &red));
  EXPECT_GE(frames, 5);
  EXPECT_NEAR(145, luma, 20);
  EXPECT_EQ(0, red);
}

TEST_F(ScreenShareTest, ARectangleOverTheViewersRenderComesBackInTheShare) {
  ASSERT_NO_FATAL_FAILURE(Share());
  int frames = 0, luma = 0, red = 0;
  ASSERT_NO_FATAL_FAILURE(Check(3000, &frames, &luma, &red));
  ASSERT_EQ(0, red);
  std::string line;
  ASSERT_TRUE(sharer_.Write("annotate"));
  ASSERT_TRUE(sharer_.Expect("annotating ", &line, ChildLimitMs(10000)));
  EXPECT_EQ("annotating 0", line);
  ASSERT_TRUE(viewer_.Write("annotate"));
  ASSERT_TRUE(viewer_.Expect("annotating ", &line, ChildLimitMs(10000)));
  ASSERT_EQ("annotating 0", line);
  ASSERT_TRUE(viewer_.Expect("drawn", nullptr, ChildLimitMs(10000)));
  // The drawn rectangle comes back once the sharer's next frames carry it
  // across: looked for until it does.
  Box box;
  const long long until = testing::SteadyNowMs() + ChildLimitMs(10000);
  do {
    ASSERT_NO_FATAL_FAILURE(Check(250, &frames, &luma, &red, &box));
  } while (red <= 1000 && testing::SteadyNowMs() < until);
  // Only the border is looked for: without a compositing manager the X
  // server shows the overlay's transparent pixels as they are stored, so
  // the desktop under the annotation window comes out black.
  // The rectangle's border, scaled from the 800 x 450 render onto the
  // shared desktop and captured with it: (200, 110)-(600, 340) there, an
  // 8-pixel pen, about (320, 176)-(960, 544) on a 1280 x 720 picture.
  EXPECT_GT(red, 1000);
  ASSERT_GT(box.width, 0);
  const double sx = box.width / 800.0;
  const double sy = box.height / 450.0;
  const int slack = 12;
  EXPECT_NEAR(200 * sx, box.left, slack);
  EXPECT_NEAR(110 * sy, box.top, slack);
  EXPECT_NEAR(600 * sx, box.right, slack);
  EXPECT_NEAR(340 * sy, box.bottom, slack);
}

}  // namespace
}  // namespace rtcimp
