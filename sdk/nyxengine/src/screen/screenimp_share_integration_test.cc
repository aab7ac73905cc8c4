// Two engine processes in a peer-to-peer room of the test signalling
// server: u2, on an Xvfb desktop painted one colour, shares that desktop;
// u1 hears of the publication, subscribes, attaches a render and receives
// frames of that colour.
//
// Both participants are this program again, in the roles "screen-sharer"
// and "screen-viewer". Each prints "joined 0". The sharer, on "share",
// publishes its first desktop and prints "shared <result>", then
// "publish-result <code>". The viewer subscribes to the first screen
// published by another and prints "subscribe <result> <attach>" and
// "subscribed <code>"; on "check" it prints "frames <count> <luma>", the
// mean luma of the centre of the last frame. On "leave" each leaves and
// prints "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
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

// The number of frames rendered and the mean luma of the last one's
// centre.
class LumaKeeper : public vexo::nyx::IVideoRender {
 public:
  ~LumaKeeper() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame || !frame->GetYPlane())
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
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    luma_ = count ? static_cast<int>(sum / count) : 0;
  }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return "frames " + std::to_string(frames_) + " " + std::to_string(luma_);
  }

 private:
  std::mutex mutex_;
  int frames_ = 0;
  int luma_ = 0;
};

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
  LumaKeeper render;
  bool subscribed = false;
  size_t reported = 0;
  const auto each = [&] {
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
          rv = screen->publishScreen(s);
          break;
        }
      }
      side.Say("shared " + std::to_string(rv));
    } else if (command == "check") {
      side.Say(render.Report());
    }
  }
  screen->detachRender(&render);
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

  nyx_os::XvfbServer xvfb_;
  testing::TwoProcessRoom server_;
  testing::RoomChild viewer_;
  testing::RoomChild sharer_;
};

TEST_F(ScreenShareTest, AViewerReceivesTheSharersDesktop) {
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
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(4000));
  ASSERT_TRUE(viewer_.Write("check"));
  ASSERT_TRUE(viewer_.Expect("frames ", &line, ChildLimitMs(10000)));
  int frames = 0, luma = 0;
  ASSERT_EQ(2, sscanf(line.c_str(), "frames %d %d", &frames, &luma)) << line;
  EXPECT_GE(frames, 5) << line;
  EXPECT_NEAR(145, luma, 20) << line;
}

}  // namespace
}  // namespace rtcimp
