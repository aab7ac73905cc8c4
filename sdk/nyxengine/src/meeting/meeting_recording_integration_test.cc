// Engine processes meet in a room of the test signalling server, each with
// the virtual devices of NYX_VIRTUAL_AV (A's microphone plays 1 kHz, B's
// 440 Hz, each camera its own pattern). B's stream session records A's
// camera and all audio of the room into an MP4: ffprobe shows A's codec at
// A's camera size and AAC at 16 kHz mono, the file lasts as long as the
// recording ran (from the first selection to the stop call, within half a
// second), its audio carries A's tone, and its pictures A's pattern.
// Two parties peer to peer sending H.264, and three through the media
// server with the engine's default codec, VP8.
//
// Every participant is this program again in the role "recording-peer"
// (NYX_RECORDING_CODEC names the codec it sends, empty for the engine's
// default): it prints "joined 0"; on "publish" it publishes camera and
// microphone and prints "published <camera> <microphone>"; once the
// other's camera (NYX_RECORDING_OTHER's) is announced it subscribes and
// prints "subscribed <result>"; on "record <path>" it makes a file
// recorder of A's camera and all audio and prints "recording <create>
// <video> <audio>" (on "localrecord <path>" the same through the room's
// local record module; on "realtime <path.kvf>" a local real-time recorder of
// the same, which writes the MP4 beside the recording, on "livecast
// <rtmp url>" a local livecast of the same, each printing "exporting
// <create> <audio> <video>"); on "stop" it stops the recorder
// (or the exporter) and prints "stopped <result> <milliseconds
// recorded>"; on "leave" it leaves and prints "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_local_record.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_stream_exporter.h"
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
#include "webrtc/base/testing/rtmp_servers.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-meeting-recording";
const char kRoomToken[] = "room-token-4c81e0";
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
  explicit Events(const std::string& other) : other_(other + "_") {}
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Camera ids are "<owner>_<suffix>".
    if (camera.id != ownCamera_ && remoteCamera_.empty() &&
        camera.id.compare(0, other_.size(), other_) == 0)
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
  const std::string other_;
  std::mutex mutex_;
  std::string ownCamera_;
  std::string remoteCamera_;
};

int Peer(testing::ChildSide& side) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  const std::string userId = side.Get("NYX_RECORDING_USER");
  const std::string otherId = side.Get("NYX_RECORDING_OTHER");
  const std::string codec = side.Get("NYX_RECORDING_CODEC");
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "recording");
  vexo::nyx::CameraCapability capability(kWidth, kHeight, 15);
  vexo::nyx::IRoom* room =
      engine &&
              engine->setOption(vexo::nyx::eo_camera_capability_default,
                                &capability) == 0 &&
              (codec.empty() ||
               engine->setOption(vexo::nyx::eo_video_codec, codec) == 0)
          ? vexo::nyx::IRoom::obtain(kRoom, userId)
          : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  Events events(otherId);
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
  std::string exporterId;
  // The recorder was made through the local record module.
  bool throughModule = false;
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
    } else if (command.compare(0, 12, "localrecord ") == 0) {
      vexo::nyx::IMLocalRecord* record =
          vexo::nyx::IMLocalRecord::getRecord(room);
      recorderId = "b-local";
      throughModule = true;
      const int made =
          record->createRecorder(command.substr(12), recorderId, true);
      started = std::chrono::steady_clock::now();
      const int selectedVideo =
          record->selectVideo4Recorder(recorderId, events.remoteCamera());
      const int selectedAudio = record->selectAllAudio4Recorder(recorderId);
      side.Say("recording " + std::to_string(made) + " " +
               std::to_string(selectedVideo) + " " +
               std::to_string(selectedAudio));
    } else if (command.compare(0, 9, "realtime ") == 0 ||
               command.compare(0, 9, "livecast ") == 0) {
      vexo::nyx::IMStreamExporter* exporter =
          vexo::nyx::IMStreamExporter::getExporter(room);
      const vexo::nyx::IMStreamExporter::ViewInfo view(kWidth, kHeight,
                                                      1000000);
      exporterId.clear();
      const int made =
          command[0] == 'r'
              ? exporter->createLocalRealtimeRecorder(exporterId,
                                                      command.substr(9), view)
              : exporter->createLocalLivecast(exporterId, command.substr(9),
                                              view);
      started = std::chrono::steady_clock::now();
      const int selectedAudio =
          exporter->selectAudio4Exporter(exporterId, vexo::NYX_userId_allUser);
      const int selectedVideo = exporter->selectSingleVideo4Exporter(
          exporterId, events.remoteCamera());
      side.Say("exporting " + std::to_string(made) + " " +
               std::to_string(selectedAudio) + " " +
               std::to_string(selectedVideo));
    } else if (command == "stop" && session) {
      // ... to the stop, which lets go of the media first and then closes
      // the file, again as long as the machine takes for it.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
      const int stopped =
          throughModule
              ? vexo::nyx::IMLocalRecord::getRecord(room)->stopRecorder(
                    recorderId)
          : exporterId.empty()
              ? session->stopRecorder(recorderId)
              : vexo::nyx::IMStreamExporter::getExporter(room)->stopExporter(
                    exporterId);
      exporterId.clear();
      throughModule = false;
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

// A participant: its user id, the one whose camera it subscribes to, its
// camera pattern and microphone tone.
struct Party {
  const char* user;
  const char* other;
  int pattern;
  int tone;
};
const Party kA = {"u1", "u2", 3, static_cast<int>(kToneHz)};
const Party kB = {"u2", "u1", 5, 440};
const Party kC = {"u3", "u1", 7, 700};

class MeetingRecordingTest : public testing::MeetingRunTest {
 protected:
  void StopPeers() override {
    if (c_.Write("leave"))
      c_.Expect("left", nullptr, ChildLimitMs(5000));
    for (const std::string& l : c_.lines())
      printf("c: %s\n", l.c_str());
    c_.Stop();
  }
  bool Start(testing::RoomChild* child,
             const Party& party,
             const std::string& codec) {
    const std::string base = ::testing::TempDir() + "recording_" + party.user +
                             "_" + std::to_string(getpid());
    files_.push_back(base + ".wav");
    files_.push_back(base + ".err");
    files_.push_back(base + ".log");
    return server_.StartChild(
        "recording-peer", child,
        {{"NYX_VIRTUAL_AV", "pattern=" + std::to_string(party.pattern) +
                                ",tone=" + std::to_string(party.tone) +
                                ",speaker=" + base + ".wav"},
         {"NYX_RECORDING_USER", party.user},
         {"NYX_RECORDING_OTHER", party.other},
         {"NYX_RECORDING_CODEC", codec},
         {"NYX_RECORDING_LOG", base + ".log"}},
        base + ".err");
  }
  // The signalling server in a free room whose media go through the
  // media server.
  void StartMediaServerRoom() {
    const std::string program = testing::MediaServerProgram();
    ASSERT_FALSE(program.empty()) << "the media_server program is not built";
    ASSERT_TRUE(server_.StartServer(
        std::string("{\"cmd\": \"room\", \"on\": true, \"mode\": "
                    "\"free\", \"room_token\": \"") +
        kRoomToken + "\", \"media_server\": \"" + program + "\"}"))
        << "NYX_FIXTURES_DIR names tests/fixtures";
    ASSERT_EQ(1u, server_.WaitForEvents("\"ev\": \"media_server\"", 1,
                                        ChildLimitMs(10000)))
        << "the media server did not start";
  }
  // A and B in a peer-to-peer room, each publishing |codec|, and B seeing
  // and hearing A.
  void MeetPeerToPeer(const std::string& codec) {
    ASSERT_TRUE(server_.StartServer(
        "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
        << "NYX_FIXTURES_DIR names tests/fixtures";
    ASSERT_NO_FATAL_FAILURE(Join(&a_, kA, codec));
    ASSERT_NO_FATAL_FAILURE(Join(&b_, kB, codec));
    for (testing::RoomChild* child : {&a_, &b_})
      ASSERT_NO_FATAL_FAILURE(Publish(child));
    ASSERT_NO_FATAL_FAILURE(BSeesAndHearsA());
  }
  void Join(testing::RoomChild* child,
            const Party& party,
            const std::string& codec) {
    ASSERT_TRUE(Start(child, party, codec));
    ASSERT_TRUE(child->Expect("joined 0", nullptr, ChildLimitMs(30000)));
  }
  static void Publish(testing::RoomChild* child) {
    std::string line;
    ASSERT_TRUE(child->Write("publish"));
    ASSERT_TRUE(child->Expect("published ", &line));
    EXPECT_EQ("published 0 0", line);
  }
  // B subscribed to A's camera, and has A's tone on its speaker: a loaded
  // machine starts the sound later, so B's speaker is read again, a second
  // apart, until A's tone is there, so that the recording holds it; a
  // recording started before would test nothing.
  void BSeesAndHearsA() {
    std::string line;
    ASSERT_TRUE(b_.Expect("subscribed ", &line, ChildLimitMs(20000)));
    ASSERT_EQ("subscribed 0", line);
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(2000));
    const std::string speaker = ::testing::TempDir() + "recording_u2_" +
                                std::to_string(getpid()) + ".wav";
    const auto waitUntil = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(ChildLimitMs(60000));
    double heard = 0;
    while (true) {
      double own = 0;
      testing::StrongestTone(speaker, kToneHz, 440, &heard, &own);
      if (heard > 1000 || std::chrono::steady_clock::now() > waitUntil)
        break;
      rtcbase::testing::PumpMainThreadUntil([] { return false; }, 1000);
    }
    ASSERT_GT(heard, 1000) << "B never heard A's tone";
  }
  // B records A's camera and all audio into |path| for |ms| (|how|
  // "record": a file recorder; "localrecord": one made through the local
  // record module; "realtime": a local real-time recorder, |path| its
  // recording; "livecast": a local livecast to the URL |path|), and the
  // stop answers |stopResult|; the time the recorder says it ran.
  long Record(const std::string& path,
              int ms,
              const std::string& how = "record",
              int stopResult = 0) {
    files_.push_back(path);
    std::string line;
    const char* said =
        how == "record" || how == "localrecord" ? "recording " : "exporting ";
    EXPECT_TRUE(b_.Write(how + " " + path));
    EXPECT_TRUE(b_.Expect(said, &line, ChildLimitMs(10000)));
    EXPECT_EQ(said + std::string("0 0 0"), line);
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, ms);
    EXPECT_TRUE(b_.Write("stop"));
    EXPECT_TRUE(b_.Expect("stopped ", &line, ChildLimitMs(10000)));
    int stopped = -1;
    long ran = 0;
    EXPECT_EQ(2, sscanf(line.c_str(), "stopped %d %ld", &stopped, &ran))
        << line;
    EXPECT_EQ(stopResult, stopped);
    return ran;
  }
  // The file holds |codec| at A's camera size and AAC at 16 kHz mono, and
  // A's sound (ExpectSoundOfA).
  void ExpectRecording(const std::string& path,
                       const std::string& codec,
                       long ranMs) {
    const std::string streams = testing::CommandOutput(
        "ffprobe -v error -show_entries stream=codec_type,codec_name,width,"
        "height,sample_rate,channels -of default=noprint_wrappers=1 '" +
        path + "' 2>&1");
    EXPECT_NE(std::string::npos, streams.find("codec_name=" + codec))
        << streams;
    EXPECT_EQ(std::to_string(kWidth), Field(streams, "width")) << streams;
    EXPECT_EQ(std::to_string(kHeight), Field(streams, "height")) << streams;
    EXPECT_NE(std::string::npos, streams.find("codec_name=aac")) << streams;
    EXPECT_EQ("16000", Field(streams, "sample_rate")) << streams;
    EXPECT_EQ("1", Field(streams, "channels")) << streams;
    ExpectSoundOfA(path, ranMs);
  }
  // The file lasts as long as the recording ran, and its sound decodes
  // without a word from ffmpeg and carries A's tone.
  void ExpectSoundOfA(const std::string& path, long ranMs) {
    const double duration = atof(
        testing::CommandOutput(
            "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
            path + "'")
            .c_str());
    EXPECT_NEAR(ranMs / 1000.0, duration, 0.5);

    const std::string pcm = path + ".raw";
    files_.push_back(pcm);
    EXPECT_EQ("", testing::CommandOutput("ffmpeg -nostdin -v error -y -i '" +
                                         path + "' -f s16le -ac 1 -ar " +
                                         std::to_string(kRecordRate) + " '" +
                                         pcm + "' 2>&1"))
        << path;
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
  // The recording's pictures, two a second, as ffmpeg decodes them.
  std::vector<std::string> Pictures(const std::string& path) {
    const std::string folder = path + ".frames";
    mkdir(folder.c_str(), 0700);
    testing::CommandOutput("ffmpeg -nostdin -v error -y -i '" + path +
                           "' -an -vf fps=2 '" + folder + "/f%03d.png' 2>&1");
    std::vector<std::string> paths;
    if (DIR* dir = opendir(folder.c_str())) {
      while (dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.')
          paths.push_back(folder + "/" + e->d_name);
      }
      closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
    files_.insert(files_.end(), paths.begin(), paths.end());
    folders_.push_back(folder);
    return paths;
  }
  // The codecs of |path|'s streams, one a line.
  static std::string Codecs(const std::string& path) {
    return testing::CommandOutput(
        "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
        path + "' 2>&1");
  }
  // Two pictures a second of some 4 s, most of them A's pattern (a
  // picture caught while the pattern moves may go unread), none B's or
  // C's; the counts go into the test's properties under |what|.
  void ExpectPicturesOfA(const std::string& path, const std::string& what) {
    const std::vector<std::string> pictures = Pictures(path);
    const int ofA = testing::FramesOfPattern(pictures, kA.pattern);
    RecordProperty(what + "pictures", static_cast<int>(pictures.size()));
    RecordProperty(what + "pictures_of_a", ofA);
    EXPECT_GE(pictures.size(), 6u) << path;
    EXPECT_GE(ofA * 2, static_cast<int>(pictures.size())) << path;
    EXPECT_EQ(0, testing::FramesOfPattern(pictures, kB.pattern)) << path;
    EXPECT_EQ(0, testing::FramesOfPattern(pictures, kC.pattern)) << path;
  }
  void TearDown() override {
    testing::MeetingRunTest::TearDown();
    for (const std::string& folder : folders_)
      rmdir(folder.c_str());
  }

  testing::RoomChild c_;
  std::vector<std::string> folders_;
};

TEST_F(MeetingRecordingTest, BRecordsACameraAndAllAudioIntoAnMp4) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  ASSERT_NO_FATAL_FAILURE(MeetPeerToPeer("h264"));

  const std::string path =
      ::testing::TempDir() + "recording_" + std::to_string(getpid()) + ".mp4";
  const long ran = Record(path, 4000);
  ExpectRecording(path, "h264", ran);
}

// A's H.265 camera cannot go into B's MP4: what the application hears of
// it is the stop of the local record module, which answers 1004. The file
// is still closed whole, with the sound alone: ffprobe reads one AAC track
// at 16 kHz mono and no video, and the track carries A's tone.
TEST_F(MeetingRecordingTest, AnH265CameraInAnMp4StopsWith1004) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  ASSERT_NO_FATAL_FAILURE(MeetPeerToPeer("h265"));

  const std::string path = ::testing::TempDir() + "recording_h265_" +
                           std::to_string(getpid()) + ".mp4";
  const long ran = Record(path, 2000, "localrecord", 1004);
  // Errors come with the streams, so that an unreadable file fails here.
  EXPECT_EQ("codec_name=aac\ncodec_type=audio\nsample_rate=16000\nchannels=1\n",
            testing::CommandOutput(
                "ffprobe -v error -show_entries stream=codec_type,codec_name,"
                "sample_rate,channels -of default=noprint_wrappers=1 '" +
                path + "' 2>&1"));
  ExpectSoundOfA(path, ran);
}

// The media server's meeting of three with the engine's default codec:
// A's VP8 camera goes into B's MP4 as it came (a vp08 track), and the
// recording's pictures show A's pattern, not B's or C's; so do those of a
// local real-time recorder's MP4 and of a local livecast's push, which
// carry the camera encoded again as H.264.
TEST_F(MeetingRecordingTest, ThreePartiesThroughTheServerRecordAVp8Camera) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg") &&
                       nyx_os::test_tools::OnPath("zbarimg") &&
                       nyx_os::test_tools::OnPath("nginx"),
                   "ffmpeg (ffprobe), zbarimg, nginx");
  ASSERT_NO_FATAL_FAILURE(StartMediaServerRoom());
  ASSERT_NO_FATAL_FAILURE(Join(&a_, kA, ""));
  ASSERT_NO_FATAL_FAILURE(Join(&b_, kB, ""));
  ASSERT_NO_FATAL_FAILURE(Join(&c_, kC, ""));
  for (testing::RoomChild* child : {&a_, &b_, &c_})
    ASSERT_NO_FATAL_FAILURE(Publish(child));
  ASSERT_NO_FATAL_FAILURE(BSeesAndHearsA());

  const std::string path = ::testing::TempDir() + "recording_vp8_" +
                           std::to_string(getpid()) + ".mp4";
  const long ran = Record(path, 4000);
  ExpectRecording(path, "vp8", ran);
  EXPECT_EQ("",
            testing::CommandOutput(
                "ffmpeg -nostdin -v error -i '" + path +
                "' -fps_mode passthrough -enc_time_base -1 -f null - 2>&1"));
  ExpectPicturesOfA(path, "");

  // A local real-time recorder of the same meeting: its MP4 carries H.264
  // (the VP8 camera encoded again) with A's pattern.
  const std::string kvf = ::testing::TempDir() + "recording_rt_" +
                          std::to_string(getpid()) + ".kvf";
  const std::string mp4 = kvf.substr(0, kvf.size() - 4) + ".mp4";
  files_.push_back(mp4);
  Record(kvf, 4000, "realtime");
  const std::string codecs = Codecs(mp4);
  EXPECT_NE(std::string::npos, codecs.find("h264")) << codecs;
  EXPECT_NE(std::string::npos, codecs.find("aac")) << codecs;
  ExpectPicturesOfA(mp4, "realtime_");

  // A local livecast of it to nginx: the server's recording is H.264 with
  // A's pattern too.
  char folder[] = "/tmp/recording_nginx_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  rtc::NginxRtmp nginx(folder);
  ASSERT_TRUE(nginx.ready()) << "nginx with the RTMP module";
  Record(nginx.url("cast"), 4000, "livecast");
  const std::string flv = nginx.Recording("cast", ChildLimitMs(10000));
  nginx.Stop();
  ASSERT_FALSE(flv.empty());
  const std::string pushed = Codecs(flv);
  EXPECT_NE(std::string::npos, pushed.find("h264")) << pushed;
  EXPECT_NE(std::string::npos, pushed.find("aac")) << pushed;
  ExpectPicturesOfA(flv, "livecast_");
  for (const char* left : {"nginx.conf", "nginx.pid", "error.log"})
    files_.push_back(std::string(folder) + "/" + left);
  files_.push_back(flv);
  folders_.push_back(folder);
}

}  // namespace
}  // namespace rtcimp
