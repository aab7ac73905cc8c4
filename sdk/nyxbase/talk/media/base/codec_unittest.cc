#include "talk/media/base/codec.h"

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

TEST(CodecTest, MatchesByIdBelow96AndByNameFrom96) {
  struct Case {
    int local_id;
    const char* local_name;
    int remote_id;
    const char* remote_name;
    bool matches;
  } cases[] = {
      {0, "PCMU", 0, "whatever", true},   // Static: names do not count.
      {8, "PCMA", 0, "PCMA", false},      // Static: ids differ.
      {100, "opus", 111, "OPUS", true},   // Dynamic: names ignoring case.
      {111, "isac", 111, "OPUS", false},  // Dynamic: equal ids do not count.
      {95, "x", 95, "y", true},
      {96, "x", 96, "y", false},
  };
  for (const Case& c : cases) {
    Codec local(c.local_id, c.local_name, 8000, 0);
    Codec remote(c.remote_id, c.remote_name, 8000, 0);
    EXPECT_EQ(c.matches, local.Matches(remote))
        << c.local_id << " " << c.remote_id;
  }
}

TEST(CodecTest, AudioMatchesClockrateBitrateAndChannels) {
  AudioCodec stereo(111, "opus", 48000, 0, 2, 0);
  EXPECT_TRUE(stereo.Matches(AudioCodec(111, "opus", 48000, 32000, 2, 0)));
  EXPECT_FALSE(stereo.Matches(AudioCodec(111, "opus", 48000, 32000, 1, 0)));
  EXPECT_TRUE(stereo.Matches(AudioCodec(111, "opus", 0, 0, 2, 0)));
  EXPECT_FALSE(stereo.Matches(AudioCodec(111, "opus", 16000, 0, 2, 0)));
  AudioCodec mono(103, "isac", 16000, 32000, 0, 0);
  EXPECT_TRUE(mono.Matches(AudioCodec(103, "ISAC", 16000, 32000, 1, 0)));
  EXPECT_FALSE(mono.Matches(AudioCodec(103, "isac", 16000, 56000, 1, 0)));
  AudioCodec negative_rate(103, "isac", 16000, -1, 1, 0);
  EXPECT_TRUE(negative_rate.Matches(AudioCodec(103, "isac", 16000, 56000, 1, 0)));
}

TEST(CodecTest, EqualityIsByteExactButFeedbackIgnoresCase) {
  VideoCodec a(100, "VP8", 640, 480, 30, 0);
  VideoCodec b(100, "vp8", 640, 480, 30, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.Matches(b));
  b.name = "VP8";
  EXPECT_EQ(a, b);
  a.AddFeedbackParam(FeedbackParam("nack", "pli"));
  b.AddFeedbackParam(FeedbackParam("NACK", "PLI"));
  EXPECT_EQ(a, b);
  a.SetParam("x", "1");
  b.SetParam("x", "01");
  EXPECT_NE(a, b);
  b.SetParam("x", 1);
  EXPECT_EQ(a, b);
  b.framerate = 15;
  EXPECT_NE(a, b);

  AudioCodec c(111, "opus", 48000, 0, 2, 0);
  AudioCodec d = c;
  EXPECT_EQ(c, d);
  d.channels = 1;
  EXPECT_NE(c, d);
  AudioCodec& same = c;
  c = same;  // Self-assignment keeps the value.
  EXPECT_EQ(2, c.channels);
}

TEST(CodecTest, Defaults) {
  Codec codec;
  EXPECT_EQ(0, codec.id);
  EXPECT_EQ(0, codec.clockrate);
  VideoCodec video;
  EXPECT_EQ(90000, video.clockrate);
  EXPECT_EQ(0, video.width);
  VideoCodec named(96, "VP8");
  EXPECT_EQ(90000, named.clockrate);
  EXPECT_EQ(0, named.preference);
  DataCodec data(127, "google-data", 0);
  EXPECT_EQ(90000, data.clockrate);
  EXPECT_EQ(90000, DataCodec().clockrate);
  AudioCodec audio;
  EXPECT_EQ(0, audio.bitrate);
  EXPECT_EQ(0, audio.channels);
}

TEST(CodecTest, FeedbackParamsAddAndIntersect) {
  Codec codec(100, "VP8", 90000, 0);
  codec.AddFeedbackParam(FeedbackParam("nack", ""));
  codec.AddFeedbackParam(FeedbackParam("NACK", ""));
  codec.AddFeedbackParam(FeedbackParam("", "pli"));
  EXPECT_EQ(1u, codec.feedback_params.params().size());
  codec.AddFeedbackParam(FeedbackParam("goog-remb", ""));
  codec.AddFeedbackParam(FeedbackParam("ccm", "fir"));

  Codec other(100, "VP8", 90000, 0);
  other.AddFeedbackParam(FeedbackParam("ccm", "FIR"));
  codec.IntersectFeedbackParams(other);
  ASSERT_EQ(1u, codec.feedback_params.params().size());
  EXPECT_EQ("ccm", codec.feedback_params.params()[0].id());
  EXPECT_EQ("fir", codec.feedback_params.params()[0].param());
}

TEST(CodecTest, NackAndRembNeedEmptyParam) {
  VideoCodec codec(100, "VP8");
  codec.AddFeedbackParam(FeedbackParam("nack", "pli"));
  EXPECT_FALSE(HasNack(codec));
  codec.AddFeedbackParam(FeedbackParam("nack", ""));
  EXPECT_TRUE(HasNack(codec));
  EXPECT_FALSE(HasRemb(codec));
  codec.AddFeedbackParam(FeedbackParam("goog-remb", ""));
  EXPECT_TRUE(HasRemb(codec));
}

TEST(CodecTest, GetParamParsesLikeAStream) {
  Codec codec;
  codec.SetParam("a", "abc");
  codec.SetParam("b", " 42");
  codec.SetParam("c", -7);
  int value = 5;
  EXPECT_FALSE(codec.GetParam("a", &value));
  EXPECT_FALSE(codec.GetParam("absent", &value));
  EXPECT_EQ(5, value);
  EXPECT_TRUE(codec.GetParam("b", &value));
  EXPECT_EQ(42, value);
  std::string text;
  EXPECT_TRUE(codec.GetParam("c", &text));
  EXPECT_EQ("-7", text);
  EXPECT_FALSE(codec.GetParam("absent", &text));
}

TEST(CodecTest, RtxCodec) {
  VideoCodec rtx = VideoCodec::CreateRtxCodec(96, 100);
  EXPECT_EQ(96, rtx.id);
  EXPECT_EQ("rtx", rtx.name);
  EXPECT_EQ(90000, rtx.clockrate);
  std::string apt;
  EXPECT_TRUE(rtx.GetParam("apt", &apt));
  EXPECT_EQ("100", apt);
  int apt_value = 0;
  EXPECT_TRUE(rtx.GetParam("apt", &apt_value));
  EXPECT_EQ(100, apt_value);
  EXPECT_EQ(VideoCodec::CODEC_RTX, rtx.GetCodecType());
  EXPECT_TRUE(rtx.ValidateCodecFormat());
  EXPECT_EQ(VideoCodec::CODEC_RED, VideoCodec(116, "RED").GetCodecType());
  EXPECT_EQ(VideoCodec::CODEC_ULPFEC, VideoCodec(117, "ulpFEC").GetCodecType());
  EXPECT_EQ(VideoCodec::CODEC_VIDEO, VideoCodec(100, "VP8").GetCodecType());
}

TEST(CodecTest, ValidateCodecFormatChecksInOrder) {
  struct Case {
    int id;
    const char* name;
    int width;
    const char* min;
    const char* max;
    bool valid;
    const char* log;
  } cases[] = {
      {128, "VP8", 0, nullptr, nullptr, false,
       "Codec with invalid payload type: VideoCodec[128:VP8:0:480:30:0]"},
      {-1, "rtx", 640, nullptr, nullptr, false,
       "Codec with invalid payload type: "},
      {100, "VP8", 0, nullptr, nullptr, false,
       "Codec with invalid dimensions: VideoCodec[100:VP8:0:480:30:0]"},
      {100, "VP8", 640, "300", "200", false,
       "Codec with max < min bitrate: VideoCodec[100:VP8:640:480:30:0] "
       "br:300-200 -1"},
      {100, "VP8", 640, "300", nullptr, true, nullptr},
      {100, "VP8", 640, nullptr, "200", true, nullptr},
      {100, "VP8", 640, "300", "300", true, nullptr},
      {100, "VP8", 640, "abc", "200", true, nullptr},
      {116, "red", 0, nullptr, nullptr, true, nullptr},
  };
  for (const Case& c : cases) {
    rtc::LogCapture capture(rtc::LS_ERROR);
    VideoCodec codec(c.id, c.name, c.width, 480, 30, 0);
    if (c.min)
      codec.SetParam("x-google-min-bitrate", c.min);
    if (c.max)
      codec.SetParam("x-google-max-bitrate", c.max);
    EXPECT_EQ(c.valid, codec.ValidateCodecFormat()) << codec.ToString();
    if (c.log)
      EXPECT_TRUE(capture.Contains(c.log)) << capture.Text();
    else
      EXPECT_EQ("", capture.Text());
  }
}

TEST(CodecTest, ToStringTexts) {
  VideoCodec codec(100, "VP8", 640, 480, 30, 0);
  EXPECT_EQ("VideoCodec[100:VP8:640:480:30:0] br:-1--1 -1", codec.ToString());
  codec.SetParam("x-google-min-bitrate", 50);
  codec.SetParam("x-google-max-bitrate", 2000);
  codec.SetParam("x-google-start-bitrate", 300);
  EXPECT_EQ("VideoCodec[100:VP8:640:480:30:0] br:50-2000 300",
            codec.ToString());
  EXPECT_EQ("DataCodec[127:google-data]",
            DataCodec(127, "google-data", 0).ToString());
}

}  // namespace
}  // namespace cricket
