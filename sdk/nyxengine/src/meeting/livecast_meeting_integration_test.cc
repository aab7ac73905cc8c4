// The livecast in a meeting of the test signalling server: engine process
// A joins through an easy room that mixes its cameras into one picture,
// and its livecast, in a caster room of its own, attached to that easy
// room, pushes the mix and the room's mixed sound to nginx-rtmp on
// 127.0.0.1. Engine process B, an ordinary participant, publishes its
// camera and its virtual microphone's 1 kHz tone, which A's mix takes in.
// The server's recording is read back with ffprobe and ffmpeg: H.264 in
// the mix's size, AAC at 44.1 kHz mono, a key frame first, time stamps
// that never go back, the push's length, audio and video starting
// together, and B's tone in the sound.
//
// Both participants are this program again, in the roles "cast-mixer" (A)
// and "cast-peer" (B); each prints "joined 0". On "publish" B publishes
// its camera and microphone and prints "published <camera> <microphone>".
// On "cast <url>" A starts its livecast, attaches the easy room and pushes
// to <url>, printing "ready <init>" when the caster room is joined, then
// "cast <attach> <publish>"; it adds B's camera to the mix once it is
// announced ("added <result>"). On "stop" A unpublishes and prints
// "stopped <status> <errors heard>". On "leave" each leaves and prints
// "left".

#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_livecast.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/base/testing/rtmp_servers.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-cast";
const char kCasterRoom[] = "r-caster";
constexpr int kPeerToneHz = 1000;
constexpr int kMixerToneHz = 440;
constexpr int kMixWidth = 640;
constexpr int kMixHeight = 480;
constexpr int kCastRate = 44100;
// How long A pushes.
constexpr int kCastMs = 8000;

vexo::nyx::User UserOf(const std::string& userId) {
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return user;
}

NYXEngineImp* StartEngine(testing::ChildSide& side,
                          testing::NullEngineListener* listener) {
  NYXEngineImp* engine =
      testing::StartRoomEngine(listener, side.port(), "meeting");
  vexo::nyx::CameraCapability capability(kMixWidth, kMixHeight, 15);
  if (engine && engine->setOption(vexo::nyx::eo_camera_capability_default,
                                  &capability) != 0)
    return nullptr;
  return engine;
}

// --- A: the easy room and the livecast

class MixerEvents : public vexo::nyx::IEasyRoom::IListener,
                    public vexo::nyx::ILivecast::IListener,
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
  void onMediaResult(int, int) override {}
  // The livecast's.
  void onStatusNotify(int status) override {
    Add("cast-status " + std::to_string(status));
  }
  void onPublishStats(int, int) override {}
  void onErrorNotify(int code, const std::string&) override {
    Add("cast-error " + std::to_string(code));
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
  easy->setVideoParams(vexo::nyx::CameraCapability(kMixWidth, kMixHeight, 15));
  if (easy->setOption(1000, "true") != 0 ||
      easy->join(UserOf("u1"), nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  // The mix: the cameras side by side in segments of one picture.
  if (easy->getVideoMixer()->setMixerTypeaSize(vexo::nyx::vl_auto_segment,
                                               kMixWidth, kMixHeight) != 0) {
    side.Say("joined no-layout");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::ILivecast* cast = nullptr;
  bool added = false;
  const auto each = [&] {
    if (cast && !added && events.Has("camera 2 u2")) {
      added = true;
      side.Say("added " +
               std::to_string(easy->getVideoMixer()->addSubVideo("u2")));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command.compare(0, 5, "cast ") == 0 && !cast) {
      // The application manages its rooms: the caster id is the room id.
      bool asCaster = true;
      engine->setOption(vexo::nyx::eo_livecast_room_as_caster, &asCaster);
      vexo::nyx::ILivecast::setLivecastId(kCasterRoom);
      cast = vexo::nyx::ILivecast::Instance();
      const int init = cast ? cast->init(&events) : -1;
      const bool ready =
          init == 0 && events.Wait("cast-status 2", ChildLimitMs(20000));
      side.Say("ready " + std::to_string(ready ? init : -1));
      if (!ready)
        continue;
      const int attached = cast->attachRoom(easy);
      const int published = cast->publisRTMP(command.substr(5));
      side.Say("cast " + std::to_string(attached) + " " +
               std::to_string(published));
    }
    if (command == "stop" && cast) {
      cast->unpublish();
      int errors = 0;
      for (const std::string& line : events.All())
        errors += line.compare(0, 11, "cast-error ") == 0 ? 1 : 0;
      side.Say("stopped " + std::to_string(cast->getStatus()) + " " +
               std::to_string(errors));
    }
  }
  for (const std::string& line : events.All()) {
    if (line.compare(0, 11, "cast-error ") == 0)
      side.Say(line);
  }
  if (cast)
    cast->uninit();
  easy->leave(0);
  easy->release();
  engine->release();
  side.Say("left");
  return 0;
}

// --- B: an ordinary participant with a camera and a tone

class PeerEvents : public vexo::nyx::IRoom::IListener,
                   public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
};

int Peer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(side, &engineListener);
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(kRoom, "u2") : nullptr;
  PeerEvents events;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  room->setListener(&events);
  if (room->join(UserOf("u2"), "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room);
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000)) &&
         command != "leave") {
    if (command == "publish")
      side.Say("published " + std::to_string(video->publishLocalCamera()) +
               " " + std::to_string(audio->openMicrophone()));
  }
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

testing::ChildRole g_mixer("cast-mixer", &Mixer);
testing::ChildRole g_peer("cast-peer", &Peer);

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  std::string field;
  while (std::getline(in, field, sep)) {
    if (!field.empty())
      fields.push_back(field);
  }
  return fields;
}

class LivecastMeetingTest : public testing::MeetingRunTest {
 protected:
  void StopPeers() override { nginx_.reset(); }
  std::string File(const std::string& name) {
    const std::string path = ::testing::TempDir() + "livecast_meeting_" + name +
                             "_" + std::to_string(getpid());
    files_.push_back(path);
    return path;
  }
  std::unique_ptr<rtc::NginxRtmp> nginx_;
};

TEST_F(LivecastMeetingTest, TheAttachedEasyRoomsMixAndSoundReachNginx) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  for (const char* tool : {"nginx", "ffprobe", "ffmpeg"})
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(tool), tool);
  if (HasFatalFailure())
    return;
  char folder[] = "/tmp/livecast_meetingXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string dir = folder;
  nginx_.reset(new rtc::NginxRtmp(dir));
  ASSERT_TRUE(nginx_->ready());

  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"));
  ASSERT_TRUE(server_.StartChild(
      "cast-mixer", &a_,
      {{"NYX_VIRTUAL_AV", "pattern=7,tone=" + std::to_string(kMixerToneHz) +
                              ",speaker=" + File("a.wav")}},
      File("a.err")));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(server_.StartChild(
      "cast-peer", &b_,
      {{"NYX_VIRTUAL_AV", "pattern=9,tone=" + std::to_string(kPeerToneHz) +
                              ",speaker=" + File("b.wav")}},
      File("b.err")));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));

  std::string line;
  ASSERT_TRUE(b_.Write("publish"));
  ASSERT_TRUE(b_.Expect("published ", &line));
  EXPECT_EQ("published 0 0", line);
  ASSERT_TRUE(a_.Write("cast " + nginx_->url("mix")));
  ASSERT_TRUE(a_.Expect("ready ", &line, ChildLimitMs(30000)));
  ASSERT_EQ("ready 0", line);
  ASSERT_TRUE(a_.Expect("cast ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("cast 0 0", line);
  ASSERT_TRUE(a_.Expect("added ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("added 0", line);
  // Longer under a sanitizer, which slows the media down.
  const int castMs = ChildLimitMs(kCastMs);
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, castMs);
  ASSERT_TRUE(a_.Write("stop"));
  ASSERT_TRUE(a_.Expect("stopped ", &line, ChildLimitMs(20000)));
  // Published until the stop, and no error on the way.
  EXPECT_EQ("stopped 2 0", line);
  // The caster leaves with its camera released, its process whole.
  ASSERT_TRUE(a_.Write("leave"));
  ASSERT_TRUE(a_.Expect("left", nullptr, ChildLimitMs(20000)));

  const std::string flv = nginx_->Recording("mix", 10000);
  ASSERT_FALSE(flv.empty()) << "no recording in " << dir;
  files_.push_back(flv);
  const std::string streams = testing::CommandOutput(
      "ffprobe -v error -show_entries stream=codec_type,codec_name,width,"
      "height,sample_rate,channels -of csv=p=0 '" +
      flv + "' 2>&1");
  EXPECT_NE(std::string::npos,
            streams.find("h264,video," + std::to_string(kMixWidth) + "," +
                         std::to_string(kMixHeight)))
      << streams;
  EXPECT_NE(std::string::npos, streams.find("aac,audio,44100,1")) << streams;

  // A key frame first, time stamps that never go back, both kinds from
  // the start, the push's length.
  std::map<std::string, double> first, last;
  bool keyFirst = false, sawVideo = false, ordered = true;
  for (const std::string& packet :
       Split(testing::CommandOutput("ffprobe -v error -show_entries "
                                    "packet=codec_type,dts_time,flags "
                                    "-of csv=p=0 '" +
                                    flv + "' 2>&1"),
             '\n')) {
    const std::vector<std::string> f = Split(packet, ',');
    if (f.size() < 3)
      continue;
    const double dts = atof(f[1].c_str());
    if (f[0] == "video" && !sawVideo) {
      sawVideo = true;
      keyFirst = f[2].find('K') == 0;
    }
    if (last.count(f[0]) && dts < last[f[0]]) {
      ordered = false;
      ADD_FAILURE() << f[0] << " goes back from " << last[f[0]] << " to "
                    << dts;
    }
    if (!first.count(f[0]))
      first[f[0]] = dts;
    last[f[0]] = dts;
  }
  ASSERT_TRUE(first.count("video") && first.count("audio")) << streams;
  EXPECT_TRUE(keyFirst);
  EXPECT_TRUE(ordered);
  // The first mixed picture comes from the dialog's mixer, which the
  // attachment starts: a little more slack than a pipeline fed directly.
  EXPECT_LT(fabs(first["video"] - first["audio"]), 0.3)
      << first["video"] << " " << first["audio"];
  const double seconds = std::max(last["video"], last["audio"]) -
                         std::min(first["video"], first["audio"]);
  EXPECT_GT(seconds, castMs / 1000.0 - 1.5) << seconds;
  EXPECT_LT(seconds, castMs / 1000.0 + 6) << seconds;

  // B's tone is in the cast sound, in its strongest second.
  const std::string raw = File("sound.raw");
  testing::CommandOutput("ffmpeg -v error -nostdin -y -i '" + flv +
                         "' -vn -f s16le -ac 1 -ar 44100 '" + raw + "' 2>&1");
  const std::string pcm = testing::CommandOutput("cat '" + raw + "'");
  const int16_t* samples = reinterpret_cast<const int16_t*>(pcm.data());
  const size_t count = pcm.size() / 2;
  double best = 0;
  for (size_t at = 0; at + kCastRate <= count; at += kCastRate / 2) {
    const double tone = webrtc::test::GoertzelPower(samples + at, kCastRate,
                                                    kCastRate, kPeerToneHz);
    const double quiet =
        webrtc::test::GoertzelPower(samples + at, kCastRate, kCastRate, 1700.0);
    best = std::max(best, tone / (quiet + 1));
  }
  EXPECT_GT(best, 1000) << best;
  // Kept with the run's other files when the test failed.
  if (!HasFailure()) {
    std::remove(flv.c_str());
    rmdir(folder);
  }
}

}  // namespace
}  // namespace rtcimp
