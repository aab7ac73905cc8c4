// The video module live in one process: the engine joins a room of the test
// signalling server with a virtual camera that delivers moving grey bars;
// its preview is drawn into a child-window render on Xvfb and read back
// with xwd, and publishing it sends the camera and publication messages,
// which the server decodes with protoc. In a free room the same camera is
// published at the test media server, which counts its RTP.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render_view.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xwd_dump.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/video/testing/pattern_camera.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

// Last: it brings Xlib's macros (None, Bool), which clash with other names.
#include "nyx_os/testing/x11_test_desktop.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

const int kLimitMs = rtc::testing::SlowdownScaled(10000);
const char kCameraPath[] = "/dev/video-pattern";
const char kCameraName[] = "Pattern Cam";

// The number a media server reply gives |key| ("rtp_received=12"); -1
// when it is not there.
long long Counter(const std::string& line, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex(key + "=([0-9]+)")))
    return -1;
  return std::stoll(m[1].str());
}

// What the room and the video module report, one line each.
class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMVideo::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}

  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& id) override {
    Add("status " + std::to_string(status) + " " + id);
  }
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    Add("published " + camera.id);
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera& camera) override {
    Add("unpublished " + camera.id);
  }
  void onSubscribeResult(int, const std::string&) override {}
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int result, const std::string& id) override {
    Add("publishLocal " + std::to_string(result) + " " + id);
  }
  void onUnpublishLocalResult(int result, const std::string& id) override {
    Add("unpublishLocal " + std::to_string(result) + " " + id);
  }

  bool Wait(const std::string& event, int limitMs = kLimitMs) {
    return rtcbase::testing::PumpMainThreadUntil([&] { return Has(event); },
                                                 limitMs);
  }
  bool Has(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  Lines All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  std::mutex mutex_;
  Lines events_;
};

// The server's event lines, kept as they come.
class ServerLines {
 public:
  explicit ServerLines(rtcbase::testing::FixtureProcess* server)
      : server_(server) {}
  // The first line since the start holding every one of |needles|; the
  // main thread's work runs while it waits.
  bool WaitFor(const Lines& needles, std::string* found = nullptr) {
    auto holds = [&](const std::string& line) {
      for (const std::string& needle : needles) {
        if (line.find(needle) == std::string::npos)
          return false;
      }
      return true;
    };
    for (const std::string& line : seen_) {
      if (holds(line)) {
        if (found)
          *found = line;
        return true;
      }
    }
    return ReadUntil(holds, found);
  }
  // The next line to come holding |needle|, however many lines already
  // hold it.
  bool WaitForNew(const std::string& needle, std::string* found) {
    return ReadUntil(
        [&](const std::string& line) {
          return line.find(needle) != std::string::npos;
        },
        found);
  }
  const Lines& seen() const { return seen_; }

 private:
  // Reads lines (kept) until one satisfies |holds| or the limit passes.
  bool ReadUntil(const std::function<bool(const std::string&)>& holds,
                 std::string* found) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(kLimitMs);
    while (std::chrono::steady_clock::now() < end) {
      rtcbase::testing::PumpMainThreadPending();
      std::string line;
      if (!server_->ReadLine(&line, 10))
        continue;
      seen_.push_back(line);
      if (holds(line)) {
        if (found)
          *found = line;
        return true;
      }
    }
    return false;
  }

  rtcbase::testing::FixtureProcess* server_;
  Lines seen_;
};

// The "decoded" text of a server event line, unescaped.
std::string Decoded(const std::string& line) {
  const size_t at = line.find("\"decoded\": \"");
  if (at == std::string::npos)
    return std::string();
  std::string text;
  for (size_t i = at + 12; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      text += line[i] == 'n' ? '\n' : line[i];
    } else {
      text += line[i];
    }
  }
  return text;
}

// The child-window picture shows the camera's eight bars: the picture
// (4:3, letterboxed into the 1280x720 window) is 960 wide from x 160, so
// bar i is 120 wide from 160 + 120 i. Each bar is one grey down its
// height, the eight greys step evenly, and they rise from left to right
// but for one wrap (the bars move one place a second). Greys come
// through the limited video range, so the two darkest bars both show
// black or nearly so: a step may be as small as 12.
bool ShowsBars(const std::vector<uint32_t>& rgb, std::string* why) {
  std::vector<int> greys;
  for (int bar = 0; bar < 8; ++bar) {
    const int x = 160 + 120 * bar + 60;
    int grey = -1;
    for (int y : {120, 360, 600}) {
      const uint32_t p = rgb[static_cast<size_t>(y) * 1280 + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 24) {
        *why = "bar " + std::to_string(bar) + " is not grey";
        return false;
      }
      if (grey >= 0 && std::abs(grey - g) > 12) {
        *why = "bar " + std::to_string(bar) + " is not one grey";
        return false;
      }
      grey = g;
    }
    greys.push_back(grey);
  }
  int wraps = 0;
  for (int i = 0; i < 8; ++i) {
    const int step = greys[(i + 1) % 8] - greys[i];
    if (step < 0)
      ++wraps;
    else if (step < 12 || step > 48)
      wraps += 2;
  }
  if (wraps != 1) {
    *why = "greys";
    for (int g : greys)
      *why += " " + std::to_string(g);
    return false;
  }
  return true;
}

class LiveVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
    ASSERT_TRUE(desktop_.Start());
    camera_.reset(new testing::PatternCameraScope(kCameraPath, kCameraName));
    ASSERT_TRUE(testing::StartSignalServer(&server_, &port_));
  }
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& e : events_.All())
        printf("event: %s\n", e.c_str());
      for (const std::string& l : lines_.seen())
        printf("server: %s\n", l.substr(0, 400).c_str());
    }
    if (room_) {
      vexo::nyx::IMVideo::getVideo(room_)->setListener(nullptr);
      room_->leave(0);
      room_->release();
    }
    if (view_)
      vexo::nyx::IVideoRenderView::DestroyVideoRenderView(view_);
    if (engine_) {
      engine_->release();
      NYXEngineImp::setOemPartnerName("");
    }
    server_.Stop();
    camera_.reset();
  }

  // Room mode with |options| (JSON members), the engine, and u1 joined.
  void Joined(const std::string& options) {
    ASSERT_TRUE(server_.Write("{\"cmd\": \"room\", \"on\": true, " + options +
                              "}"));
    engine_ = testing::StartRoomEngine(&engineListener_, port_, "video-live");
    ASSERT_NE(nullptr, engine_);
    room_ = vexo::nyx::IRoom::obtain("v-live", "u1");
    ASSERT_NE(nullptr, room_);
    room_->setListener(&events_);
    video_ = vexo::nyx::IMVideo::getVideo(room_);
    ASSERT_NE(nullptr, video_);
    ASSERT_EQ(0, video_->setListener(&events_));
    vexo::nyx::User user;
    user.userId = "u1";
    user.userName = "Una";
    ASSERT_EQ(0, room_->join(user, "", nullptr));
    ASSERT_TRUE(events_.Wait("join 0"));
  }
  // The pattern camera as the module lists it.
  vexo::nyx::Camera PatternCamera() {
    std::vector<vexo::nyx::Camera> cameras;
    video_->getCameraDevice()->getLocalCameras(cameras);
    for (const vexo::nyx::Camera& camera : cameras) {
      if (camera.name == kCameraName)
        return camera;
    }
    return vexo::nyx::Camera();
  }
  // A child-window render over the whole test window.
  vexo::nyx::IVideoRender* WindowRender() {
    view_ = vexo::nyx::IVideoRenderView::CreateVideoRenderView(
        0, reinterpret_cast<void*>(static_cast<uintptr_t>(desktop_.parent())),
        false, true);
    if (!view_)
      return nullptr;
    vexo::nyx::IVideoRender* render = view_->CreateVideoRender(0, 0, 2, 0, 0,
                                                               1, 1);
    return view_->StartRender(0) == 0 ? render : nullptr;
  }
  // Dumps the window until it shows the bars; the last reason otherwise.
  bool WindowShowsBars(std::string* why) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(2 * kLimitMs);
    while (std::chrono::steady_clock::now() < end) {
      rtcbase::testing::PumpMainThreadPending();
      std::vector<uint32_t> rgb;
      int w = 0, h = 0;
      if (!nyx_os::test_tools::DumpWindow(
              desktop_.display_name(), desktop_.parent(),
              ::testing::TempDir() + "video_live.xwd", &w, &h, &rgb) ||
          w != 1280 || h != 720) {
        *why = "no dump";
        continue;
      }
      if (ShowsBars(rgb, why))
        return true;
    }
    return false;
  }

  nyx_os::test_tools::X11TestDesktop desktop_;
  std::unique_ptr<testing::PatternCameraScope> camera_;
  rtcbase::testing::FixtureProcess server_;
  ServerLines lines_{&server_};
  int port_ = 0;
  testing::NullEngineListener engineListener_;
  NYXEngineImp* engine_ = nullptr;
  vexo::nyx::IRoom* room_ = nullptr;
  vexo::nyx::IMVideo* video_ = nullptr;
  vexo::nyx::IVideoRenderView* view_ = nullptr;
  Events events_;
};

TEST_F(LiveVideoTest, APreviewShowsTheCameraAndPublishingAnnouncesIt) {
  Joined("\"mode\": \"p2pfree\"");
  const vexo::nyx::Camera camera = PatternCamera();
  ASSERT_FALSE(camera.id.empty());
  vexo::nyx::IVideoRender* render = WindowRender();
  ASSERT_NE(nullptr, render);

  ASSERT_EQ(0, video_->previewLocalCamera(camera, render));
  EXPECT_TRUE(video_->isLocalCameraInPreview(camera.id));
  std::string why;
  EXPECT_TRUE(WindowShowsBars(&why)) << why;

  // The join announced the camera; publishing it sends the publication.
  std::string line;
  ASSERT_TRUE(lines_.WaitFor({"\"ev\": \"record\"", "\"type\": 1001,"}, &line));
  const std::string added = Decoded(line);
  for (const std::string& field :
       {std::string("node_id: 1\n"), "id: \"" + camera.id + "\"",
        "name: \"" + std::string(kCameraName) + "\"",
        std::string("status: init"), std::string("type: Video")}) {
    EXPECT_NE(std::string::npos, added.find(field)) << field << "\n" << added;
  }
  ASSERT_EQ(0, video_->publishLocalCamera(camera));
  EXPECT_TRUE(events_.Wait("publishLocal 0 " + camera.id));
  ASSERT_TRUE(lines_.WaitFor({"\"ev\": \"record\"", "\"type\": 2005,"}, &line));
  const std::string published = Decoded(line);
  for (const std::string& field :
       {"resource_id: \"" + camera.id + "\"", std::string("owner_id: 1\n"),
        std::string("stream {"), std::string("type: video"),
        std::string("width: 640"), std::string("height: 480")}) {
    EXPECT_NE(std::string::npos, published.find(field))
        << field << "\n" << published;
  }
}

TEST_F(LiveVideoTest, InAFreeRoomTheMediaServerGetsRtpOnTheAnnouncedSsrcs) {
  const std::string program = testing::MediaServerProgram();
  ASSERT_FALSE(program.empty()) << "the media_server program is not built";
  Joined("\"mode\": \"free\", \"media_server\": \"" + program + "\"");
  std::string line;
  ASSERT_TRUE(lines_.WaitFor({"\"ev\": \"media\"", "\"line\": \"client "},
                             &line));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex("client (\\S+) ")));
  const std::string ufrag = m[1].str();

  const vexo::nyx::Camera camera = PatternCamera();
  ASSERT_FALSE(camera.id.empty());
  ASSERT_EQ(0, video_->publishLocalCamera(camera));
  EXPECT_TRUE(events_.Wait("publishLocal 0 " + camera.id));
  ASSERT_TRUE(lines_.WaitFor({"\"ev\": \"record\"", "\"type\": 2005,"}, &line));
  const std::string published = Decoded(line);
  std::vector<std::string> ssrcs;
  const std::regex ssrc("a=ssrc:([0-9]+) ");
  for (auto it = std::sregex_iterator(published.begin(), published.end(), ssrc);
       it != std::sregex_iterator(); ++it) {
    if (std::find(ssrcs.begin(), ssrcs.end(), (*it)[1].str()) == ssrcs.end())
      ssrcs.push_back((*it)[1].str());
  }
  ASSERT_FALSE(ssrcs.empty()) << published;
  // Every announced SSRC was published at the media server for this client.
  for (const std::string& s : ssrcs) {
    EXPECT_TRUE(lines_.WaitFor(
        {"\"line\": \"publish " + ufrag + " " + s + "\"", "\"reply\": \"ok\""}))
        << s;
  }

  // RTP arrives, all of it on those SSRCs: once they are published none is
  // dropped as another's. (The first packets of the camera can reach the
  // media server before the publication does, over the other path: those
  // are dropped, as a media server does, and counted before.)
  const std::string ask =
      "{\"cmd\": \"media\", \"line\": \"counters " + ufrag + "\"}";
  const std::string tag = "\"reply\": \"ok stun_requests";
  std::string counters;
  ASSERT_TRUE(server_.Write(ask));
  ASSERT_TRUE(lines_.WaitForNew(tag, &counters));
  const long long early = Counter(counters, "rtp_dropped");
  ASSERT_GE(early, 0) << counters;
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(2 * kLimitMs);
  while (Counter(counters, "rtp_received") < 60 &&
         std::chrono::steady_clock::now() < end) {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 200);
    ASSERT_TRUE(server_.Write(ask));
    ASSERT_TRUE(lines_.WaitForNew(tag, &counters));
  }
  printf("early drops %lld, then %s\n", early, counters.c_str());
  EXPECT_GE(Counter(counters, "rtp_received"), 60) << counters;
  EXPECT_EQ(early, Counter(counters, "rtp_dropped")) << counters;
  EXPECT_EQ(0, Counter(counters, "srtp_errors")) << counters;
  EXPECT_EQ(1, Counter(counters, "dtls")) << counters;
}

}  // namespace
}  // namespace rtcimp
