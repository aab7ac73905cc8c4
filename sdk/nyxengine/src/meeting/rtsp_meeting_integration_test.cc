// An RTSP source enters a meeting: GStreamer's test RTSP server serves
// colour bars and a 1 kHz tone; engine process A plays the stream with the
// SDK's RTSP client into an application-fed camera and the application-fed
// microphone, and publishes them in a peer-to-peer room of the test
// signalling server. Engine process B subscribes to A's camera: the frames
// at its render show the colour bars (probed per bar) and its virtual
// speaker plays the tone. A's own virtual microphone sends another tone,
// which B must not hear: the fed microphone replaced it.
//
// Both participants are this program again, in the roles "rtsp-source"
// (A) and "rtsp-viewer" (B). Each prints "joined 0". On "publish" A
// publishes the fed camera and microphone, starts the RTSP client and
// prints "published <camera> <enable> <microphone> <start>" and then
// "playing <result> <width>x<height>"; on "check" it prints "fed <bytes
// taken> <bytes refused>" of the sound it fed. B subscribes to the first
// camera announced and prints "subscribe <result> <attach>" and
// "subscribed <result>" (one that timed out is asked again,
// meeting_subscription.h); on "frames" it prints "frames
// <rendered> <kept> <showing the bars> <size> <probed luma>", on "check"
// that line and "tone <stream tone> <A's own tone>" (power ratios against
// a frequency nobody sends, in its loudest second). On "leave" each leaves
// and prints "left".
// With NYX_RTSP_LOG set, each writes the engine's log to that file.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_rtsp_client.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/meeting/testing/meeting_subscription.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-rtsp";
constexpr int kSpeakerRate = 48000;
constexpr int kStreamToneHz = 1000;
constexpr int kOwnToneHz = 440;
constexpr double kQuietHz = 1700;
// The frames kept for the probe: the first second is left out while the
// encoder finds its rate.
constexpr int kSkippedFrames = 15;
constexpr size_t kKeptFrames = 150;

// Luma of the seven full bars of the SMPTE pattern's upper part, left to
// right: grey, yellow, cyan, green, magenta, red, blue.
constexpr int kBarLuma[7] = {235, 210, 170, 145, 106, 81, 41};
constexpr int kBarSlack = 16;

// Whether a frame's upper part shows the bars: the luma at the middle of
// each bar, a third of the way down.
bool ShowsBars(const uint8_t* y, int pitch, unsigned width, unsigned height) {
  const unsigned row = height / 3;
  for (int bar = 0; bar < 7; ++bar) {
    const unsigned column = static_cast<unsigned>((2 * bar + 1) * width / 14);
    const int luma = y[row * static_cast<unsigned>(pitch) + column];
    if (std::abs(luma - kBarLuma[bar]) > kBarSlack)
      return false;
  }
  return true;
}

// Counts the frames rendered and, of those kept, the ones showing the bars.
class BarsProbe : public vexo::nyx::IVideoRender {
 public:
  ~BarsProbe() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame || ++rendered_ <= kSkippedFrames || kept_ >= kKeptFrames)
      return;
    const uint8_t* y = frame->GetYPlane();
    if (!y || frame->GetWidth() < 14 || frame->GetHeight() < 3)
      return;
    ++kept_;
    width_ = frame->GetWidth();
    height_ = frame->GetHeight();
    if (ShowsBars(y, frame->GetYPitch(), frame->GetWidth(), frame->GetHeight()))
      ++bars_;
    const unsigned row = height_ / 3;
    lumas_.clear();
    for (int bar = 0; bar < 7; ++bar) {
      const unsigned column = static_cast<unsigned>((2 * bar + 1) * width_ / 14);
      lumas_ += " " + std::to_string(y[row * frame->GetYPitch() + column]);
    }
  }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(rendered_) + " " + std::to_string(kept_) + " " +
           std::to_string(bars_) + " " + std::to_string(width_) + "x" +
           std::to_string(height_) + lumas_;
  }

 private:
  std::mutex mutex_;
  int rendered_ = 0;
  size_t kept_ = 0;
  size_t bars_ = 0;
  unsigned width_ = 0;
  unsigned height_ = 0;
  // The probed luma of the last frame kept.
  std::string lumas_;
};

class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMVideo::IListener,
               public vexo::nyx::RtspClient::IListenerStatus,
               public vexo::nyx::FakeVideoCapturer::Listener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus, const std::string&) override {}
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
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
  void onPublishLocalResult(int result, const std::string& deviceId) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ownCamera_ = deviceId;
    }
    Add("camera-published " + std::to_string(result));
  }
  void onUnpublishLocalResult(int, const std::string&) override {}
  // The RTSP client's.
  void onStartResult(int result, std::string, int width, int height) override {
    Add("playing " + std::to_string(result) + " " + std::to_string(width) +
        "x" + std::to_string(height));
  }
  void onStopResult(int, std::string) override {}
  // The fed camera's.
  bool onStart() override { return true; }
  void onStop() override {}

  std::string remoteCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteCamera_;
  }
  // The first line that begins with |prefix|; empty when none.
  std::string Find(const std::string& prefix) {
    for (const std::string& line : All()) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return line;
    }
    return std::string();
  }

 private:
  std::mutex mutex_;
  std::string ownCamera_;
  std::string remoteCamera_;
};

// Hands the RTSP client's sound on to the application-fed microphone and
// counts what it took and what it refused.
class CountingMicrophone : public vexo::nyx::FakeAudioCapturer {
 public:
  explicit CountingMicrophone(vexo::nyx::FakeAudioCapturer* inner)
      : inner_(inner) {}
  ~CountingMicrophone() override {}
  bool isRunning() override { return inner_->isRunning(); }
  int inputCapturedFrame(uint64_t timestamp,
                         int32_t sampleRate,
                         int32_t channels,
                         const void* data,
                         uint32_t length) override {
    const int result =
        inner_->inputCapturedFrame(timestamp, sampleRate, channels, data, length);
    std::lock_guard<std::mutex> lock(mutex_);
    (result == 0 ? taken_ : refused_) += length;
    return result;
  }
  int inputAACFrame(uint64_t, int32_t, int32_t, const void*, uint32_t,
                    int32_t) override {
    return 1004;
  }
  int enable(bool on) override { return inner_->enable(on); }
  std::string Report() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(taken_) + " " + std::to_string(refused_);
  }

 private:
  vexo::nyx::FakeAudioCapturer* inner_;
  std::mutex mutex_;
  uint64_t taken_ = 0;
  uint64_t refused_ = 0;
};

// Joins |kRoom| as |userId|; null when the engine or the join fails.
vexo::nyx::IRoom* Join(const std::string& userId,
                       testing::ChildSide& side,
                       testing::NullEngineListener* engineListener,
                       Events* events,
                       NYXEngineImp** engine) {
  // The engine's own log, kept beside the run's other files when it fails.
  const std::string log = side.Get("NYX_RTSP_LOG");
  if (!log.empty())
    vexo::nyx::INYXEngine::setLogParams("info", log);
  *engine = testing::StartRoomEngine(engineListener, side.port(), "meeting");
  vexo::nyx::IRoom* room =
      *engine ? vexo::nyx::IRoom::obtain(kRoom, userId) : nullptr;
  if (!room)
    return nullptr;
  room->setListener(events);
  vexo::nyx::IMVideo::getVideo(room)->setListener(events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  if (room->join(user, "", nullptr) != 0 || !events->Wait("join 0"))
    return nullptr;
  return room;
}

int Source(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  Events events;
  NYXEngineImp* engine = nullptr;
  vexo::nyx::IRoom* room = Join("u1", side, &engineListener, &events, &engine);
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room);
  vexo::nyx::FakeVideoCapturer* camera = nullptr;
  vexo::nyx::FakeAudioCapturer* microphone = nullptr;
  std::unique_ptr<CountingMicrophone> counting;
  vexo::nyx::RtspClient* client = nullptr;
  bool reported = false;
  const auto each = [&] {
    const std::string playing = events.Find("playing ");
    if (!reported && !playing.empty()) {
      reported = true;
      side.Say(playing);
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "check" && counting)
      side.Say("fed " + counting->Report());
    if (command != "publish" || client)
      continue;
    camera = vexo::nyx::FakeVideoCapturer::Create(&events, false);
    vexo::nyx::Camera fed;
    fed.id = "rtsp";
    fed.name = "rtsp source";
    const int published = camera ? video->publishLocalCamera(fed, camera) : -1;
    microphone = vexo::nyx::FakeAudioCapturer::Instance();
    const int enabled = microphone->enable(true);
    const int opened = audio->openMicrophone();
    client = vexo::nyx::RtspClient::create();
    client->setListener(&events);
    client->setVideoCapturer(camera);
    counting.reset(new CountingMicrophone(microphone));
    client->setAudioCapturer(counting.get());
    const int started = client->start(side.Get("NYX_RTSP_URL"));
    side.Say("published " + std::to_string(published) + " " +
             std::to_string(enabled) + " " + std::to_string(opened) + " " +
             std::to_string(started));
  }
  vexo::nyx::RtspClient::destroy(client);
  if (camera)
    video->unpublishLocalCamera();
  vexo::nyx::FakeVideoCapturer::Destroy(camera);
  if (microphone) {
    microphone->enable(false);
    vexo::nyx::FakeAudioCapturer::Destroy(microphone);
  }
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

// The first channel of everything the virtual speaker wrote.
std::vector<int16_t> SpeakerSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
  in.seekg(0);
  in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  std::vector<int16_t> mono;
  mono.reserve(bytes.size() / 4);
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    int16_t sample;
    memcpy(&sample, bytes.data() + at, 2);
    mono.push_back(sample);
  }
  return mono;
}

long Ratio(const int16_t* samples, size_t length, double hz) {
  const double tone =
      webrtc::test::GoertzelPower(samples, length, kSpeakerRate, hz);
  const double quiet =
      webrtc::test::GoertzelPower(samples, length, kSpeakerRate, kQuietHz);
  return static_cast<long>(tone / (quiet + 1));
}

// The stream's tone and A's own in the second of |samples| where the
// stream's tone is strongest: the receiver's noise suppression wears a
// steady tone down after a while, so the last second may hold little.
std::string Tones(const std::vector<int16_t>& samples) {
  const size_t second = kSpeakerRate;
  long best = 0;
  long own = 0;
  for (size_t at = 0; at + second <= samples.size(); at += second / 2) {
    const long stream = Ratio(samples.data() + at, second, kStreamToneHz);
    if (stream > best) {
      best = stream;
      own = Ratio(samples.data() + at, second, kOwnToneHz);
    }
  }
  return std::to_string(best) + " " + std::to_string(own);
}

int Viewer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  Events events;
  NYXEngineImp* engine = nullptr;
  vexo::nyx::IRoom* room = Join("u2", side, &engineListener, &events, &engine);
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  BarsProbe render;
  bool subscribed = false;
  int resubscribed = 0;
  size_t said = 0;
  const auto each = [&] {
    const std::vector<std::string> all = events.All();
    for (; said < all.size(); ++said) {
      if (all[said].compare(0, 11, "subscribed ") != 0)
        continue;
      side.Say(all[said]);
      testing::ResubscribeTimedOut(side, all[said], video,
                                   events.remoteCamera(), &resubscribed);
    }
    const std::string camera = events.remoteCamera();
    if (!subscribed && !camera.empty()) {
      subscribed = true;
      const int attached = video->attachRender(camera, &render);
      side.Say("subscribe " + std::to_string(video->subscribe(camera)) + " " +
               std::to_string(attached));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "frames" || command == "check")
      side.Say("frames " + render.Report());
    if (command == "check") {
      const std::vector<int16_t> heard =
          SpeakerSamples(side.Get("NYX_RTSP_SPEAKER"));
      side.Say("tone " + Tones(heard));
    }
  }
  video->detachRender(&render);
  room->leave(0);
  room->release();
  engine->release();
  side.Say("left");
  return 0;
}

testing::ChildRole g_source("rtsp-source", &Source);
testing::ChildRole g_viewer("rtsp-viewer", &Viewer);

class RtspMeetingTest : public testing::MeetingRunTest {
 protected:
  void StopPeers() override { rtsp_.Stop(); }
  // The RTSP server's address; empty when it did not come up.
  std::string StartRtspServer() {
    const char* dir = getenv("NYX_FIXTURES_DIR");
    if (!dir)
      return std::string();
    if (!rtsp_.Start({"/usr/bin/python3", std::string(dir) + "/rtsp_server.py",
                      "--tone", std::to_string(kStreamToneHz)}))
      return std::string();
    std::string port;
    if (!rtsp_.ReadLine(&port, ChildLimitMs(20000)) || atoi(port.c_str()) <= 0)
      return std::string();
    return "rtsp://127.0.0.1:" + port + "/test";
  }
  std::string File(const std::string& name) {
    const std::string path = ::testing::TempDir() + "rtsp_meeting_" + name +
                             "_" + std::to_string(getpid());
    files_.push_back(path);
    return path;
  }

  rtcbase::testing::FixtureProcess rtsp_;
};

TEST_F(RtspMeetingTest, TheStreamIsSeenAndHeardAtTheOtherSide) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasPythonModules({"gi"}) &&
          nyx_os::test_tools::HasGstElements(
              {"x264enc", "rtph264pay", "alawenc", "rtppcmapay"}),
      "GStreamer's RTSP server with x264enc and the A-law payloader");
  const std::string url = StartRtspServer();
  ASSERT_FALSE(url.empty()) << "NYX_FIXTURES_DIR names tests/fixtures";
  ASSERT_TRUE(server_.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"));
  const std::string speaker = File("b.wav");
  ASSERT_TRUE(server_.StartChild(
      "rtsp-source", &a_,
      {{"NYX_VIRTUAL_AV", "pattern=7,tone=" + std::to_string(kOwnToneHz) +
                              ",speaker=" + File("a.wav")},
       {"NYX_RTSP_URL", url},
       {"NYX_RTSP_LOG", File("a.log")}},
      File("a.err")));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(server_.StartChild(
      "rtsp-viewer", &b_,
      {{"NYX_VIRTUAL_AV", "pattern=9,tone=600,speaker=" + speaker},
       {"NYX_RTSP_SPEAKER", speaker},
       {"NYX_RTSP_LOG", File("b.log")}},
      File("b.err")));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));

  ASSERT_TRUE(a_.Write("publish"));
  std::string line;
  ASSERT_TRUE(a_.Expect("published ", &line));
  EXPECT_EQ("published 0 0 0 0", line);
  ASSERT_TRUE(a_.Expect("playing ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("playing 0 320x240", line);
  ASSERT_TRUE(b_.Expect("subscribe ", &line, ChildLimitMs(20000)));
  EXPECT_EQ("subscribe 0 0", line);
  ASSERT_NO_FATAL_FAILURE(testing::ExpectSubscribed(&b_, "B"));

  // Six seconds of media, and one to spare.
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(7000));
  ASSERT_TRUE(a_.Write("check"));
  ASSERT_TRUE(a_.Expect("fed ", &line));
  unsigned long taken = 0, refused = 0;
  ASSERT_EQ(2, sscanf(line.c_str(), "fed %lu %lu", &taken, &refused)) << line;
  // Six seconds at least of 8 kHz mono, none of it refused.
  EXPECT_GT(taken, 6u * 16000u) << line;
  EXPECT_EQ(0u, refused) << line;
  // A loaded machine renders fewer frames a second: B is asked again, a
  // second apart, until it kept enough or twenty more seconds went by.
  // Only the frames are asked for meanwhile: B's tone search runs over all
  // it has heard, long work on a loaded machine, and is asked for once.
  int rendered = 0, kept = 0, bars = 0;
  for (int round = 0;; ++round) {
    ASSERT_TRUE(b_.Write("frames"));
    ASSERT_TRUE(b_.Expect("frames ", &line, ChildLimitMs(30000)));
    ASSERT_EQ(3,
              sscanf(line.c_str(), "frames %d %d %d", &rendered, &kept, &bars))
        << line;
    if (kept >= 40 || round == 20)
      break;
    rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                          ChildLimitMs(1000));
  }
  EXPECT_GE(kept, 40) << line;
  EXPECT_EQ(kept, bars) << line;
  ASSERT_TRUE(b_.Write("check"));
  ASSERT_TRUE(b_.Expect("frames ", &line));
  ASSERT_TRUE(b_.Expect("tone ", &line, ChildLimitMs(30000)));
  long stream = 0, own = 0;
  ASSERT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &stream, &own)) << line;
  EXPECT_GT(stream, 1000) << line;
  EXPECT_GT(stream, 100 * (own + 1)) << line;
}

}  // namespace
}  // namespace rtcimp
