#include "talk/session/media/codec_negotiation.h"

#include <memory>

#include "gtest/gtest.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

VideoCodec Rtx(int id, const std::string& apt) {
  VideoCodec rtx(id, "rtx", 0, 0, 0, 0);
  rtx.SetParam("apt", apt);
  return rtx;
}

std::string Apt(const Codec& codec) {
  std::string apt;
  codec.GetParam("apt", &apt);
  return apt;
}

TEST(UsedIdSetTest, AllocatesDownwardAndNeverRecordsIdsOutsideTheRange) {
  struct Case {
    int32_t in;
    int32_t out;
  };
  // One set, fed in order: duplicates take the highest free id and the
  // cursor only moves down.
  const Case kCases[] = {
      {100, 100}, {127, 127}, {100, 126}, {0, 0},   {0, 0},
      {95, 95},   {128, 128}, {126, 125}, {125, 124}, {110, 110},
  };
  UsedIdSet ids = UsedIdSet::PayloadTypes();
  for (const Case& c : kCases) {
    int32_t id = c.in;
    ASSERT_TRUE(ids.FindAndSetIdUsed(&id)) << c.in;
    EXPECT_EQ(c.out, id) << c.in;
  }
  EXPECT_FALSE(ids.IsUsed(0));
  EXPECT_FALSE(ids.IsUsed(128));
}

TEST(UsedIdSetTest, ReportsTheRenumberingAndFailsWhenTheRangeIsFull) {
  struct Range {
    UsedIdSet set;
    int32_t min;
    int32_t max;
  };
  Range ranges[] = {{UsedIdSet::PayloadTypes(), 96, 127},
                    {UsedIdSet::HeaderExtensionIds(), 1, 14}};
  for (Range& range : ranges) {
    rtc::LogCapture log(rtc::LS_WARNING);
    int32_t id = range.max;
    ASSERT_TRUE(range.set.FindAndSetIdUsed(&id));
    id = range.max;
    ASSERT_TRUE(range.set.FindAndSetIdUsed(&id));
    EXPECT_EQ(range.max - 1, id);
    EXPECT_TRUE(log.Contains("Duplicate id found. Reassigning from " +
                             std::to_string(range.max) + " to " +
                             std::to_string(range.max - 1)));
    for (int32_t i = range.min; i <= range.max - 2; ++i) {
      int32_t fill = i;
      ASSERT_TRUE(range.set.FindAndSetIdUsed(&fill));
      EXPECT_EQ(i, fill);
    }
    // Every id is taken: a duplicate cannot be placed and stays as it was.
    id = range.min;
    EXPECT_FALSE(range.set.FindAndSetIdUsed(&id));
    EXPECT_EQ(range.min, id);
    EXPECT_TRUE(log.Contains("No unused id left"));
  }
}

TEST(CodecNegotiationTest, RetransmissionCodecsFollowAndNameTheOfferedPayloadType) {
  // Reference: VP8 100, its rtx 96, H264 107, its rtx 97, red 116.
  VideoCodecs reference = {VideoCodec(100, "VP8", 0, 0, 0, 0), Rtx(96, "100"),
                           VideoCodec(107, "H264", 0, 0, 0, 0), Rtx(97, "107"),
                           VideoCodec(116, "red", 0, 0, 0, 0)};
  {
    UsedIdSet ids = UsedIdSet::PayloadTypes();
    VideoCodecs offered;
    ASSERT_TRUE(MergeCodecsToOffer(reference, &offered, &ids));
    ASSERT_EQ(5u, offered.size());
    EXPECT_EQ("VP8", offered[0].name);
    EXPECT_EQ("H264", offered[1].name);
    EXPECT_EQ("red", offered[2].name);
    EXPECT_EQ(96, offered[3].id);
    EXPECT_EQ("100", Apt(offered[3]));
    EXPECT_EQ(97, offered[4].id);
    EXPECT_EQ("107", Apt(offered[4]));
  }
  {
    // 100 and 96 are taken by audio: VP8 becomes 127, its rtx 126, and
    // "apt" follows VP8.
    UsedIdSet ids = UsedIdSet::PayloadTypes();
    AudioCodecs audio = {AudioCodec(100, "ISAC", 16000, 0, 1, 0),
                         AudioCodec(96, "opus", 48000, 0, 2, 0)};
    AudioCodecs audio_offered;
    ASSERT_TRUE(MergeCodecsToOffer(audio, &audio_offered, &ids));
    VideoCodecs offered;
    ASSERT_TRUE(MergeCodecsToOffer(reference, &offered, &ids));
    ASSERT_EQ(5u, offered.size());
    EXPECT_EQ(127, offered[0].id);
    EXPECT_EQ(126, offered[3].id);
    EXPECT_EQ("127", Apt(offered[3]));
    EXPECT_EQ("107", Apt(offered[4]));
  }
}

TEST(CodecNegotiationTest, RtxWithoutAptGetsAnEmptyOneAndCodecsAlreadyOfferedStay) {
  VideoCodec bare_rtx(98, "RTX", 0, 0, 0, 0);
  VideoCodecs reference = {VideoCodec(100, "VP8", 0, 0, 0, 0), bare_rtx};
  VideoCodecs offered = {VideoCodec(120, "vp8", 0, 0, 0, 0)};
  UsedIdSet ids = UsedIdSet::PayloadTypes();
  int32_t taken = 120;
  ids.FindAndSetIdUsed(&taken);
  ASSERT_TRUE(MergeCodecsToOffer(reference, &offered, &ids));
  ASSERT_EQ(2u, offered.size());
  EXPECT_EQ(120, offered[0].id);  // Matched by name: not offered again.
  EXPECT_EQ(98, offered[1].id);
  std::string apt = "unset";
  EXPECT_TRUE(offered[1].GetParam("apt", &apt));
  EXPECT_EQ("", apt);
}

TEST(CodecNegotiationTest, CollectsCurrentCodecsRenumberingClashesAcrossMedia) {
  SessionDescription current;
  auto* audio = new AudioContentDescription();
  audio->AddCodec(AudioCodec(100, "ISAC", 16000, 0, 1, 0));
  audio->AddCodec(AudioCodec(0, "PCMU", 8000, 0, 1, 0));
  current.AddContent(CN_AUDIO, NS_JINGLE_RTP, audio);
  auto* video = new VideoContentDescription();
  video->AddCodec(VideoCodec(100, "VP8", 0, 0, 0, 0));
  video->AddCodec(VideoCodec(0, "static-video", 0, 0, 0, 0));
  video->AddCodec(VideoCodec(127, "H264", 0, 0, 0, 0));
  current.AddContent(CN_VIDEO, NS_JINGLE_RTP, video);

  rtc::LogCapture log(rtc::LS_WARNING);
  AudioCodecs audio_out;
  VideoCodecs video_out;
  DataCodecs data_out;
  ASSERT_TRUE(CollectCodecsToOffer(
      &current, {AudioCodec(0, "PCMU", 8000, 0, 1, 0)},
      {VideoCodec(100, "VP8", 0, 0, 0, 0), VideoCodec(110, "VP9", 0, 0, 0, 0)},
      {DataCodec(101, "google-data", 0)}, &audio_out, &video_out, &data_out));
  ASSERT_EQ(2u, audio_out.size());
  EXPECT_EQ(100, audio_out[0].id);
  EXPECT_EQ(0, audio_out[1].id);
  ASSERT_EQ(4u, video_out.size());
  EXPECT_EQ(127, video_out[0].id);  // VP8 clashed with ISAC.
  EXPECT_EQ(0, video_out[1].id);    // Static: never recorded.
  EXPECT_EQ(126, video_out[2].id);  // H264 then clashed with VP8.
  EXPECT_EQ("VP9", video_out[3].name);
  EXPECT_EQ(110, video_out[3].id);
  ASSERT_EQ(1u, data_out.size());
  EXPECT_EQ(101, data_out[0].id);
  EXPECT_TRUE(log.Contains("Duplicate id found. Reassigning from 100 to 127"));
  EXPECT_TRUE(log.Contains("Duplicate id found. Reassigning from 127 to 126"));
}

TEST(CodecNegotiationTest, FullPayloadTypeRangeFailsTheCollection) {
  VideoCodecs reference;
  for (int i = 0; i < 33; ++i)
    reference.push_back(VideoCodec(96, "codec" + std::to_string(i), 0, 0, 0, 0));
  AudioCodecs audio;
  VideoCodecs video;
  DataCodecs data;
  EXPECT_FALSE(
      CollectCodecsToOffer(nullptr, {}, reference, {}, &audio, &video, &data));
  reference.pop_back();
  EXPECT_TRUE(
      CollectCodecsToOffer(nullptr, {}, reference, {}, &audio, &video, &data));
  EXPECT_EQ(32u, video.size());
}

TEST(CodecNegotiationTest, AnswerTakesOfferedIdsAndIntersectsFeedback) {
  VideoCodec local_vp8(100, "VP8", 640, 480, 30, 5);
  local_vp8.AddFeedbackParam(FeedbackParam("nack"));
  local_vp8.AddFeedbackParam(FeedbackParam("ccm", "fir"));
  local_vp8.AddFeedbackParam(FeedbackParam("goog-remb"));
  VideoCodecs local = {local_vp8, VideoCodec(107, "H264", 0, 0, 0, 4),
                       Rtx(96, "100"), Rtx(97, "107")};
  VideoCodec offered_vp8(120, "vp8", 0, 0, 0, 9);
  offered_vp8.AddFeedbackParam(FeedbackParam("NACK"));
  offered_vp8.AddFeedbackParam(FeedbackParam("goog-remb"));
  offered_vp8.AddFeedbackParam(FeedbackParam("transport-cc"));
  VideoCodecs offered = {offered_vp8, Rtx(121, "120"), Rtx(122, "125"),
                         VideoCodec(123, "rtx", 0, 0, 0, 0)};

  rtc::LogCapture log(rtc::LS_WARNING);
  VideoCodecs answer;
  NegotiateCodecs(local, offered, &answer);
  ASSERT_EQ(2u, answer.size());
  EXPECT_EQ(120, answer[0].id);
  EXPECT_EQ(9, answer[0].preference);
  EXPECT_EQ(640, answer[0].width);  // The local codec's own fields.
  ASSERT_EQ(2u, answer[0].feedback_params.params().size());
  EXPECT_EQ("nack", answer[0].feedback_params.params()[0].id());
  EXPECT_EQ("goog-remb", answer[0].feedback_params.params()[1].id());
  EXPECT_EQ(121, answer[1].id);
  EXPECT_EQ("120", Apt(answer[1]));
  EXPECT_TRUE(log.Contains("RTX associated codecs don't match."));
  EXPECT_TRUE(log.Contains("RTX missing associated payload type."));
}

TEST(CodecNegotiationTest, RtxTargetsMatchNeedsBothTargetsAndAMatch) {
  VideoCodecs local = {VideoCodec(100, "VP8", 0, 0, 0, 0),
                       VideoCodec(107, "H264", 0, 0, 0, 0)};
  VideoCodecs offered = {VideoCodec(120, "VP8", 0, 0, 0, 0),
                         VideoCodec(121, "H264", 0, 0, 0, 0)};
  struct Case {
    const char* local_apt;
    const char* offered_apt;
    bool match;
  };
  const Case kCases[] = {
      {"100", "120", true}, {"107", "121", true}, {"100", "121", false},
      {"101", "120", false}, {"100", "122", false}, {"x", "120", false},
      {"100", "", false},   {"100", "120x", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.match, RtxTargetsMatch(local, c.local_apt, offered,
                                       c.offered_apt))
        << c.local_apt << " " << c.offered_apt;
  }
}

TEST(HeaderExtensionNegotiationTest, SharedUriKeepsOneIdAndAnswerUsesOfferedIds) {
  const std::string kLevel = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
  const std::string kAbsSend =
      "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
  const std::string kToffset = "urn:ietf:params:rtp-hdrext:toffset";
  RtpHeaderExtensions audio_ref = {{kLevel, 1}, {kAbsSend, 3}};
  RtpHeaderExtensions video_ref = {{kToffset, 2}, {kAbsSend, 3}, {"urn:x", 1}};
  RtpHeaderExtensions audio;
  RtpHeaderExtensions video;
  ASSERT_TRUE(CollectHeaderExtensionsToOffer(nullptr, audio_ref, video_ref,
                                             &audio, &video));
  ASSERT_EQ(2u, audio.size());
  ASSERT_EQ(3u, video.size());
  EXPECT_EQ(audio[1].id, video[1].id);  // abs-send-time: one id for both.
  EXPECT_EQ(3, video[1].id);
  EXPECT_EQ(2, video[0].id);
  EXPECT_EQ(14, video[2].id);  // Clashed with audio level's 1.

  RtpHeaderExtensions offered = {{kAbsSend, 9}, {"urn:unknown", 4}, {kLevel, 7}};
  RtpHeaderExtensions negotiated;
  NegotiateHeaderExtensions(audio_ref, offered, &negotiated);
  ASSERT_EQ(2u, negotiated.size());
  EXPECT_EQ(RtpHeaderExtension(kLevel, 7), negotiated[0]);
  EXPECT_EQ(RtpHeaderExtension(kAbsSend, 9), negotiated[1]);
}

TEST(CodecFilterTest, ComfortNoiseAndDataCodecsOfTheOtherKind) {
  AudioCodecs audio = {AudioCodec(111, "opus", 48000, 0, 2, 0),
                       AudioCodec(13, "CN", 8000, 0, 1, 0),
                       AudioCodec(105, "cn", 16000, 0, 1, 0)};
  RemoveComfortNoiseCodecs(&audio);
  ASSERT_EQ(1u, audio.size());
  EXPECT_EQ("opus", audio[0].name);

  DataCodecs both = {DataCodec(101, "google-data", 0),
                     DataCodec(108, "google-sctp-data", 0)};
  DataCodecs rtp = both;
  FilterDataCodecs(&rtp, false);
  ASSERT_EQ(1u, rtp.size());
  EXPECT_EQ(101, rtp[0].id);
  DataCodecs sctp = both;
  FilterDataCodecs(&sctp, true);
  ASSERT_EQ(1u, sctp.size());
  EXPECT_EQ(108, sctp[0].id);
}

}  // namespace
}  // namespace cricket
