// Two engine processes meet in a peer-to-peer room of the test signalling
// server, each with the virtual devices of NYX_VIRTUAL_AV (A's microphone
// plays 1 kHz, B's 440 Hz); both send H.264. B's mix recorder takes A's
// camera, placed over the whole picture, and all sound of the room for
// ten seconds. The recording reads back its layout and media in order
// ("mergeview", "video-add", frames, "video-rmv"); turned into an MP4 it
// probes as H.264 at A's camera size and AAC, lasts the ten seconds within
// half a second, decodes without an error, and its sound carries A's tone.
// The MP4 is made by the recording library's kvf2mp4.
//
// Both participants are this program again in the role "mix-peer": it
// prints "joined 0"; on "publish" it publishes camera and microphone and
// prints "published <camera> <microphone>"; once the other's camera is
// announced it subscribes and prints "subscribed <result>"; on "mix
// <path>" it opens the mix recorder's file, sets its metadata and size,
// places the other's camera and starts, printing "mixing <init> <meta>
// <size> <video> <start>"; on "stop" it removes the camera, stops and
// prints "stopped <stop> <milliseconds recorded>"; on "leave" it leaves
// and prints "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/kvf.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_local_record.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-meeting-mix";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRecordMs = 10000;
constexpr int kRate = 16000;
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
  const std::string userId = side.Get("NYX_MIX_USER");
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "mix");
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
  vexo::nyx::IMixRecorder* mix =
      vexo::nyx::IMLocalRecord::getRecord(room)->getMixRecorder();
  std::chrono::steady_clock::time_point started;
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "publish") {
      side.Say("published " + std::to_string(video->publishLocalCamera()) +
               " " + std::to_string(audio->openMicrophone()));
    } else if (command.compare(0, 4, "mix ") == 0) {
      const int init = mix->initKvfFile(command.substr(4));
      const int meta = mix->addMetaData("roomid", room->getRoomId());
      const int size = mix->setMixerSize(kWidth, kHeight);
      const int placed = mix->addmodVideo(events.remoteCamera(), 0, 0, 0, 1, 1);
      started = std::chrono::steady_clock::now();
      const int start = mix->start();
      side.Say("mixing " + std::to_string(init) + " " + std::to_string(meta) +
               " " + std::to_string(size) + " " + std::to_string(placed) +
               " " + std::to_string(start));
    } else if (command == "stop") {
      mix->removeVideo(events.remoteCamera());
      const int stopped = mix->stop();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
      side.Say("stopped " + std::to_string(stopped) + " " + std::to_string(ms));
    }
  }
  room->leave(0);
  room->release();
  engine->release();
  std::ofstream(side.Get("NYX_MIX_LOG")) << log.Text();
  side.Say("left");
  return 0;
}

testing::ChildRole g_peer("mix-peer", &Peer);

std::string Field(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + "=");
  if (at == std::string::npos)
    return std::string();
  const size_t end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// What a recording holds, as the reader gives it back.
struct Recording {
  std::vector<std::string> order;  // commands, and "media" once per run of
                                   // video frames
  std::string roomId;
  int videoFrames = 0;
  int audioBlocks = 0;
  bool read = false;
};

Recording ReadRecording(const std::string& path) {
  Recording recording;
  IKvfReader* reader = IKvfReader::open(path);
  if (!reader)
    return recording;
  KvfRecord record;
  IKvfReader::Result result;
  while ((result = reader->next(&record)) == IKvfReader::kRecord) {
    if (record.kind == KvfRecord::kMeta && record.name == "roomid")
      recording.roomId = record.text;
    if (record.kind == KvfRecord::kCommand)
      recording.order.push_back(record.name);
    if (record.kind != KvfRecord::kMedia)
      continue;
    if (record.type != 2) {
      // The sound runs from the opening to the stop, past the video's
      // removal.
      ++recording.audioBlocks;
      continue;
    }
    if (recording.order.empty() || recording.order.back() != "media")
      recording.order.push_back("media");
    ++recording.videoFrames;
  }
  recording.read = result == IKvfReader::kEnd;
  IKvfReader::destroy(reader);
  return recording;
}

// The recording as an MP4, through the recording library's kvf2mp4;
// false when it did not write the file whole.
bool Kvf2Mp4(const std::string& kvf, const std::string& mp4) {
  return system((std::string(NYX_KVF2MP4) + " '" + kvf + "' '" + mp4 +
                 "' 2>/dev/null")
                    .c_str()) == 0;
}

class MeetingMixTest : public testing::MeetingRunTest {
 protected:
  bool Start(testing::RoomChild* child, const std::string& own, int tone) {
    const std::string base =
        ::testing::TempDir() + "mix_" + own + "_" + std::to_string(getpid());
    files_.push_back(base + ".wav");
    files_.push_back(base + ".err");
    files_.push_back(base + ".log");
    return server_.StartChild(
        "mix-peer", child,
        {{"NYX_VIRTUAL_AV", "pattern=3,tone=" + std::to_string(tone) +
                                ",speaker=" + base + ".wav"},
         {"NYX_MIX_USER", own},
         {"NYX_MIX_LOG", base + ".log"}},
        base + ".err");
  }
};

TEST_F(MeetingMixTest, BMixesACameraAndAllSoundIntoOneRecording) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  ASSERT_TRUE(Start(&a_, "u1", static_cast<int>(kToneHz)));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start(&b_, "u2", 440));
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
  // The first pictures and sound arrive.
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(2000));

  const std::string base =
      ::testing::TempDir() + "mix_" + std::to_string(getpid());
  const std::string kvf = base + ".kvf";
  const std::string mp4 = base + ".mp4";
  files_.push_back(kvf);
  files_.push_back(mp4);
  ASSERT_TRUE(b_.Write("mix " + kvf));
  ASSERT_TRUE(b_.Expect("mixing ", &line, ChildLimitMs(10000)));
  ASSERT_EQ("mixing 0 0 0 0 0", line);
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, kRecordMs);
  ASSERT_TRUE(b_.Write("stop"));
  ASSERT_TRUE(b_.Expect("stopped ", &line, ChildLimitMs(10000)));
  int stopped = -1;
  long ms = 0;
  ASSERT_EQ(2, sscanf(line.c_str(), "stopped %d %ld", &stopped, &ms)) << line;
  EXPECT_EQ(0, stopped);

  const Recording recording = ReadRecording(kvf);
  ASSERT_TRUE(recording.read) << kvf;
  EXPECT_EQ(kRoom, recording.roomId);
  EXPECT_EQ((std::vector<std::string>{"mergeview", "video-add", "media",
                                      "video-rmv"}),
            recording.order);
  // Ten seconds of 10 ms blocks; some 15 pictures a second.
  EXPECT_GT(recording.audioBlocks, kRecordMs / 10 * 9 / 10);
  EXPECT_GT(recording.videoFrames, kRecordMs / 1000 * 5);

  ASSERT_TRUE(Kvf2Mp4(kvf, mp4));
  const std::string streams = testing::CommandOutput(
      "ffprobe -v error -show_entries stream=codec_type,codec_name,width,"
      "height -of default=noprint_wrappers=1 '" +
      mp4 + "' 2>&1");
  EXPECT_NE(std::string::npos, streams.find("codec_name=h264")) << streams;
  EXPECT_EQ(std::to_string(kWidth), Field(streams, "width")) << streams;
  EXPECT_EQ(std::to_string(kHeight), Field(streams, "height")) << streams;
  EXPECT_NE(std::string::npos, streams.find("codec_name=aac")) << streams;
  const double duration = atof(
      testing::CommandOutput(
          "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
          mp4 + "'")
          .c_str());
  EXPECT_NEAR(kRecordMs / 1000.0, duration, 0.5) << ms;
  // Every frame decodes. The frames carry the times they reached the
  // recorder (a variable rate, bunched when the machine is busy): the null
  // output keeps them to the millisecond rather than on a grid of the
  // guessed frame rate, where two frames of one burst would share a tick.
  EXPECT_EQ("", testing::CommandOutput("ffmpeg -nostdin -v error -i '" + mp4 +
                                       "' -enc_time_base 1:1000 -f null - "
                                       "2>&1"));

  const std::string pcm = base + ".raw";
  files_.push_back(pcm);
  testing::CommandOutput("ffmpeg -nostdin -v error -y -i '" + mp4 +
                         "' -f s16le -ac 1 -ar " + std::to_string(kRate) +
                         " '" + pcm + "'");
  std::ifstream in(pcm, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GT(samples.size(), static_cast<size_t>(kRate));
  const double tone =
      webrtc::test::GoertzelPower(samples.data(), samples.size(), kRate, kToneHz);
  const double quiet = webrtc::test::GoertzelPower(samples.data(),
                                                   samples.size(), kRate,
                                                   kQuietHz);
  EXPECT_GT(tone, 100 * (quiet + 1)) << tone << " " << quiet;
}

}  // namespace
}  // namespace rtcimp
