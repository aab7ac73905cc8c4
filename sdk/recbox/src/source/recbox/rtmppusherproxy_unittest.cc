/*
 * Drives RtmpPusherProxy through IncomingAudioData and IncomingVideoData, with a scripted session
 * and a fake transcoder in place of the network and the encoder. The session records the calls it
 * gets in calls_ and the transcoder the blocks fed to it in fed_; the tests read stamps, flags and
 * bytes back from there. Results set on session_ make connecting, reconnecting or sending fail.
 * Start has to come before any input that should get through.
 */
#include "recbox/rtmppusherproxy.h"

#include "gtest/gtest.h"
#include "recbox/testing/h264_builder.h"
#include "recbox/testing/scripted_rtmppush.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

using recbox_testing::FakeTranscoder;
using recbox_testing::Join;
using recbox_testing::PushCall;
using recbox_testing::ScriptedRtmpPush;
using recbox_testing::Unit;
using Bytes = std::vector<uint8_t>;
using vexo::nyx::AudioCodecInst;

const char kUrl[] = "rtmp://example.net:1935/live/secretkey?token=abc";
const Bytes kPcm(640, 0);  // 20 ms

class RtmpPusherProxyTest : public ::testing::Test {
 protected:
  RtmpPusherProxyTest() { Make(2048); }

  // Builds a new pusher and clears the records. The pusher owns the session, so session_ is only
  // good until the next Make. The constructor already asks the factory once, which leaves
  // transcoders_made_ at 1. With bytes_per_frame at 640 each 20 ms block yields an AAC frame.
  void Make(uint32_t bytes_per_frame, bool with_transcoder = true) {
    calls_.clear();
    fed_.clear();
    transcoders_made_ = 0;
    auto* session = new ScriptedRtmpPush(&calls_);
    session_ = session;
    pusher_.reset(new RtmpPusherProxy(
        kUrl, kMediaTypeAudioVideo, std::unique_ptr<RtmpPush>(session),
        [this, bytes_per_frame, with_transcoder](const AudioCodecInst&,
                                                 const AudioCodecInst&)
            -> vexo::AudioTranscoder* {
          ++transcoders_made_;
          if (!with_transcoder)
            return nullptr;
          return new FakeTranscoder(bytes_per_frame, &fed_);
        }));
  }
  std::vector<PushCall> Calls(const std::string& op) const {
    std::vector<PushCall> out;
    for (const PushCall& c : calls_) {
      if (c.op == op)
        out.push_back(c);
    }
    return out;
  }
  std::vector<uint64_t> Stamps(const std::string& op) const {
    std::vector<uint64_t> out;
    for (const PushCall& c : Calls(op))
      out.push_back(c.ts);
    return out;
  }
  int32_t Audio(uint32_t stamp, const Bytes& pcm = kPcm) {
    return pusher_->IncomingAudioData(pcm.data(), pcm.size(), stamp);
  }
  int32_t Video(const Bytes& frame, uint32_t stamp, uint8_t key = 0) {
    return pusher_->IncomingVideoData(frame.data(), frame.size(), stamp, 0, 0,
                                      key);
  }

  rtc::ScopedFakeClock clock_{100000};
  // Declared before pusher_ and so destroyed after it: the session and transcoder it owns are
  // given pointers to calls_ and fed_.
  std::vector<PushCall> calls_;
  std::vector<uint32_t> fed_;
  int transcoders_made_ = 0;
  ScriptedRtmpPush* session_ = nullptr;
  std::unique_ptr<RtmpPusherProxy> pusher_;
};

// Both steps are cut to whole numbers: for 22050 Hz, 1024000 / 22050 gives 46 and 2 * 46 / 3 - 1
// gives 29. The 44100 row differs from the default codec in channels and bit rate, so it is not
// taken for a repeat of it.
TEST_F(RtmpPusherProxyTest, FrameStepsFollowTheCodecFrequency) {
  struct {
    int32_t freq;
    uint32_t tsdelta, step;
    uint8_t sound_rate;
  } cases[] = {{44100, 23, 14, 3}, {48000, 21, 13, 0}, {32000, 32, 20, 0},
               {22050, 46, 29, 2}, {16000, 64, 41, 0}, {11025, 92, 60, 1}};
  for (const auto& c : cases) {
    Make(2048);
    EXPECT_EQ(0, pusher_->SetAudioCodec(
                     AudioCodecInst(124, "AAC", c.freq, 1024, 2, 64000)));
    EXPECT_EQ(c.tsdelta, pusher_->tsDelta()) << c.freq;
    EXPECT_EQ(c.step, pusher_->videoStep()) << c.freq;
    EXPECT_EQ(c.sound_rate, session_->soundRate) << c.freq;
    EXPECT_EQ(1, session_->soundType);
  }
}

TEST_F(RtmpPusherProxyTest, SetAudioCodecRules) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  // The same values under another name change nothing.
  EXPECT_EQ(0, pusher_->SetAudioCodec(
                   AudioCodecInst(124, "aac-other", 44100, 1024, 1, 32000)));
  EXPECT_EQ(1, transcoders_made_);
  // A frequency of 0 would divide by zero.
  EXPECT_EQ(1008, pusher_->SetAudioCodec(
                      AudioCodecInst(124, "AAC", 0, 1024, 1, 32000)));
  // The refused codec leaves the steps as they were.
  EXPECT_EQ(23u, pusher_->tsDelta());
  ASSERT_EQ(0, pusher_->Start());
  // One accepted block is enough to lock the codec; Stop unlocks it.
  Audio(1000);
  EXPECT_EQ(1015, pusher_->SetAudioCodec(
                      AudioCodecInst(124, "AAC", 48000, 1024, 1, 32000)));
  EXPECT_TRUE(capture.Contains(
      "RtmpPusher: must set audio codec before input audio data. AAC 124 "
      "48000 1 1024 32000"));
  pusher_->Stop();
  EXPECT_EQ(0, pusher_->SetAudioCodec(
                   AudioCodecInst(124, "AAC", 48000, 1024, 1, 32000)));
  // Only the accepted change built a transcoder after the constructor's.
  EXPECT_EQ(2, transcoders_made_);
  EXPECT_TRUE(capture.Contains("RtmpPusher: set audio codec:AAC 124 48000"));
}

// The sizes lie one outside the accepted ranges of 4 to 2048 and 4 to 819200 bytes. Start is never
// called, so this also shows that arguments are checked before unconnected input is dropped with
// 0.
TEST_F(RtmpPusherProxyTest, BadInputIsRefusedWith1008) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  Bytes big(2049, 0), small(3, 0), huge(819201, 0);
  EXPECT_EQ(1008, pusher_->IncomingAudioData(nullptr, 640));
  EXPECT_EQ(1008, Audio(0, small));
  EXPECT_EQ(1008, Audio(0, big));
  EXPECT_EQ(1008, pusher_->IncomingVideoData(nullptr, 640));
  EXPECT_EQ(1008, Video(small, 0));
  EXPECT_EQ(1008, Video(huge, 0));
  EXPECT_TRUE(capture.Contains(" Failed: (RT_FAILED(rv))"));
  EXPECT_TRUE(capture.Contains("invalid params: val=2049 valid in[4,2048]"));
}

TEST_F(RtmpPusherProxyTest, FramesAreDroppedUnlessConnected) {
  Bytes key = recbox_testing::KeyFrame(64, 64);
  // Before Start.
  EXPECT_EQ(0, Audio(1000));
  EXPECT_EQ(0, Video(key, 1000));
  // A failed connect leaves the pusher stopped.
  session_->connect_result = -1;
  EXPECT_EQ(-1, pusher_->Start());
  EXPECT_EQ(0, Audio(1000));
  session_->connect_result = 0;
  ASSERT_EQ(0, pusher_->Start());
  EXPECT_EQ(0, pusher_->Pause());
  EXPECT_EQ(0, Audio(1020));
  EXPECT_EQ(0, Video(key, 1020));
  EXPECT_TRUE(fed_.empty());
  EXPECT_TRUE(Calls("h264").empty());
  EXPECT_EQ(0, pusher_->Resume());
  // The failed Start, the good one and the one inside Resume, since Pause closed the session.
  EXPECT_EQ(3u, Calls("connect").size());
  EXPECT_TRUE(pusher_->isConnected());
  // The URL given to the listener and the session is the whole one.
  EXPECT_EQ(Bytes(kUrl, kUrl + strlen(kUrl)), Calls("connect")[0].data);
}

TEST_F(RtmpPusherProxyTest, WithoutTranscoderAudioIs1009) {
  Make(2048, false);
  EXPECT_EQ(0, Audio(1000));  // not started: dropped
  ASSERT_EQ(0, pusher_->Start());
  EXPECT_EQ(1009, Audio(1000));
  EXPECT_EQ(0, Video(recbox_testing::KeyFrame(64, 64), 1000));
  EXPECT_EQ(1u, Calls("h264").size());
}

// Elapsed time runs from 980, one block before the first stamp. At 1020 it is 40, under 20 * 3; at
// 1060 it is 80, which reaches 20 * 4.
TEST_F(RtmpPusherProxyTest, GapFillFeedsALaggingBlockTwice) {
  ASSERT_EQ(0, pusher_->Start());
  EXPECT_EQ(0, Audio(1000));
  EXPECT_EQ(1u, fed_.size());
  EXPECT_EQ(1u, pusher_->audioBlocks());
  // 20 ms later: in step.
  Audio(1020);
  EXPECT_EQ(2u, fed_.size());
  // 40 ms after that: a block behind, fed twice.
  Audio(1060);
  EXPECT_EQ(4u, fed_.size());
  EXPECT_EQ(4u, pusher_->audioBlocks());
  // A stamp of 0 takes the clock.
  pusher_->Stop();
  pusher_->Start();
  Audio(0);
  clock_.AdvanceMs(40);
  Audio(0);
  // Stop zeroed the count and the anchor, so this is one for the first block and two for the
  // second, which was fed twice.
  EXPECT_EQ(3u, pusher_->audioBlocks());
}

// The smallest lag that counts: 5040 - 4980 = 60 just meets 20 * 3, where a stamp of 5039 would
// give 59 and a single feed.
TEST_F(RtmpPusherProxyTest, BlockFortyMsAfterTheFirstIsFedTwice) {
  ASSERT_EQ(0, pusher_->Start());
  Audio(5000);
  Audio(5040);
  EXPECT_EQ(3u, pusher_->audioBlocks());
  EXPECT_EQ(3u, fed_.size());
}

// Blocks come 20 ms apart, yet the stamps step by the AAC frame length: they are counted up from 0
// by tsdelta and do not follow the capture stamps.
TEST_F(RtmpPusherProxyTest, AacStampsStepByTheFrameDuration) {
  struct {
    int32_t freq;
    std::vector<uint64_t> stamps;
  } cases[] = {{44100, {23, 46, 69, 92}}, {48000, {21, 42, 63, 84}}};
  for (const auto& c : cases) {
    Make(640);  // one frame per block
    pusher_->SetAudioCodec(AudioCodecInst(124, "AAC", c.freq, 1024, 1, 32000));
    ASSERT_EQ(0, pusher_->Start());
    for (int i = 0; i < 4; ++i)
      Audio(1000 + 20 * i);
    EXPECT_EQ(c.stamps, Stamps("aac")) << c.freq;
  }
}

TEST_F(RtmpPusherProxyTest, ParameterSetsThenPictures) {
  ASSERT_EQ(0, pusher_->Start());
  Bytes sps = recbox_testing::MakeSps(64, 64);
  Bytes p = recbox_testing::PFrame();
  // A P slice before any PPS since Start is dropped silently.
  EXPECT_EQ(0, Video(p, 900));
  EXPECT_TRUE(Calls("h264").empty());
  EXPECT_EQ(0, Video(recbox_testing::KeyFrame(64, 64), 1000));
  std::vector<PushCall> sets = Calls("sets");
  // The SPS is only stored; the pair goes out when the PPS comes, which makes one call.
  ASSERT_EQ(1u, sets.size());
  EXPECT_TRUE(sets[0].force);
  EXPECT_EQ(Unit(sps), sets[0].data);
  EXPECT_EQ(Unit(recbox_testing::kTestPps), sets[0].pps);
  EXPECT_EQ(1000u, sets[0].ts);
  std::vector<PushCall> pictures = Calls("h264");
  ASSERT_EQ(1u, pictures.size());
  // The key flag of the call is 0 here, so the IDR unit type alone marks the picture.
  EXPECT_TRUE(pictures[0].key);
  EXPECT_EQ(Unit(recbox_testing::kTestIdr), pictures[0].data);
  // The next pair is not forced; a P slice goes out as such; the key flag
  // of the call marks any picture.
  Video(recbox_testing::KeyFrame(64, 64), 1033);
  EXPECT_FALSE(Calls("sets")[1].force);
  Video(p, 1066);
  EXPECT_FALSE(Calls("h264").back().key);
  Video(p, 1100, 1);
  EXPECT_TRUE(Calls("h264").back().key);
  // After a Stop and Start the first pair is forced again.
  pusher_->Stop();
  pusher_->Start();
  Video(recbox_testing::KeyFrame(64, 64), 2000);
  EXPECT_TRUE(Calls("sets").back().force);
}

TEST_F(RtmpPusherProxyTest, MalformedBuffersEndTheWalk) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  ASSERT_EQ(0, pusher_->Start());
  // Gets the parameter sets out first; otherwise pictures would be dropped for want of them and
  // the count below would prove nothing.
  Video(recbox_testing::KeyFrame(64, 64), 1000);
  size_t pictures = Calls("h264").size();
  // Four zeros and a one make a 5-byte start code, past the limit of 4.
  Bytes five = {0, 0, 0, 0, 1, 0x41, 0x9A, 0x00};
  EXPECT_EQ(0, Video(five, 1033));
  EXPECT_TRUE(capture.Contains("wrong start code  nb_start_code = 5"));
  EXPECT_EQ(pictures, Calls("h264").size());
  Bytes junk = {1, 2, 3, 4, 5};
  EXPECT_EQ(0, Video(junk, 1040));
  EXPECT_TRUE(capture.Contains(
      "RtmpPusherProxy::read_h264_frame: h264 raw data invalid. "
      "srs_h264_startswith_annexb"));
  // With its 4-byte start code the unit comes to 101 bytes. The 0x11 filler cannot form a start
  // code that would split it, and 0x67 & 0x1F is 7, an SPS.
  Bytes big_sps(97, 0x11);
  big_sps[0] = 0x67;
  EXPECT_EQ(0, Video(Unit(big_sps), 1050));
  EXPECT_TRUE(capture.Contains("wrong sps or pps nut = 7size = 101"));
}

TEST_F(RtmpPusherProxyTest, RefusedPictureRestartsTheSessionOnce) {
  ASSERT_EQ(0, pusher_->Start());
  Video(recbox_testing::KeyFrame(64, 64), 1000);
  // Queued after the key frame went out, so that it is the P slice that gets refused.
  session_->h264_results.push_back(-1);
  session_->reconnect_result = 0;
  Video(Unit(recbox_testing::kTestP, false), 1033);
  EXPECT_EQ(1u, Calls("reconnect").size());
  EXPECT_TRUE(pusher_->isConnected());
  // Pictures wait for the next pair.
  size_t pictures = Calls("h264").size();
  Video(recbox_testing::PFrame(), 1066);
  EXPECT_EQ(pictures, Calls("h264").size());
  // A failed restart drops everything until Stop and Start.
  Video(recbox_testing::KeyFrame(64, 64), 1100);
  // The key frame above brought a new pair, so the next P slice reaches the session and is refused
  // in turn; this time the reconnect fails as well.
  session_->h264_results.push_back(-1);
  session_->reconnect_result = -2;
  Video(recbox_testing::PFrame(), 1133);
  EXPECT_FALSE(pusher_->isConnected());
  size_t calls = calls_.size();
  EXPECT_EQ(0, Video(recbox_testing::KeyFrame(64, 64), 1166));
  EXPECT_EQ(0, Audio(1166));
  EXPECT_EQ(calls, calls_.size());
}

TEST_F(RtmpPusherProxyTest, VideoCreepsWhileAudioLagsAndAudioJumpsToVideo) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  Make(640);
  ASSERT_EQ(0, pusher_->Start());
  Audio(1000);  // ats 23
  // The capture stamp of 5000 has no say, because an AAC frame has already been stamped.
  Video(recbox_testing::KeyFrame(64, 64), 5000);
  // vts from the audio: 23 for the pair, then 23 + 14 for the IDR.
  EXPECT_EQ(23u, Calls("sets")[0].ts);
  EXPECT_EQ(std::vector<uint64_t>{37}, Stamps("h264"));
  // The audio has not moved: each picture creeps by 23 - 14 = 9.
  Video(recbox_testing::PFrame(), 5033);
  Video(recbox_testing::PFrame(), 5066);
  EXPECT_EQ((std::vector<uint64_t>{37, 46, 55}), Stamps("h264"));
  EXPECT_EQ(2u, capture.Count("invalid video timestamp. cur vts:"));
  // Audio more than one frame behind the last picture jumps to it.
  Audio(1020);
  // The lead of 55 - 23 = 32 is over one step of 23; a plain step would have given 46, behind the
  // last picture.
  EXPECT_EQ((std::vector<uint64_t>{23, 55}), Stamps("aac"));
  EXPECT_TRUE(capture.Contains("audio ats skipped. vts:55 ats:55"));
}

TEST_F(RtmpPusherProxyTest, StopLogsAndZeroesTheCounts) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  ASSERT_EQ(0, pusher_->Start());
  Audio(1000);
  Audio(1020);
  Video(recbox_testing::KeyFrame(64, 64), 1000);
  EXPECT_EQ(0, pusher_->Stop());
  // Neither audio block was late, so none was repeated, and the key frame's units count as one
  // buffer.
  EXPECT_TRUE(capture.Contains(" frame count audio:2 video:1"));
  EXPECT_EQ(0u, pusher_->audioBlocks());
  EXPECT_EQ(0u, pusher_->videoBuffers());
  int32_t a = -1, v = -1;
  EXPECT_EQ(0, pusher_->GetDurations(&a, &v));
  EXPECT_EQ(0, a);
  EXPECT_EQ(0, v);
  // Stream keys and tokens stay out of the log.
  EXPECT_FALSE(capture.Contains("secretkey"));
  EXPECT_FALSE(capture.Contains("token"));
  EXPECT_TRUE(capture.Contains("rtmp://example.net:1935/live/***"));
}

// The last path part is masked and what comes before it kept. In the third row the last slash
// belongs to the query, so the cut falls at the question mark and the mask follows the app name
// directly. Without a stream name the URL comes back unchanged.
TEST(RedactRtmpUrlTest, KeepsSchemeHostAndApp) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"rtmp://h/live/stream", "rtmp://h/live/***"},
      {"rtmp://h:1936/live/stream?key=1", "rtmp://h:1936/live/***"},
      {"rtmp://h/live?token=x/stream", "rtmp://h/live***"},
      {"rtmp://h/app/inst/stream", "rtmp://h/app/inst/***"},
      {"rtmp://h/", "rtmp://h/"},
      {"rtmp://h", "rtmp://h"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, RedactRtmpUrl(c.in)) << c.in;
}

}  // namespace
