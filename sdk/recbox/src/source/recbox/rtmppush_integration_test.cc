// Pushing to nginx with the RTMP module and to ffmpeg listening as an RTMP
// server, both on 127.0.0.1, and reading the streams back with ffprobe.

#include <chrono>
#include <memory>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/mediafile.h"
#include "recbox/rtmppush.h"
#include "recbox/testing/ffprobe.h"
#include "recbox/testing/h264_builder.h"
#include "recbox/testing/h264_fixtures.h"
#include "recbox/testing/rtmp_servers.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace {

using namespace recbox_testing;

class RtmpPushIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RtmpPush::setDefaultTimeouts(3000, 3000);
    std::string h264 = MakeH264(dir_.file("v.h264"), 320, 240, 300,
                                "keyint=30");
    ASSERT_FALSE(h264.empty());
    video_ = AccessUnits(ReadBytes(h264));
    ASSERT_EQ(0, recbox_testing::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i "
                     "sine=frequency=440:sample_rate=16000:duration=10 -ac 1 "
                     "-f s16le '" + dir_.file("a.pcm") + "'"));
    pcm_ = ReadBytes(dir_.file("a.pcm"));
  }
  // Ten seconds of 20 ms PCM blocks and 30 fps video in time order.
  void Feed(MediaFile* file) {
    size_t block = 0;
    for (size_t v = 0; v < video_.size(); ++v) {
      uint32_t vt = 1000 + static_cast<uint32_t>(v * 1000 / 30);
      while ((block + 1) * 640 <= pcm_.size() && 1000 + block * 20 <= vt) {
        file->IncomingAudioData(pcm_.data() + block * 640, 640,
                                1000 + block * 20, 16000, 1);
        ++block;
      }
      file->IncomingVideoData(video_[v].data(), video_[v].size(), vt, 320,
                              240, v % 30 == 0);
    }
    while ((block + 1) * 640 <= pcm_.size()) {
      file->IncomingAudioData(pcm_.data() + block * 640, 640,
                              1000 + block * 20, 16000, 1);
      ++block;
    }
  }
  void Push(const std::string& url) {
    MediaFile* file = MediaFile::Create(url.c_str(), 4, vexo::nyx::codec_h264,
                                        kMediaTypeAudioVideo);
    ASSERT_NE(nullptr, file);
    // The default target codec: AAC at 44100 Hz, mono.
    ASSERT_EQ(0, file->Start());
    Feed(file);
    EXPECT_EQ(0, file->Stop());
    MediaFile::Destroy(file);
  }
  void CheckRecording(const std::string& path) {
    auto streams = ProbeStreams(path);
    ASSERT_EQ(1u, streams.count("video")) << path;
    ASSERT_EQ(1u, streams.count("audio")) << path;
    EXPECT_EQ("h264", streams["video"]["codec_name"]);
    EXPECT_EQ("aac", streams["audio"]["codec_name"]);
    EXPECT_EQ("44100", streams["audio"]["sample_rate"]);
    for (const char* s : {"v", "a"}) {
      std::vector<double> times = PacketTimes(path, s);
      ASSERT_GT(times.size(), 100u) << s;
      for (size_t i = 1; i < times.size(); ++i)
        ASSERT_LE(times[i - 1], times[i]) << s << " packet " << i;
      // Ten seconds of 44100 Hz audio are 430 AAC frames, each stamped 23
      // ms later than the one before (the pusher's whole-millisecond frame
      // step): 9.89 s, less up to two frames of the encoder's look-ahead.
      double span = times.back() - times.front();
      EXPECT_NEAR(9.87, span, 0.06) << s;
    }
    // The two streams end within a video frame of each other.
    std::vector<double> v = PacketTimes(path, "v");
    std::vector<double> a = PacketTimes(path, "a");
    EXPECT_NEAR(a.back(), v.back(), 0.034);
  }
  vexo::testing::TempDir dir_;
  std::vector<Bytes> video_;
  Bytes pcm_;
};

TEST_F(RtmpPushIntegrationTest, PushToNginxReadsBackBothStreams) {
  NginxRtmp nginx(dir_.path());
  ASSERT_TRUE(nginx.ready());
  Push(nginx.url("s1"));
  const std::string out = nginx.Recording("s1", 15000);
  ASSERT_FALSE(out.empty());
  CheckRecording(out);
}

TEST_F(RtmpPushIntegrationTest, PushToFfmpegListening) {
  // Held until ffmpeg listens, so that no parallel test gets it.
  rtc::PortReservation reservation;
  const int port = reservation.port();
  ASSERT_GT(port, 0);
  std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/live/s2";
  std::string out = dir_.file("listen.flv");
  Child server({"ffmpeg", "-nostdin", "-v", "error", "-listen", "1",
                "-rw_timeout", "5000000", "-i", url, "-c", "copy", "-f", "flv",
                out});
  for (int i = 0; i < 250 && !Listening(port); ++i)
    usleep(20000);
  ASSERT_TRUE(Listening(port));
  Push(url);
  EXPECT_TRUE(server.WaitExit(15000));
  CheckRecording(out);
}

TEST_F(RtmpPushIntegrationTest, SessionRulesAgainstNginx) {
  NginxRtmp nginx(dir_.path());
  ASSERT_TRUE(nginx.ready());
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  RtmpPush push;
  // A host that cannot be resolved fails at the handshake.
  EXPECT_NE(0, push.connect("rtmp://no-such-host.invalid/live/x"));
  EXPECT_TRUE(capture.Contains("simple handshake failed. rtmp = "));
  EXPECT_FALSE(push.hasSession());
  ASSERT_EQ(0, push.connect(nginx.url("s3")));
  EXPECT_TRUE(capture.Contains("RtmpPush::connect play stream success rtmp = "));
  EXPECT_FALSE(capture.Contains("s3"));
  Bytes sps = Unit(MakeSps(64, 64)), pps = Unit(kTestPps);
  // Before any picture there is no DTS warning.
  EXPECT_EQ(0, push.sendAacFrame(nullptr, 0, 500));
  EXPECT_EQ(0, push.sendSpsAndPps(sps.data(), sps.size(), pps.data(),
                                  pps.size(), 100, true));
  size_t logged = capture.Count("forceSend=");
  EXPECT_EQ(0, push.sendSpsAndPps(sps.data(), sps.size(), pps.data(),
                                  pps.size(), 100, false));
  EXPECT_EQ(logged, capture.Count("forceSend="));
  EXPECT_EQ(0, push.sendSpsAndPps(sps.data(), 0, pps.data(), pps.size(), 100,
                                  true));
  EXPECT_EQ(logged, capture.Count("forceSend="));
  Bytes idr = Unit(kTestIdr);
  EXPECT_EQ(0, push.sendH264Frame(idr.data(), idr.size(), true, 100));
  EXPECT_FALSE(capture.Contains("Non-monotonous DTS"));
  // A 3-byte start code is taken (encoders write them inside a picture);
  // bytes without one are not.
  Bytes short_code = Unit(kTestP, false);
  EXPECT_EQ(0, push.sendH264Frame(short_code.data(), short_code.size(), false,
                                  133));
  Bytes no_code = {0, 1, 0x41, 0x9A};
  EXPECT_EQ(-1, push.sendH264Frame(no_code.data(), no_code.size(), false, 133));
  EXPECT_TRUE(capture.Contains("not h264 frame ts=133"));
  // After a picture, an earlier audio stamp is reported, and still sent.
  Bytes adts = {0xFF, 0xF1, 0x60, 0x40, 0x01, 0x3F, 0xFC, 0x21, 0x00};
  EXPECT_EQ(0, push.sendAacFrame(adts.data(), adts.size(), 120));
  EXPECT_TRUE(capture.Contains(
      "RtmpPush: Non-monotonous DTS. pre:133 cur:120 audio"));
  // Reconnecting opens a new connection and publishes again.
  EXPECT_EQ(0, push.reconnect());
  EXPECT_TRUE(capture.Contains("RtmpPush::reconnect play stream success"));
  push.closed();
  EXPECT_EQ(-1, push.sendH264Frame(idr.data(), idr.size(), true, 200));
  EXPECT_EQ(-1, push.sendAacFrame(adts.data(), adts.size(), 200));
  EXPECT_EQ(-1, push.sendSpsAndPps(sps.data(), sps.size(), pps.data(),
                                   pps.size(), 200, true));
}

TEST_F(RtmpPushIntegrationTest, StalledServerLetsStopReturnWithinTheTimeOut) {
  NginxRtmp nginx(dir_.path());
  ASSERT_TRUE(nginx.ready());
  RtmpPush::setDefaultTimeouts(1000, 1000);
  MediaFile* file = MediaFile::Create(nginx.url("s4").c_str(), 4,
                                      vexo::nyx::codec_h264,
                                      kMediaTypeVideo);
  ASSERT_EQ(0, file->Start());
  Bytes key = KeyFrame(64, 64);
  file->IncomingVideoData(key.data(), key.size(), 1000, 64, 64, 1);
  // The server stops reading; large pictures fill the connection.
  nginx.process().Signal(SIGSTOP);
  Bytes big(400000, 0x5A);
  big[0] = big[1] = big[2] = 0;
  big[3] = 1;
  big[4] = 0x41;
  for (int i = 0; i < 40; ++i)
    file->IncomingVideoData(big.data(), big.size(), 1033 + i * 33, 64, 64, 0);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(0, file->Stop());
  MediaFile::Destroy(file);
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - begin)
                       .count();
  // The stopped server's buffers still take a little of each send for a
  // while, so the write waits out its 1 s time-out about four times before
  // a send moves nothing; the restart waits out one more. What is left is
  // our own work on the queued pictures, which a sanitizer slows: only that
  // part is scaled.
  const double kTimeOuts = 5 * 1.0;
  const double kOwnWork = 1.0;
  EXPECT_LT(seconds, kTimeOuts + kOwnWork * rtc::testing::kSanitizerSlowdown);
  nginx.process().Signal(SIGCONT);
  RtmpPush::setDefaultTimeouts(5000, 5000);
}

}  // namespace
