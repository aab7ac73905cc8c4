// An application's own media enter a meeting through the importer: engine
// process A joins a free room of the test signalling server, whose media
// go through the test media server, as an importer; once B is there it
// enables sound and pictures and feeds an H.264 clip that ffmpeg made (the
// test pattern, 320x240 at 15 frames a second) and a 1 kHz tone that
// ffmpeg made, at their own pace. Engine process B subscribes to A's
// camera: its render shows the clip's pictures (each kept frame matches
// one of the clip's decoded frames) and its virtual speaker plays the
// tone, while A's own virtual microphone, replaced by the fed one, sends
// another tone that B must not hear.
//
// Both participants are this program again, in the roles "importer-source"
// (A) and "importer-viewer" (B). Each prints "joined 0". On "feed" A starts
// feeding and prints "feeding <camera> <microphone>" with the importer's
// answers to the first frame of each; on "check" it prints "fed <pictures
// taken> <pictures refused> <sound taken> <sound refused>". B subscribes to
// the first camera announced, prints "subscribe <result> <attach>", and on
// "check" prints "frames <rendered> <kept> <size>" and writes the kept
// frames as PGM files into its folder. On "leave" each leaves and prints
// "left".

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_avimporter.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-import";
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 15;
constexpr int kClipSeconds = 4;
constexpr int kToneRate = 48000;
constexpr int kToneHz = 1000;
constexpr int kOwnToneHz = 440;
// 10 ms of the tone per input call.
constexpr int kToneChunk = kToneRate / 100;

class ImporterEvents : public vexo::nyx::IAVImporter::IListener,
                       public testing::EventLines {
 public:
  void onStatusNotify(int status) override {
    Add("status " + std::to_string(status));
  }
  void onErrorNotify(int code) override {
    Add("error " + std::to_string(code));
  }
  void onJoinResult(int result) override {
    Add("join " + std::to_string(result));
  }
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// Feeds the clip (over and over) and the tone at their own pace from a
// thread of its own, as an application's media threads would.
class Feeder {
 public:
  Feeder(vexo::nyx::IAVImporter* importer,
         const std::vector<webrtc::testing::AccessUnit>& units,
         const std::vector<uint8_t>& tone)
      : importer_(importer), units_(units), tone_(tone) {}
  ~Feeder() { Stop(); }

  // The answers to the first picture and the first sound.
  std::string Start() {
    const int picture = FeedPicture(0);
    const int sound = FeedSound(0);
    thread_ = std::thread([this] { Run(); });
    return std::to_string(picture) + " " + std::to_string(sound);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(pictures_[0]) + " " + std::to_string(pictures_[1]) +
           " " + std::to_string(sounds_[0]) + " " + std::to_string(sounds_[1]);
  }

 private:
  void Run() {
    const auto start = std::chrono::steady_clock::now();
    size_t picture = 1, sound = 1;
    while (!stop_) {
      const auto now = std::chrono::steady_clock::now();
      const int64_t ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - start)
              .count();
      while (static_cast<int64_t>(picture) * 1000 / kFps <= ms)
        FeedPicture(picture++);
      while (static_cast<int64_t>(sound) * 10 <= ms)
        FeedSound(sound++);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int FeedPicture(size_t index) {
    const webrtc::testing::AccessUnit& au = units_[index % units_.size()];
    const int result =
        importer_->video_input264Frame(0, kWidth, kHeight, au.data.data(),
                                       static_cast<int32_t>(au.data.size()));
    std::lock_guard<std::mutex> lock(mutex_);
    ++pictures_[result == 0 ? 0 : 1];
    return result;
  }
  int FeedSound(size_t index) {
    const size_t bytes = kToneChunk * 2;
    const size_t chunks = tone_.size() / bytes;
    const uint8_t* data = tone_.data() + (index % chunks) * bytes;
    const int result = importer_->audio_inputPCMFrame(
        0, kToneRate, 1, data, static_cast<uint32_t>(bytes));
    std::lock_guard<std::mutex> lock(mutex_);
    ++sounds_[result == 0 ? 0 : 1];
    return result;
  }

  vexo::nyx::IAVImporter* importer_;
  const std::vector<webrtc::testing::AccessUnit>& units_;
  const std::vector<uint8_t>& tone_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  uint64_t pictures_[2] = {0, 0};
  uint64_t sounds_[2] = {0, 0};
};

int Source(testing::ChildSide& side) {
  webrtc::testing::AccessUnitReader reader(webrtc::kRtpVideoH264);
  const std::vector<uint8_t> tone = ReadFile(side.Get("NYX_IMPORT_TONE"));
  if (!reader.Open(side.Get("NYX_IMPORT_CLIP")) ||
      tone.size() < kToneChunk * 2) {
    side.Say("joined no-media");
    return 1;
  }
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "meeting");
  vexo::nyx::IAVImporter* importer =
      engine ? vexo::nyx::IAVImporter::obtain(kRoom) : nullptr;
  if (!importer) {
    side.Say("joined failed");
    return 1;
  }
  ImporterEvents events;
  importer->setListener(&events);
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "importer";
  if (importer->join(user) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    importer->release();
    engine->release();
    return 1;
  }
  side.Say("joined 0");
  Feeder feeder(importer, reader.units(), tone);
  bool feeding = false;
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000)) &&
         command != "leave") {
    if (command == "check")
      side.Say("fed " + feeder.Report());
    if (command == "feed" && !feeding) {
      // Enabled while joined: opened and published at once, now that B
      // is there to hear of it.
      feeding = true;
      importer->enableAudio(true);
      importer->enableVideo(true);
      side.Say("feeding " + feeder.Start());
    }
  }
  feeder.Stop();
  for (const std::string& line : events.All()) {
    if (line.compare(0, 6, "error ") == 0)
      side.Say(line);
  }
  importer->release();
  engine->release();
  side.Say("left");
  return 0;
}

class ViewerEvents : public vexo::nyx::IRoom::IListener,
                     public vexo::nyx::IMVideo::IListener,
                     public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onCameraDataNotify(int,
                          const std::string&,
                          const std::string&) override {}
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (remoteCamera_.empty())
      remoteCamera_ = camera.id;
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int, const std::string&) override {}
  void onUnpublishLocalResult(int, const std::string&) override {}

  std::string remoteCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteCamera_;
  }

 private:
  std::mutex mutex_;
  std::string remoteCamera_;
};

int Viewer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  ViewerEvents events;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "meeting");
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(kRoom, "u2") : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  room->setListener(&events);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  video->setListener(&events);
  vexo::nyx::User user;
  user.userId = "u2";
  user.userName = "viewer";
  if (room->join(user, "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  // A second for the decoder to settle, then two seconds' frames.
  testing::FrameKeeper render(kFps, 2 * kFps);
  bool subscribed = false;
  const auto each = [&] {
    if (subscribed)
      return;
    // A's camera may have been published before B joined: then it is
    // among the published cameras and no notice comes.
    std::string camera = events.remoteCamera();
    std::vector<vexo::nyx::Camera> published;
    if (camera.empty() && video->getPublishedCameras(published) == 0) {
      for (const vexo::nyx::Camera& c : published) {
        if (c.id.compare(0, 3, "u1_") == 0 || c.id == "u1")
          camera = c.id;
      }
    }
    if (!camera.empty()) {
      subscribed = true;
      const int attached = video->attachRender(camera, &render);
      side.Say("subscribe " + std::to_string(video->subscribe(camera)) + " " +
               std::to_string(attached));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "check") {
      render.Write(side.Get("NYX_IMPORT_FRAMES"));
      side.Say("frames " + std::to_string(render.rendered()) + " " +
               std::to_string(render.kept()) + " " + render.lastSize());
    }
  }
  video->detachRender(&render);
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

testing::ChildRole g_source("importer-source", &Source);
testing::ChildRole g_viewer("importer-viewer", &Viewer);

// The luma planes of a PGM file written by the frame keeper.
bool ReadPgm(const std::string& path, std::vector<uint8_t>* plane) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  const std::string header = "P5\n" + std::to_string(kWidth) + " " +
                             std::to_string(kHeight) + "\n255\n";
  if (bytes.size() != header.size() + kWidth * kHeight ||
      std::string(bytes.begin(), bytes.begin() + header.size()) != header)
    return false;
  plane->assign(bytes.begin() + header.size(), bytes.end());
  return true;
}

// The best PSNR of |plane| against the luma of any frame of |clip|, raw
// I420 frames one after another.
double BestPsnr(const std::vector<uint8_t>& plane,
                const std::vector<uint8_t>& clip) {
  const size_t size = kWidth * kHeight;
  double best = 0;
  for (size_t at = 0; at + size * 3 / 2 <= clip.size(); at += size * 3 / 2) {
    double sum = 0;
    for (size_t i = 0; i < size; ++i) {
      const double d = static_cast<double>(plane[i]) - clip[at + i];
      sum += d * d;
    }
    const double mse = sum / size;
    best = std::max(best, mse == 0 ? 99.0 : 10 * std::log10(255 * 255 / mse));
  }
  return best;
}

class ImporterMeetingTest : public testing::MeetingRunTest {
 protected:
  std::string File(const std::string& name) {
    const std::string path = ::testing::TempDir() + "importer_meeting_" + name +
                             "_" + std::to_string(getpid());
    files_.push_back(path);
    return path;
  }
  static bool Run(const std::string& command) {
    return system(command.c_str()) == 0;
  }

  // The whole run in a room that the server opens with |room|.
  void FeedAndCheck(const std::string& room);
};

void ImporterMeetingTest::FeedAndCheck(const std::string& room) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg with libx264");
  const std::string clip = File("clip.264");
  const std::string tone = File("tone.pcm");
  const std::string decoded = File("clip.y");
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_TRUE(
      Run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
          "-i testsrc=size=" +
          size + ":rate=" + std::to_string(kFps) + " -t " +
          std::to_string(kClipSeconds) +
          " -c:v libx264 -preset veryfast -bf 0 -g 15 -pix_fmt yuv420p "
          "-f h264 '" +
          clip + "'"));
  ASSERT_TRUE(Run("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                  clip + "' -f rawvideo -pix_fmt yuv420p '" + decoded + "'"));
  ASSERT_TRUE(Run(
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
      "-i sine=frequency=" +
      std::to_string(kToneHz) + ":sample_rate=" + std::to_string(kToneRate) +
      " -t 2 -ac 1 -f s16le '" + tone + "'"));
  char folder[] = "/tmp/importer_framesXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string frames = folder;

  ASSERT_TRUE(server_.StartServer(room));
  const std::string speaker = File("b.wav");
  ASSERT_TRUE(server_.StartChild(
      "importer-source", &a_,
      {{"NYX_VIRTUAL_AV", "pattern=7,tone=" + std::to_string(kOwnToneHz) +
                              ",speaker=" + File("a.wav")},
       {"NYX_IMPORT_CLIP", clip},

       {"NYX_IMPORT_TONE", tone}},
      File("a.err")));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(server_.StartChild(
      "importer-viewer", &b_,
      {
          {"NYX_VIRTUAL_AV", "pattern=9,tone=600,speaker=" + speaker},
          {"NYX_IMPORT_FRAMES", frames},
      },
      File("b.err")));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));

  ASSERT_TRUE(a_.Write("feed"));
  std::string line;
  ASSERT_TRUE(a_.Expect("feeding ", &line));
  // The capturers may not have started yet (1015); they exist (not 1008).
  EXPECT_EQ(std::string::npos, line.find("1008")) << line;
  ASSERT_TRUE(b_.Expect("subscribe ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("subscribe 0 0", line);

  // A loaded machine renders fewer frames a second: B is asked again, a
  // second apart, until it kept its frames or thirty seconds went by.
  int rendered = 0, kept = 0;
  char shown[32] = "";
  for (int round = 0;; ++round) {
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(1000));
    ASSERT_TRUE(b_.Write("check"));
    ASSERT_TRUE(b_.Expect("frames ", &line, ChildLimitMs(30000)));
    ASSERT_EQ(
        3, sscanf(line.c_str(), "frames %d %d %31s", &rendered, &kept, shown))
        << line;
    if (kept >= 2 * kFps || round == 30)
      break;
  }
  EXPECT_EQ(2 * kFps, kept) << line;
  EXPECT_EQ(size, std::string(shown)) << line;
  // The pictures are the clip's: passed on as they were encoded, each one
  // decodes to one of the clip's frames.
  const std::vector<uint8_t> source = ReadFile(decoded);
  ASSERT_GE(source.size(), static_cast<size_t>(kWidth * kHeight * kFps));
  int matching = 0;
  double worst = 99;
  for (int i = 0; i < kept; ++i) {
    std::vector<uint8_t> plane;
    const std::string path = frames + "/f" + std::to_string(i) + ".pgm";
    ASSERT_TRUE(ReadPgm(path, &plane)) << path;
    const double psnr = BestPsnr(plane, source);
    worst = std::min(worst, psnr);
    if (psnr > 40)
      ++matching;
    std::remove(path.c_str());
  }
  rmdir(folder);
  EXPECT_EQ(kept, matching) << "worst PSNR " << worst;

  ASSERT_TRUE(a_.Write("check"));
  ASSERT_TRUE(a_.Expect("fed ", &line));
  unsigned long pictures = 0, refusedPictures = 0, sounds = 0,
                refusedSounds = 0;
  ASSERT_EQ(4, sscanf(line.c_str(), "fed %lu %lu %lu %lu", &pictures,
                      &refusedPictures, &sounds, &refusedSounds))
      << line;
  EXPECT_GT(pictures, 2u * kFps) << line;
  EXPECT_GT(sounds, 200u) << line;
  // Only the first frames may come before the capturers started.
  EXPECT_LE(refusedPictures, 2u) << line;
  EXPECT_LE(refusedSounds, 10u) << line;

  // The fed tone is heard, A's own microphone is not: in the second of
  // everything B's speaker played where the fed tone is strongest. B's sound may start
  // later than its pictures on a loaded machine: its speaker is read again,
  // a second apart, until the tone is there or twenty seconds went by.
  double fed = 0, own = 0;
  for (int round = 0;; ++round) {
    testing::StrongestTone(speaker, kToneHz, kOwnToneHz, &fed, &own);
    if ((fed > 1000 && fed > 100 * (own + 1)) || round == 20)
      break;
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(1000));
  }
  EXPECT_GT(fed, 1000) << fed << " " << own;
  EXPECT_GT(fed, 100 * (own + 1)) << fed << " " << own;
}

// Through the media server: pictures encoded elsewhere are sent with the
// stream's own payload type there.
TEST_F(ImporterMeetingTest, FedPicturesAndSoundAreSeenAndHeardAtTheOtherSide) {
  const std::string program = testing::MediaServerProgram();
  ASSERT_FALSE(program.empty()) << "the media_server program is not built";
  FeedAndCheck(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"free\", "
      "\"room_token\": \"importer-token\", \"media_server\": \"" +
      program + "\"}");
}

// Peer to peer: the connection to the viewer negotiates the clip's H.264
// and sends it as it was encoded.
TEST_F(ImporterMeetingTest, FedPicturesAndSoundReachAPeerDirectly) {
  FeedAndCheck(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\", "
      "\"room_token\": \"importer-token\"}");
}

}  // namespace
}  // namespace rtcimp
