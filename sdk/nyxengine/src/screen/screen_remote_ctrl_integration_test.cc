// Remote control of a shared desktop between whole engine processes in one
// room of the test signalling server, each on an Xvfb display of its own:
// u2 ("desk-sharer", on display B) shares its desktop; u1 ("desk-viewer")
// renders it in a video window on its own display and asks for control; u2
// accepts. xdotool's pointer moves and typing on u1's video window then
// reach u2's XTest injector: B's pointer stands at the mapped point and a
// small X client focused on B receives the typed characters. u3
// ("desk-forger") sends mouse and key commands with the pair's token
// straight to u2's node, and nothing on B moves.
//
// Each child prints "joined 0" once in the room. The sharer answers
// "share" with "shared <result>" and "publish-result <code>", and "accept"
// with "accepted <result>"; the viewer subscribes to the first screen that
// another publishes and prints "subscribe <result> <attach>" and then
// "first-frame" once its video window shows a frame, answers "painted"
// with "painted <1 when the window shows green> <its colour>" and
// "status" with "status <mode> <controller status> <controlled status>"
// (as does the sharer), "ask"
// with "asked <result>" and "xdotool ARGS" with "ran <exit is 0>"; the
// forger answers "forge" with "forged <mouse result> <key result>". Both
// sides print the remote-control events they hear as "heard <event>". On
// "leave" each leaves and prints "left".

#include <signal.h>
#include <stdio.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_video_render_view.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/testing/xwd_dump.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/remotectrlmessages.h"
#include "src/remotectrl/testing/remote_ctrl_room.h"
#include "src/room/roomimp.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "src/usermanager/usermanagerimp.h"

// Last: its macros name what gtest's headers use.
#include "nyx_os/testing/x11_test_desktop.h"
#include <X11/Xutil.h>

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-desk-control";

// The room's and the screen module's events as lines; a screen that
// another participant publishes is remembered.
class Heard : public vexo::nyx::IRoom::IListener,
              public vexo::nyx::IMScreen::IListener,
              public testing::EventLines {
 public:
  explicit Heard(const std::string& own) : own_(own) {}

  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onAppDataNotify(const vexo::String&, const vexo::String&) override {}

  void onScreenStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onScreenDataNotify(int, const std::string&, const std::string&) override {}
  void onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (screen.id.compare(0, own_.size() + 1, own_ + "_") != 0 &&
        remote_.empty())
      remote_ = screen.id;
  }
  void onUnpublishScreenNotify(const vexo::nyx::ScreenWindow&) override {}
  void onSubscribeResult(int, const std::string&) override {}
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishScreenResult(int result, const std::string&) override {
    Add("publish-result " + std::to_string(result));
  }
  void onUnpublishScreenResult(int, const std::string&) override {}

  std::string remote() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_;
  }

 private:
  const std::string own_;
  std::mutex mutex_;
  std::string remote_;
};

// Whether a render showed its first frame.
class FirstFrame : public vexo::nyx::IFirstFrameListener {
 public:
  void onFirstFrame(vexo::nyx::IVideoRender*) override { shown_ = true; }
  bool shown() const { return shown_.load(); }

 private:
  std::atomic<bool> shown_{false};
};

enum class Role { kSharer, kViewer, kForger };

int Participant(testing::ChildSide& side, Role role) {
  const std::string userId =
      role == Role::kSharer ? "u2" : role == Role::kViewer ? "u1" : "u3";
  // The viewer's video window lives on an Xvfb display of its own; the
  // sharer's desktop and injector are those of DISPLAY.
  nyx_os::test_tools::X11TestDesktop desktop;
  vexo::nyx::IVideoRenderView* view = nullptr;
  vexo::nyx::IVideoRender* render = nullptr;
  if (role == Role::kViewer) {
    if (!desktop.Start()) {
      side.Say("joined failed: no desktop");
      return 1;
    }
    view = vexo::nyx::IVideoRenderView::CreateVideoRenderView(
        0, reinterpret_cast<void*>(static_cast<uintptr_t>(desktop.parent())),
        false, true);
    render = view->CreateVideoRender(0, 0, 2, 0, 0, 1, 1);
    view->StartRender(0);
  }
  FirstFrame first;
  if (render)
    render->setFirstFrameListener(&first);
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "desk-control");
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(kRoom, userId) : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  Heard heard(userId);
  testing::RemoteCtrlEvents control;
  room->setListener(&heard);
  vexo::nyx::IMScreen* screen = vexo::nyx::IMScreen::getScreen(room);
  screen->setListener(&heard);
  vexo::nyx::IRemoteCtrl* remote =
      vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room);
  remote->getRemoteCtrllor()->setListener(&control);
  remote->getRemoteEnd()->setListener(&control);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  if (room->join(user, "", nullptr) != 0 || !heard.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");

  bool subscribed = false;
  bool firstSaid = false;
  size_t reported = 0;
  const auto each = [&] {
    for (const std::string& line : control.Take())
      side.Say("heard " + line);
    const std::vector<std::string> all = heard.All();
    for (; reported < all.size(); ++reported) {
      if (all[reported].compare(0, 5, "join ") != 0)
        side.Say(all[reported]);
    }
    if (!firstSaid && first.shown()) {
      firstSaid = true;
      side.Say("first-frame");
    }
    const std::string shared = heard.remote();
    if (role == Role::kViewer && !subscribed && !shared.empty()) {
      subscribed = true;
      const int rv = screen->subscribe(shared);
      side.Say("subscribe " + std::to_string(rv) + " " +
               std::to_string(screen->attachRender(shared, render)));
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
    } else if (command == "accept") {
      side.Say("accepted " +
               std::to_string(remote->getRemoteEnd()->DoApplyCtrl("u1", 1)));
    } else if (command == "ask") {
      side.Say("asked " +
               std::to_string(remote->getRemoteCtrllor()->ApplyCtrl("u2")));
    } else if (command == "status") {
      side.Say("status " + std::to_string(remote->getRemoteMode()) + " " +
               std::to_string(remote->getRemoteCtrllor()->getStatus()) + " " +
               std::to_string(remote->getRemoteEnd()->getStatus()));
    } else if (command == "painted") {
      // The shared desktop is B's green key window: wait until the video
      // window shows it (away from the middle, where B's cursor is drawn).
      bool green = false;
      uint32_t seen = 0;
      for (int i = 0; i < 100 && !green; ++i) {
        int w = 0, h = 0;
        std::vector<uint32_t> rgb;
        if (nyx_os::test_tools::DumpWindow(
                desktop.display_name(), desktop.parent(),
                ::testing::TempDir() + "desk_control_view.xwd", &w, &h,
                &rgb) &&
            w == 1280 && h == 720) {
          seen = rgb[150 * 1280 + 200];
          green = (seen >> 16 & 0xFF) < 64 && (seen >> 8 & 0xFF) > 192 &&
                  (seen & 0xFF) < 64;
        }
        if (!green)
          side.PumpUntil([] { return false; }, 100);
      }
      char hex[16];
      snprintf(hex, sizeof(hex), "%06x", seen);
      side.Say(std::string("painted ") + (green ? "1 " : "0 ") + hex);
    } else if (command.compare(0, 8, "xdotool ") == 0) {
      side.Say(std::string("ran ") + (desktop.Run(command) ? "1" : "0"));
    } else if (command == "forge") {
      // Everybody may compute the pair's token; only u1's node may use it.
      RoomImp* imp = static_cast<RoomImp*>(room);
      const int32_t self = imp->getUserManagerImp()->getNodeId("u3");
      const int32_t target = imp->getUserManagerImp()->getNodeId("u2");
      room_pdu::CmdCtrlMsg mouse;
      mouse.set_otype(remotectrl::kCommandMouse);
      mouse.set_token(remotectrl::PairToken("u1", "u2"));
      mouse.set_requestid(0);
      mouse.mutable_mousev()->set_mouset(0x0200);
      mouse.mutable_mousev()->set_x_pos(1000);
      mouse.mutable_mousev()->set_y_pos(600);
      room_pdu::CmdCtrlMsg key;
      key.set_otype(remotectrl::kCommandKeyboard);
      key.set_token(remotectrl::PairToken("u1", "u2"));
      key.set_requestid(0);
      key.mutable_keyv()->add_vv()->set_keyv('Z');
      const int sentMouse =
          imp->SendData(room_pdu::CMD_CTRL_MSG, 0, self, target,
                        room_pdu::SerializeBody(mouse));
      const int sentKey = imp->SendData(room_pdu::CMD_CTRL_MSG, 0, self,
                                        target, room_pdu::SerializeBody(key));
      side.Say("forged " + std::to_string(sentMouse) + " " +
               std::to_string(sentKey));
    }
  }
  if (render) {
    screen->detachRender(render);
    render->setFirstFrameListener(nullptr);
  }
  screen->setListener(nullptr);
  remote->getRemoteCtrllor()->setListener(nullptr);
  remote->getRemoteEnd()->setListener(nullptr);
  room->leave(0);
  room->release();
  engine->release();
  if (view) {
    view->StopRender(0);
    view->DeleteVideoRender(0);
    vexo::nyx::IVideoRenderView::DestroyVideoRenderView(view);
  }
  side.Say("left");
  return 0;
}

testing::ChildRole g_sharer("desk-sharer", [](testing::ChildSide& side) {
  return Participant(side, Role::kSharer);
});
testing::ChildRole g_viewer("desk-viewer", [](testing::ChildSide& side) {
  return Participant(side, Role::kViewer);
});
testing::ChildRole g_forger("desk-forger", [](testing::ChildSide& side) {
  return Participant(side, Role::kForger);
});

// A window that covers display B and holds its keyboard focus: the text
// typed into it.
class KeyClient {
 public:
  ~KeyClient() {
    if (x_)
      XCloseDisplay(x_);
  }
  bool Open(const std::string& display) {
    x_ = XOpenDisplay(display.c_str());
    if (!x_)
      return false;
    window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1280, 720,
                                  0, 0, 0x00FF00);
    XSelectInput(x_, window_, KeyPressMask | StructureNotifyMask);
    XMapWindow(x_, window_);
    // Focus goes only to a viewable window.
    XEvent event;
    do {
      XNextEvent(x_, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(x_, window_, RevertToParent, CurrentTime);
    XSync(x_, False);
    return true;
  }
  std::string Typed() {
    while (XPending(x_)) {
      XEvent event;
      XNextEvent(x_, &event);
      if (event.type != KeyPress)
        continue;
      char text[8];
      KeySym sym;
      const int n = XLookupString(&event.xkey, text, sizeof(text), &sym,
                                  nullptr);
      typed_.append(text, n > 0 ? static_cast<size_t>(n) : 0);
    }
    return typed_;
  }

 private:
  Display* x_ = nullptr;
  Window window_ = 0;
  std::string typed_;
};

// The pointer of |display| as xdotool reads it; false when it cannot.
bool PointerOf(const std::string& display, int* x, int* y) {
  const std::string line =
      "DISPLAY=" + display + " timeout 10 xdotool getmouselocation";
  FILE* out = popen(line.c_str(), "r");
  if (!out)
    return false;
  const bool read = fscanf(out, "x:%d y:%d", x, y) == 2;
  return pclose(out) == 0 && read;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
      text.append(buffer, n);
    fclose(f);
  }
  return text;
}

class DesktopControlTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (testing::RoomChild* child : {&forger_, &viewer_, &sharer_}) {
      if (child->Write("leave"))
        child->Expect("left", nullptr, ChildLimitMs(5000));
    }
    for (const auto& entry : {std::make_pair("viewer", &viewer_),
                              std::make_pair("sharer", &sharer_),
                              std::make_pair("forger", &forger_)}) {
      for (const std::string& l : entry.second->lines())
        printf("%s: %s\n", entry.first, l.c_str());
    }
    forger_.Stop();
    viewer_.Stop();
    sharer_.Stop();
    server_.Stop();
    // A sanitizer's report in a child shows only on its stderr.
    for (const std::string& path : errors_) {
      const std::string text = ReadAll(path);
      for (const char* report : {"ThreadSanitizer", "AddressSanitizer",
                                 "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(std::string::npos, text.find(report))
            << path << ":\n" << text;
    }
  }

  bool Start(const char* role,
             testing::RoomChild* child,
             std::map<std::string, std::string> environment) {
    errors_.push_back(::testing::TempDir() + "desk_control_" + role + ".err");
    return server_.StartChild(role, child, environment, errors_.back());
  }
  bool PointerAt(int x, int y, int limitMs) {
    int atX = -1, atY = -1;
    return rtcbase::testing::PumpMainThreadUntil(
        [&] {
          return PointerOf(b_.name(), &atX, &atY) && atX >= x - 1 &&
                 atX <= x + 1 && atY >= y - 1 && atY <= y + 1;
        },
        limitMs);
  }

  nyx_os::XvfbServer b_;
  KeyClient keys_;
  testing::TwoProcessRoom server_;
  testing::RoomChild viewer_;
  testing::RoomChild sharer_;
  testing::RoomChild forger_;
  std::vector<std::string> errors_;
};

TEST_F(DesktopControlTest, TheViewersWindowSteersTheSharedDesktopAndNoOneElse) {
  signal(SIGPIPE, SIG_IGN);
  for (const char* tool : {"Xvfb", "xdotool", "xwd"})
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(tool), tool);
  std::string error;
  ASSERT_TRUE(b_.Start(&error)) << error;
  ASSERT_TRUE(keys_.Open(b_.name()));
  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  ASSERT_TRUE(Start("desk-viewer", &viewer_, {{"NYX_VIRTUAL_AV", "pattern=3"}}));
  ASSERT_TRUE(viewer_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start("desk-sharer", &sharer_,
                    {{"NYX_VIRTUAL_AV", "pattern=4"}, {"DISPLAY", b_.name()}}));
  ASSERT_TRUE(sharer_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start("desk-forger", &forger_, {{"NYX_VIRTUAL_AV", "pattern=5"}}));
  ASSERT_TRUE(forger_.Expect("joined 0", nullptr, ChildLimitMs(30000)));

  ASSERT_TRUE(sharer_.Write("share"));
  std::string line;
  ASSERT_TRUE(sharer_.Expect("shared ", &line));
  EXPECT_EQ("shared 0", line);
  ASSERT_TRUE(sharer_.Expect("publish-result ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("publish-result 0", line);
  ASSERT_TRUE(viewer_.Expect("subscribe ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("subscribe 0 0", line);
  // Viewing the shared desktop made u1 a controller, sharing it made u2
  // the controlled side.
  ASSERT_TRUE(viewer_.Expect("first-frame", nullptr, ChildLimitMs(20000)));
  ASSERT_TRUE(viewer_.Write("painted"));
  ASSERT_TRUE(viewer_.Expect("painted ", &line, ChildLimitMs(30000)));
  ASSERT_EQ(0u, line.find("painted 1")) << line;
  ASSERT_TRUE(viewer_.Write("status"));
  ASSERT_TRUE(viewer_.Expect("status ", &line));
  EXPECT_EQ("status 10 0 0", line);
  ASSERT_TRUE(sharer_.Write("status"));
  ASSERT_TRUE(sharer_.Expect("status ", &line));
  EXPECT_EQ("status 11 0 0", line);

  ASSERT_TRUE(viewer_.Write("ask"));
  ASSERT_TRUE(viewer_.Expect("asked ", &line));
  EXPECT_EQ("asked 0", line);
  ASSERT_TRUE(sharer_.Expect("heard end onApplyCtrlNotify u1 u2 1002"));
  ASSERT_TRUE(sharer_.Write("accept"));
  ASSERT_TRUE(sharer_.Expect("accepted ", &line));
  EXPECT_EQ("accepted 0", line);
  ASSERT_TRUE(viewer_.Expect("heard ctrl onApplyCtrlResult u1 u2 1"));
  ASSERT_TRUE(viewer_.Write("status"));
  ASSERT_TRUE(viewer_.Expect("status ", &line));
  EXPECT_EQ("status 10 2003 0", line);
  ASSERT_TRUE(sharer_.Write("status"));
  ASSERT_TRUE(sharer_.Expect("status ", &line));
  EXPECT_EQ("status 11 0 2004", line);

  // The window is as large as B's desktop (1280 x 720): a point maps onto
  // itself, give or take the rounding of the normalised position.
  ASSERT_TRUE(viewer_.Write("xdotool mousemove 320 180"));
  ASSERT_TRUE(viewer_.Expect("ran ", &line));
  EXPECT_EQ("ran 1", line);
  EXPECT_TRUE(PointerAt(320, 180, ChildLimitMs(10000)));
  ASSERT_TRUE(viewer_.Write("xdotool mousemove 960 540"));
  ASSERT_TRUE(viewer_.Expect("ran ", &line));
  EXPECT_TRUE(PointerAt(960, 540, ChildLimitMs(10000)));

  // The click gives the video window the keyboard.
  ASSERT_TRUE(viewer_.Write("xdotool click 1"));
  ASSERT_TRUE(viewer_.Expect("ran ", &line));
  ASSERT_TRUE(viewer_.Write("xdotool type A!"));
  ASSERT_TRUE(viewer_.Expect("ran ", &line));
  EXPECT_EQ("ran 1", line);
  EXPECT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return keys_.Typed().size() >= 2; }, ChildLimitMs(10000)));
  EXPECT_EQ("A!", keys_.Typed());

  // Commands from a third participant, token or not, move nothing.
  ASSERT_TRUE(forger_.Write("forge"));
  ASSERT_TRUE(forger_.Expect("forged ", &line));
  EXPECT_EQ("forged 0 0", line);
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(1500));
  EXPECT_TRUE(PointerAt(960, 540, 100));
  EXPECT_EQ("A!", keys_.Typed());
}

}  // namespace
}  // namespace rtcimp
