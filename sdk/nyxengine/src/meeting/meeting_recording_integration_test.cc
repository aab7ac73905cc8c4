// Two engine processes meet in a peer-to-peer room of the test signalling
// server, each with the virtual devices of NYX_VIRTUAL_AV (A's microphone
// plays 1 kHz, B's 440 Hz); both send H.264. B's stream session records
// A's camera and all audio of the room into an MP4: ffprobe shows H.264 at
// A's camera size and AAC at 16 kHz mono, the file lasts as long as the
// recording ran (from the first selection to the stop call, within half a
// second), and its audio carries A's tone.
//
// Both participants are this program again in the role "recording-peer":
// it prints "joined 0"; on "publish" it publishes camera and microphone
// and prints "published <camera> <microphone>"; once the other's camera is
// announced it subscribes and prints "subscribed <result>"; on "record
// <path>" it makes a file recorder of A's camera and all audio and prints
// "recording <create> <video> <audio>"; on "stop" it stops the recorder
// and prints "stopped <result> <milliseconds recorded>"; on "leave" it
// leaves and prints "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/roomimp.h"
#include "src/room/testing/room_test_server.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-meeting-recording";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRecordRate = 16000;
constexpr double kToneHz = 1000;
// A frequency nobody sends.
constexpr double kQuietHz = 1700;

class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMUserManager::IListener,
               public vexo::nyx::IMVideo::IListener,
               public vexo::nyx::IMAudio::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onUserJoinNotify(const vexo::nyx::User&) override {}
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus,
                                const std::string&) override {}
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo&) override {}
  void onOpenMicrophoneResult(int) override {}
  void onCloseMicrophoneResult(int) override {}
  void onSubscribeMicrophoneResult(int, const std::string&) override {}
  void onUnsubscribeMicrophoneResult(int, const std::string&) override {}
  void onCameraDataNotify(int,
                          const std::string&,
                          const std::string&) override {}
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera.id != ownCamera_ && remoteCamera_.empty())
      remoteCamera_ = camera.id;
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int, const std::string& deviceId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ownCamera_ = deviceId;
  }
  void onUnpublishLocalResult(int, const std::string&) override {}
  std::string remoteCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteCamera_;
  }

 private:
  std::mutex mutex_;
  std::string ownCamera_;
  std::string remoteCamera_;
};

int Peer(testing::ChildSide& side) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  const std::string userId = side.Get("NYX_RECORDING_USER");
  const std::string otherId = side.Get("NYX_RECORDING_OTHER");
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "recording");
  vexo::nyx::CameraCapability capability(kWidth, kHeight, 15);
  vexo::nyx::IRoom* room =
      engine &&
              engine->setOption(vexo::nyx::eo_camera_capability_default,
                                &capability) == 0 &&
              engine->setOption(vexo::nyx::eo_video_codec,
                                std::string("h264")) == 0
          ? vexo::nyx::IRoom::obtain(kRoom, userId)
          : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  Events events;
  room->setListener(&events);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(&events);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room);
  video->setListener(&events);
  audio->setListener(&events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  if (room->join(user, "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  bool subscribed = false;
  size_t reported = 0;
  const auto each = [&] {
    const std::vector<std::string> all = events.All();
    for (; reported < all.size(); ++reported) {
      if (all[reported].compare(0, 11, "subscribed ") == 0)
        side.Say(all[reported]);
    }
    const std::string camera = events.remoteCamera();
    if (!subscribed && !camera.empty()) {
      subscribed = true;
      video->subscribe(camera);
    }
  };
  std::string recorderId;
  std::chrono::steady_clock::time_point started;
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    StreamSession* session = static_cast<RoomImp*>(room)->getStreamSession();
    if (command == "publish") {
      side.Say("published " + std::to_string(video->publishLocalCamera()) +
               " " + std::to_string(audio->openMicrophone()));
    } else if (command.compare(0, 7, "record ") == 0 && session) {
      // The other's camera as the session names it.
      std::vector<MediaId> videos;
      session->getSubscribedMedias(videos, "video");
      MediaId camera;
      for (const MediaId& id : videos) {
        if (id.userId == otherId)
          camera = id;
      }
      recorderId.clear();
      const int made =
          session->createRecorder(command.substr(7), recorderId, true);
      // The recording runs from its first selection: nothing is recorded
      // while the recorder and its file are being made, which can take a
      // loaded machine some hundreds of milliseconds.
      started = std::chrono::steady_clock::now();
      const int selectedVideo =
          session->selectVideo4Recorder(recorderId, camera);
      const int selectedAudio = session->selectAllAudio4Recorder(recorderId);
      side.Say("recording " + std::to_string(made) + " " +
               std::to_string(selectedVideo) + " " +
               std::to_string(selectedAudio));
    } else if (command == "stop" && session) {
      // ... to the stop, which lets go of the media first and then closes
      // the file, again as long as the machine takes for it.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
      const int stopped = session->stopRecorder(recorderId);
      side.Say("stopped " + std::to_string(stopped) + " " + std::to_string(ms));
    }
  }
  room->leave(0);
  room->release();
  engine->release();
  std::ofstream(side.Get("NYX_RECORDING_LOG")) << log.Text();
  side.Say("left");
  return 0;
}

testing::ChildRole g_peer("recording-peer", &Peer);

std::string Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos)
    return std::string();
  const size_t end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

class MeetingRecordingTest : public testing::MeetingRunTest {
 protected:
  bool Start(testing::RoomChild* child,
             const std::string& own,
             const std::string& other,
             int tone) {
    const std::string base = ::testing::TempDir() + "recording_" + own + "_" +
                             std::to_string(getpid());
    files_.push_back(base + ".wav");
    files_.push_back(base + ".err");
    files_.push_back(base + ".log");
    return server_.StartChild(
        "recording-peer", child,
        {{"NYX_VIRTUAL_AV", "pattern=3,tone=" + std::to_string(tone) +
                                ",speaker=" + base + ".wav"},
         {"NYX_RECORDING_USER", own},
         {"NYX_RECORDING_OTHER", other},
         {"NYX_RECORDING_LOG", base + ".log"}},
        base + ".err");
  }

};

TEST_F(MeetingRecordingTest, BRecordsACameraAndAllAudioIntoAnMp4) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  ASSERT_TRUE(Start(&a_, "u1", "u2", static_cast<int>(kToneHz)));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start(&b_, "u2", "u1", 440));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  for (testing::RoomChild* child : {&a_, &b_}) {
    ASSERT_TRUE(child->Write("publish"));
    std::string line;
    ASSERT_TRUE(child->Expect("published ", &line));
    EXPECT_EQ("published 0 0", line);
  }
  std::string line;
  ASSERT_TRUE(b_.Expect("subscribed ", &line, ChildLimitMs(20000)));
  ASSERT_EQ("subscribed 0", line);
  // The first pictures and sound arrive. A loaded machine starts the sound
  // later: B's speaker is read again, a second apart, until A's tone is
  // there, so that the recording holds it; a recording started before
  // would test nothing.
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(2000));
  const std::string speaker = ::testing::TempDir() + "recording_u2_" +
                              std::to_string(getpid()) + ".wav";
  const auto waitUntil =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ChildLimitMs(60000));
  double heard = 0;
  while (true) {
    double own = 0;
    testing::StrongestTone(speaker, kToneHz, 440, &heard, &own);
    if (heard > 1000 || std::chrono::steady_clock::now() > waitUntil)
      break;
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 1000);
  }
  ASSERT_GT(heard, 1000) << "B never heard A's tone";

  const std::string path =
      ::testing::TempDir() + "recording_" + std::to_string(getpid()) + ".mp4";
  files_.push_back(path);
  ASSERT_TRUE(b_.Write("record " + path));
  ASSERT_TRUE(b_.Expect("recording ", &line, ChildLimitMs(10000)));
  ASSERT_EQ("recording 0 0 0", line);
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 4000);
  ASSERT_TRUE(b_.Write("stop"));
  ASSERT_TRUE(b_.Expect("stopped ", &line, ChildLimitMs(10000)));
  int stopped = -1;
  long ms = 0;
  ASSERT_EQ(2, sscanf(line.c_str(), "stopped %d %ld", &stopped, &ms)) << line;
  EXPECT_EQ(0, stopped);

  const std::string streams = testing::CommandOutput(
      "ffprobe -v error -show_entries stream=codec_type,codec_name,width,"
      "height,sample_rate,channels -of default=noprint_wrappers=1 '" +
      path + "' 2>&1");
  EXPECT_NE(std::string::npos, streams.find("codec_name=h264")) << streams;
  EXPECT_EQ(std::to_string(kWidth), Field(streams, "width")) << streams;
  EXPECT_EQ(std::to_string(kHeight), Field(streams, "height")) << streams;
  EXPECT_NE(std::string::npos, streams.find("codec_name=aac")) << streams;
  EXPECT_EQ("16000", Field(streams, "sample_rate")) << streams;
  EXPECT_EQ("1", Field(streams, "channels")) << streams;
  const double duration =
      atof(testing::CommandOutput(
               "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
               path + "'")
               .c_str());
  EXPECT_NEAR(ms / 1000.0, duration, 0.5);

  const std::string pcm = path + ".raw";
  files_.push_back(pcm);
  testing::CommandOutput("ffmpeg -nostdin -v error -y -i '" + path +
                         "' -f s16le -ac 1 -ar " + std::to_string(kRecordRate) +
                         " '" + pcm + "'");
  std::ifstream in(pcm, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GT(samples.size(), static_cast<size_t>(kRecordRate));
  const double tone = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kRecordRate, kToneHz);
  const double quiet = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kRecordRate, kQuietHz);
  EXPECT_GT(tone, 100 * (quiet + 1)) << tone << " " << quiet;
}

}  // namespace
}  // namespace rtcimp
