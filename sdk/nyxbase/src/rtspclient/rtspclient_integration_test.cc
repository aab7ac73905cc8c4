#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_rtsp_client.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/videorender/testing/frame_keeping_render.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "src/rtspclient/rtspclientimp.h"
#include "src/rtspclient/testing/recording_capturers.h"
#include "src/rtspclient/testing/rtsp_client_test_base.h"
#include "src/rtspclient/testing/rtsp_fixture_server.h"
#include "src/rtspclient/testing/silent_rtsp_server.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace testing {
namespace {

const int kToneHz = 1000;

// The seven bars of the upper part of the server's SMPTE pattern, left to
// right (grey, yellow, cyan, green, magenta, red, blue), as I420 samples.
const FrameKeepingRender::Yuv kBars[7] = {
    {235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
    {106, 202, 222}, {81, 90, 240},  {41, 240, 110}};
// What the encoder's losses may move a sample by.
const int kBarSlack = 16;
// Network and decoding on wall time: generous, and longer under a sanitizer.
int WaitMs(int ms) {
  return rtc::testing::SlowdownScaled(ms);
}

class RtspClientPlayTest : public RtspClientTestBase {
 protected:
  void SetUp() override {
    RtspClientTestBase::SetUp();
    RtspClientImp::SetPlayerLibraryForTesting(RealPlayer());
    ASSERT_EQ(0, access(RealPlayer().c_str(), R_OK)) << RealPlayer();
    client_ = vexo::nyx::RtspClient::create();
    client_->setListener(&listener_);
    client_->addRender(&render_, true);
    client_->addRender(&pixels_, true);
    client_->setVideoCapturer(&video_);
    client_->setAudioCapturer(&audio_);
  }
  void TearDown() override {
    vexo::nyx::RtspClient::destroy(client_);
    RtspClientTestBase::TearDown();
  }

  RecordingStatusListener listener_;
  RecordingVideoRender render_;
  FrameKeepingRender pixels_;
  RecordingVideoCapturer video_;
  RecordingAudioCapturer audio_;
  vexo::nyx::RtspClient* client_ = nullptr;
};

TEST_F(RtspClientPlayTest, PlaysTheTestServersStream) {
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasPythonModules({"gi"}) &&
          nyx_os::test_tools::HasGstElements(
              {"x264enc", "rtph264pay", "alawenc",
               "rtppcmapay"}),
      "GStreamer's RTSP server with x264enc and the A-law payloader");
  RtspFixtureServer server(kToneHz);
  ASSERT_TRUE(server.ok()) << server.error();

  ASSERT_EQ(0, client_->start(server.url()));
  ASSERT_TRUE(PumpUntil([&] { return listener_.count() >= 1; }, WaitMs(20000)));
  const RecordingStatusListener::Result r = listener_.results()[0];
  EXPECT_EQ(0, r.result);
  EXPECT_EQ("", r.message);
  EXPECT_EQ(320, r.width);
  EXPECT_EQ(240, r.height);
  EXPECT_TRUE(r.on_main_thread);
  EXPECT_TRUE(client_->isStarted());

  // Two seconds of sound and a few pictures.
  ASSERT_TRUE(PumpUntil(
      [&] { return render_.frames() >= 10 && audio_.pcm().size() >= 16000; },
      WaitMs(20000)));
  for (const auto& e : render_.events()) {
    if (e.is_size)
      continue;
    EXPECT_EQ(320, e.width);
    EXPECT_EQ(240, e.height);
  }
  EXPECT_GE(video_.frames(), 10);
  EXPECT_TRUE(video_.all_whole());
  EXPECT_EQ(320, video_.width());
  EXPECT_EQ(240, video_.height());
  EXPECT_EQ(8000, audio_.rate());
  EXPECT_EQ(1, audio_.channels());
  const std::vector<int16_t> pcm = audio_.pcm();
  const int16_t* last_second = pcm.data() + pcm.size() - 8000;
  const double tone = webrtc::test::GoertzelPower(last_second, 8000, 8000, kToneHz);
  const double off = webrtc::test::GoertzelPower(last_second, 8000, 8000, 1400);
  EXPECT_GT(tone, 1e5);
  EXPECT_GT(tone, 100 * off);

  // The pictures' planes reach the render as decoded: every bar in place,
  // luma and chroma, a third of the way down.
  ASSERT_TRUE(pixels_.WaitForFrames(1, std::chrono::milliseconds(1000)));
  for (int bar = 0; bar < 7; ++bar) {
    SCOPED_TRACE(bar);
    const FrameKeepingRender::Yuv got =
        pixels_.last_pixel((2 * bar + 1) * 320 / 14, 80);
    EXPECT_NEAR(kBars[bar].y, got.y, kBarSlack);
    EXPECT_NEAR(kBars[bar].u, got.u, kBarSlack);
    EXPECT_NEAR(kBars[bar].v, got.v, kBarSlack);
  }

  EXPECT_EQ(0, client_->stop());
  EXPECT_FALSE(client_->isStarted());
  const size_t frames = render_.frames();
  EXPECT_EQ(frames, render_.frames());
}

TEST_F(RtspClientPlayTest, AServerThatGoesAwayEndsPlaying) {
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasPythonModules({"gi"}) &&
          nyx_os::test_tools::HasGstElements(
              {"x264enc", "rtph264pay", "alawenc", "rtppcmapay"}),
      "GStreamer's RTSP server with x264enc and the A-law payloader");
  RtspFixtureServer server(kToneHz);
  ASSERT_TRUE(server.ok()) << server.error();
  ASSERT_EQ(0, client_->start(server.url()));
  ASSERT_TRUE(PumpUntil([&] { return render_.frames() >= 3; }, WaitMs(20000)));
  server.Stop();
  ASSERT_TRUE(PumpUntil([&] { return listener_.count() >= 2; }, WaitMs(15000)));
  const RecordingStatusListener::Result r = listener_.results()[1];
  EXPECT_NE(0, r.result);
  EXPECT_FALSE(r.message.empty());
  EXPECT_TRUE(r.on_main_thread);
  EXPECT_FALSE(client_->isStarted());
  EXPECT_EQ(r.message, client_->getLastError());
}

TEST_F(RtspClientPlayTest, ACameraThatSendsNoRtpIsToldOnceTheWaitIsOver) {
  SilentRtspServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_EQ(0, client_->start(server.url()));
  // The player opens the address twice (for the playing info, then to
  // play), each open waiting its 5 s read time-out for the first packets,
  // and then plays what the description announced; the notice follows at
  // once: the whole test took 10.27 to 10.29 s in 5 runs (load 37 on 15
  // cores), so 3 s of margin over the two time-outs.
  const int bound = 2 * vexo::nyx::RtspClient::kNoRtpWaitMs + 3000;
  ASSERT_TRUE(
      PumpUntil([&] { return !listener_.statuses().empty(); }, WaitMs(bound)));
  const std::vector<RecordingStatusListener::Result> started =
      listener_.results();
  ASSERT_EQ(1u, started.size());
  EXPECT_EQ(0, started[0].result);
  const RecordingStatusListener::Result r = listener_.statuses()[0];
  EXPECT_EQ(vexo::nyx::RtspClient::kStatusNoRtp, r.result);
  EXPECT_EQ("no RTP received", r.message);
  EXPECT_TRUE(r.on_main_thread);
  EXPECT_GE(server.answered("PLAY"), 1);
  EXPECT_EQ(0u, render_.frames());
  EXPECT_EQ(0, video_.frames());
}

TEST_F(RtspClientPlayTest, AFileEndsPlaying) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg");
  char dir[] = "/tmp/rtspclient_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string file = std::string(dir) + "/clip.mp4";
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=15 "
      "-f lavfi -i sine=frequency=1000:sample_rate=16000 -t 1 "
      "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest " +
      file;
  ASSERT_EQ(0, system(command.c_str()));

  ASSERT_EQ(0, client_->start(file));
  ASSERT_TRUE(PumpUntil([&] { return listener_.count() >= 2; }, WaitMs(15000)));
  const std::vector<RecordingStatusListener::Result> r = listener_.results();
  EXPECT_EQ(0, r[0].result);
  EXPECT_EQ(160, r[0].width);
  EXPECT_EQ(120, r[0].height);
  EXPECT_EQ(1, r[1].result);
  EXPECT_EQ("end of stream", r[1].message);
  EXPECT_TRUE(r[1].on_main_thread);
  EXPECT_FALSE(client_->isStarted());
  EXPECT_GE(render_.frames(), 14u);
  EXPECT_EQ(8000, audio_.rate());
  // About one second of sound, resampled to 8 kHz mono.
  EXPECT_GT(audio_.pcm().size(), 6000u);
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
