// The easy room's mixed picture in a meeting of the test signalling
// server: engine process A joins through an easy room that publishes its
// mix ("mixervid") in place of the camera, with the segment layout in a
// portrait picture of two 640x480 rows: A's own camera (virtual pattern 7)
// in the upper half, B's camera (pattern 9) in the lower half once A's
// mixer has subscribed it. Engine process B, an ordinary room, publishes
// its camera and renders A's only camera, the mix: zbarimg reads pattern 7
// in the upper half of B's frames and pattern 9 in the lower half.
//
// Both participants are this program again, in the roles "easy-mixer" (A)
// and "easy-viewer" (B); each prints "joined 0". On "publish" A sets the
// layout and publishes, printing "published <layout> <publish>", then
// "added <result>" once B's camera was announced and placed; B publishes
// its camera ("published <result>"), subscribes to the first camera
// announced ("subscribe <camera> <result> <attach>", "subscribed
// <result>") and on "check" prints "halves <rendered> <kept> <upper of 7>
// <lower of 9> <size>". On "leave" each leaves and prints "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-easy";
constexpr int kMixerPattern = 7;
constexpr int kViewerPattern = 9;
// The first frames are left out while the encoders find their rate.
constexpr int kSkippedFrames = 30;
constexpr size_t kKeptFrames = 60;

vexo::nyx::User UserOf(const std::string& userId) {
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return user;
}

NYXEngineImp* StartEngine(testing::ChildSide& side,
                          testing::NullEngineListener* listener) {
  // The engine's own log, kept beside the run's other files when it fails.
  const std::string log = side.Get("NYX_EASYROOM_LOG");
  if (!log.empty())
    vexo::nyx::INYXEngine::setLogParams("info", log);
  NYXEngineImp* engine =
      testing::StartRoomEngine(listener, side.port(), "meeting");
  // 640x480 at 30 frames a second, as the virtual camera gives them.
  vexo::nyx::CameraCapability capability(640, 480, 30);
  if (engine && engine->setOption(vexo::nyx::eo_camera_capability_default,
                                  &capability) != 0)
    return nullptr;
  return engine;
}

// --- A: the easy room

class MixerEvents : public vexo::nyx::IEasyRoom::IListener,
                    public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onUserJoinNotify(const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus,
                                const std::string&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const vexo::UserId& userId) override {
    Add("camera " + std::to_string(status) + " " + userId);
  }
  void onMediaResult(int event, int result) override {
    Add("media " + std::to_string(event) + " " + std::to_string(result));
  }
};

int Mixer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(side, &engineListener);
  vexo::nyx::IEasyRoom* easy =
      engine ? vexo::nyx::IEasyRoom::obtain(kRoom) : nullptr;
  MixerEvents events;
  if (!easy) {
    side.Say("joined failed");
    return 1;
  }
  easy->setListener(&events);
  easy->setVideoParams(vexo::nyx::CameraCapability(640, 480, 30));
  if (easy->setOption(1000, "true") != 0 ||
      easy->join(UserOf("u1"), nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IMVideoMixer* mixer = easy->getVideoMixer();
  bool published = false;
  bool added = false;
  const auto each = [&] {
    if (published && !added && events.Has("camera 2 u2")) {
      added = true;
      side.Say("added " + std::to_string(mixer->addSubVideo("u2")));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "publish" && !published) {
      published = true;
      const int layout =
          mixer->setMixerTypeaSize(vexo::nyx::vl_auto_segment, 640, 960);
      side.Say("published " + std::to_string(layout) + " " +
               std::to_string(easy->publishCamera()));
    }
  }
  easy->unpublishCamera();
  easy->leave(0);
  easy->release();
  engine->release();
  side.Say("left");
  return 0;
}

// --- B: an ordinary participant watching the mix

// Keeps the upper and the lower half of the Y planes of the frames
// rendered, |kKeptFrames| after the first |kSkippedFrames|.
class HalvesKeeper : public vexo::nyx::IVideoRender {
 public:
  ~HalvesKeeper() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame || !frame->GetYPlane() || frame->GetHeight() < 2)
      return;
    width_ = frame->GetWidth();
    height_ = frame->GetHeight();
    if (++rendered_ <= kSkippedFrames || upper_.size() >= kKeptFrames)
      return;
    const unsigned half = height_ / 2;
    std::string upper, lower;
    for (unsigned row = 0; row < 2 * half; ++row) {
      const char* line = reinterpret_cast<const char*>(
          frame->GetYPlane() + row * static_cast<unsigned>(frame->GetYPitch()));
      (row < half ? upper : lower).append(line, width_);
    }
    upper_.push_back(upper);
    lower_.push_back(lower);
  }
  // The kept halves as PGM files in |folder|.
  void Write(const std::string& folder,
             std::vector<std::string>* upper,
             std::vector<std::string>* lower) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < upper_.size(); ++i) {
      upper->push_back(WritePgm(folder + "/u" + std::to_string(i), upper_[i]));
      lower->push_back(WritePgm(folder + "/l" + std::to_string(i), lower_[i]));
    }
  }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(rendered_) + " " + std::to_string(upper_.size());
  }
  std::string Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(width_) + "x" + std::to_string(height_);
  }

 private:
  std::string WritePgm(const std::string& base, const std::string& bytes) {
    const std::string path = base + ".pgm";
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width_ << " " << height_ / 2 << "\n255\n" << bytes;
    return path;
  }

  std::mutex mutex_;
  int rendered_ = 0;
  unsigned width_ = 0;
  unsigned height_ = 0;
  std::vector<std::string> upper_;
  std::vector<std::string> lower_;
};

class ViewerEvents : public vexo::nyx::IRoom::IListener,
                     public vexo::nyx::IMVideo::IListener,
                     public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera.id.compare(0, 3, "u1_") == 0 && remote_.empty())
      remote_ = camera.id;
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int, const std::string&) override {}
  void onUnpublishLocalResult(int, const std::string&) override {}

  std::string remote() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remote_;
  }

 private:
  std::mutex mutex_;
  std::string remote_;
};

int Viewer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(side, &engineListener);
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(kRoom, "u2") : nullptr;
  ViewerEvents events;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  room->setListener(&events);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  video->setListener(&events);
  if (room->join(UserOf("u2"), "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  HalvesKeeper render;
  bool subscribed = false;
  size_t said = 0;
  const auto each = [&] {
    const std::vector<std::string> all = events.All();
    for (; said < all.size(); ++said) {
      if (all[said].compare(0, 11, "subscribed ") == 0)
        side.Say(all[said]);
    }
    const std::string camera = events.remote();
    if (!subscribed && !camera.empty()) {
      subscribed = true;
      const int attached = video->attachRender(camera, &render);
      side.Say("subscribe " + camera + " " +
               std::to_string(video->subscribe(camera)) + " " +
               std::to_string(attached));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "publish") {
      side.Say("published " + std::to_string(video->publishLocalCamera()));
    } else if (command == "check") {
      char folder[] = "/tmp/easyroom_halves_XXXXXX";
      std::vector<std::string> upper, lower;
      if (mkdtemp(folder))
        render.Write(folder, &upper, &lower);
      const int ofMixer = testing::FramesOfPattern(upper, kMixerPattern);
      const int ofViewer = testing::FramesOfPattern(lower, kViewerPattern);
      side.Say("halves " + render.Report() + " " + std::to_string(ofMixer) +
               " " + std::to_string(ofViewer) + " " + render.Size());
      for (const std::vector<std::string>* paths : {&upper, &lower}) {
        for (const std::string& path : *paths)
          std::remove(path.c_str());
      }
      rmdir(folder);
    }
  }
  video->detachRender(&render);
  video->unpublishLocalCamera();
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

testing::ChildRole g_mixer("easy-mixer", &Mixer);
testing::ChildRole g_viewer("easy-viewer", &Viewer);

class EasyRoomMeetingTest : public testing::MeetingRunTest {
 protected:
  bool Start(const char* role, testing::RoomChild* child, int pattern) {
    const std::string base = ::testing::TempDir() + "easyroom_" + role + "_" +
                             std::to_string(getpid());
    files_.push_back(base + ".wav");
    files_.push_back(base + ".err");
    files_.push_back(base + ".log");
    return server_.StartChild(
        role, child,
        {{"NYX_VIRTUAL_AV", "pattern=" + std::to_string(pattern) +
                                ",tone=440,speaker=" + base + ".wav"},
         {"NYX_EASYROOM_LOG", base + ".log"}},
        base + ".err");
  }
};

TEST_F(EasyRoomMeetingTest, TheMixShowsBothCamerasWhereTheLayoutPutsThem) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"));
  ASSERT_TRUE(Start("easy-mixer", &a_, kMixerPattern));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start("easy-viewer", &b_, kViewerPattern));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));

  std::string line;
  ASSERT_TRUE(a_.Write("publish"));
  ASSERT_TRUE(a_.Expect("published ", &line));
  EXPECT_EQ("published 0 0", line);
  ASSERT_TRUE(b_.Write("publish"));
  ASSERT_TRUE(b_.Expect("published ", &line));
  EXPECT_EQ("published 0", line);
  // B sees only the mix of A: the camera A publishes is "mixervid".
  ASSERT_TRUE(b_.Expect("subscribe ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("subscribe u1_mixervid 0 0", line);
  ASSERT_TRUE(b_.Expect("subscribed ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("subscribed 0", line);
  ASSERT_TRUE(a_.Expect("added ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("added 0", line);

  // A loaded machine renders fewer frames a second: B is asked again, a
  // second apart, until it kept enough or thirty more seconds went by.
  int rendered = 0, kept = 0, upper = 0, lower = 0;
  char size[32] = "";
  for (int round = 0;; ++round) {
    ASSERT_TRUE(b_.Write("check"));
    ASSERT_TRUE(b_.Expect("halves ", &line, ChildLimitMs(30000)));
    ASSERT_EQ(5, sscanf(line.c_str(), "halves %d %d %d %d %31s", &rendered,
                        &kept, &upper, &lower, size))
        << line;
    if ((upper >= 10 && lower >= 10) || round == 30)
      break;
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(1000));
  }
  // Each half shows its camera: B's picture joins the mix a little later
  // than A's own.
  EXPECT_GE(upper, 10) << line;
  EXPECT_GE(lower, 10) << line;
}

}  // namespace
}  // namespace rtcimp
