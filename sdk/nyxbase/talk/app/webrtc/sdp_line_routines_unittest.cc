#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/sdp_fmtp.h"
#include "talk/app/webrtc/sdp_line_builder.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_text_lines.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

TEST(SdpLineRoutinesTest, AppendsLinesWithCrLf) {
  EXPECT_FALSE(AppendSdpLine("x", nullptr));
  std::string text = "v=0\r\n";
  EXPECT_TRUE(AppendSdpLine("", &text));
  EXPECT_EQ("v=0\r\n\r\n", text);
  AppendAttributeLine("ptime", -20, &text);
  EXPECT_EQ("v=0\r\n\r\na=ptime:-20\r\n", text);
}

TEST(SdpLineRoutinesTest, WritesOnlyWhitelistedFmtpParametersInNameOrder) {
  cricket::AudioCodec codec(111, "opus", 48000, 0, 2, 1);
  std::string text;
  AppendFmtpLine(codec, &text);
  codec.SetParam("foo", "1");
  codec.SetParam("ptime", "20");
  AppendFmtpLine(codec, &text);
  EXPECT_EQ("", text);

  // Each of the fourteen names in any case; nothing else.
  const char* const names[] = {"minptime",
                               "sprop-stereo",
                               "Stereo",
                               "useinbandfec",
                               "usedtx",
                               "x-google-start-bitrate",
                               "x-google-max-bitrate",
                               "x-google-min-bitrate",
                               "x-google-max-quantization",
                               "protocol",
                               "streams",
                               "maxaveragebitrate",
                               "maxplaybackrate",
                               "APT"};
  for (const char* name : names)
    EXPECT_TRUE(IsFmtpParam(name)) << name;
  for (const char* name :
       {"ptime", "maxptime", "profile-level-id", "x-google-port", ""})
    EXPECT_FALSE(IsFmtpParam(name)) << name;

  codec.SetParam("useinbandfec", "1");
  codec.SetParam("minptime", "10");
  AppendFmtpLine(codec, &text);
  EXPECT_EQ("a=fmtp:111 minptime=10; useinbandfec=1\r\n", text);

  std::ostringstream os;
  WriteFmtpHeader(96, &os);
  WriteFmtpParameters({{"apt", "100"}}, &os);
  EXPECT_EQ("a=fmtp:96 apt=100", os.str());
}

TEST(SdpLineRoutinesTest, WritesRtcpFbLinesWithoutTrailingBlank) {
  cricket::VideoCodec codec(-1, "");
  codec.AddFeedbackParam(cricket::FeedbackParam("nack"));
  codec.AddFeedbackParam(cricket::FeedbackParam("ccm", "fir"));
  std::string text;
  AppendRtcpFbLines(codec, &text);
  EXPECT_EQ("a=rtcp-fb:* nack\r\na=rtcp-fb:* ccm fir\r\n", text);
  codec.id = 100;
  text.clear();
  AppendRtcpFbLines(codec, &text);
  EXPECT_EQ("a=rtcp-fb:100 nack\r\na=rtcp-fb:100 ccm fir\r\n", text);
}

TEST(SdpLineRoutinesTest, ParsesValuesLikeAnInputStream) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  const Case cases[] = {{"12x", true, 12},        {" -7", true, -7},
                        {"+3", true, 3},          {"abc", false, 0},
                        {"", false, 0},           {"x12", false, 0},
                        {"99999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtc::LogCapture log(rtc::LS_ERROR);
    SdpErrorInfo error;
    int value = 0;
    EXPECT_EQ(c.ok, ParseSdpValue("a=x:line", c.text, &value, &error));
    if (c.ok) {
      EXPECT_EQ(c.value, value);
      EXPECT_EQ("", error.description);
    } else {
      EXPECT_EQ(std::string("Invalid value: ") + c.text + ".",
                error.description);
      EXPECT_EQ("a=x:line", error.line);
      EXPECT_TRUE(log.Contains(
          "Failed to parse: \"a=x:line\". Reason: Invalid value: "));
    }
  }
  uint32_t u = 0;
  EXPECT_TRUE(ParseSdpValue("l", "4294967295", &u, nullptr));
  EXPECT_EQ(4294967295u, u);
  EXPECT_FALSE(ParseSdpValue("l", "4294967296", &u, nullptr));
}

TEST(SdpLineRoutinesTest, UpdatesCodecsByPayloadType) {
  cricket::VideoContentDescription video;
  video.AddCodec(cricket::VideoCodec(100, "VP8"));
  // An unknown payload type gets a codec with only the id and the change.
  UpdateCodecParameters(&video, 101, {{"apt", "100"}});
  ASSERT_EQ(2u, video.codecs().size());
  EXPECT_EQ(101, video.codecs()[1].id);
  EXPECT_EQ("", video.codecs()[1].name);
  EXPECT_EQ("100", video.codecs()[1].params.at("apt"));
  // A known one is replaced in place, keeping what it had.
  UpdateCodecParameters(&video, 100, {{"x", "1"}});
  UpdateCodecParameters(&video, 100, {{"x", "2"}, {"y", "3"}});
  UpdateCodecFeedback(&video, 100, cricket::FeedbackParam("nack"));
  UpdateCodecFeedback(&video, 100, cricket::FeedbackParam("nack"));
  ASSERT_EQ(2u, video.codecs().size());
  const cricket::VideoCodec& vp8 = video.codecs()[0];
  EXPECT_EQ("VP8", vp8.name);
  EXPECT_EQ("2", vp8.params.at("x"));
  EXPECT_EQ("3", vp8.params.at("y"));
  EXPECT_EQ(1u, vp8.feedback_params.params().size());

  cricket::VideoCodec replacement(101, "rtx");
  AddOrReplaceCodec(&video, replacement);
  EXPECT_EQ(2u, video.codecs().size());
  EXPECT_EQ("rtx", video.codecs()[1].name);
}

TEST(SdpLineRoutinesTest, SortsCodecsByPreferenceKeepingEqualsInOrder) {
  // Preferences as listed; a codec's id is its place in the list, so that
  // the order of equals shows. The long list takes the library's sort.
  std::vector<int> many;
  for (int i = 0; i < 40; ++i)
    many.push_back((i * 7) % 5);
  const std::vector<std::vector<int>> cases = {
      {},           {1},          {3, 2, 1},    {1, 2, 3},
      {2, 2, 2},    {1, 3, 3, 2}, {0, 0, 5, 5}, {4, 1, 4, 1, 9, 0, 9},
      {6, 5, 4, 3, 2, 1, 7, 8, 9, 10, 11, 12}, many,
  };
  for (const std::vector<int>& preferences : cases) {
    SCOPED_TRACE(::testing::PrintToString(preferences));
    cricket::AudioContentDescription audio;
    std::vector<cricket::AudioCodec> expected;
    for (size_t i = 0; i < preferences.size(); ++i) {
      cricket::AudioCodec codec(static_cast<int>(i), "c" + std::to_string(i),
                                8000, 0, 1, preferences[i]);
      audio.AddCodec(codec);
      expected.push_back(codec);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const cricket::Codec& a, const cricket::Codec& b) {
                       return a.preference > b.preference;
                     });
    SortCodecsByPreference(&audio);
    ASSERT_EQ(expected.size(), audio.codecs().size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i].id, audio.codecs()[i].id) << i;
      EXPECT_EQ(expected[i].name, audio.codecs()[i].name) << i;
    }
  }
}

TEST(SdpLineRoutinesTest, SpreadsTheWildcardCodecsFeedback) {
  cricket::AudioContentDescription audio;
  audio.AddCodec(cricket::AudioCodec(111, "opus", 48000, 0, 2, 2));
  audio.AddCodec(cricket::AudioCodec(0, "PCMU", 8000, 0, 1, 1));
  const auto before = audio.codecs();
  ApplyWildcardFeedback(&audio);
  EXPECT_EQ(before, audio.codecs());

  UpdateCodecFeedback(&audio, kWildcardPayloadType,
                      cricket::FeedbackParam("nack"));
  UpdateCodecFeedback(&audio, 0, cricket::FeedbackParam("nack"));
  ApplyWildcardFeedback(&audio);
  ASSERT_EQ(2u, audio.codecs().size());
  for (const auto& codec : audio.codecs()) {
    EXPECT_NE(kWildcardPayloadType, codec.id);
    EXPECT_EQ(1u, codec.feedback_params.params().size());
  }

  std::vector<cricket::AudioCodec> codecs = {
      {1, "a", 0, 0, 1, 0}, {-1, "w1", 0, 0, 1, 0}, {-1, "w2", 0, 0, 1, 0}};
  cricket::AudioCodec taken;
  EXPECT_TRUE(TakeWildcardCodec(&codecs, &taken));
  EXPECT_EQ("w1", taken.name);
  EXPECT_EQ(2u, codecs.size());
  EXPECT_EQ("w2", codecs[1].name);
}

TEST(SdpLineRoutinesTest, SetsAudioParametersAndSsrcInfoDefaults) {
  cricket::AudioContentDescription audio;
  audio.AddCodec(cricket::AudioCodec(111, "opus", 48000, 0, 2, 2));
  audio.AddCodec(cricket::AudioCodec(0, "PCMU", 8000, 0, 1, 1));
  SetAudioCodecParameter("ptime", "", &audio);
  EXPECT_TRUE(audio.codecs()[0].params.empty());
  SetAudioCodecParameter("ptime", "20", &audio);
  for (const auto& codec : audio.codecs())
    EXPECT_EQ("20", codec.params.at("ptime"));

  SsrcInfo first(1);
  SsrcInfo second(2);
  EXPECT_EQ("default", first.msid_identifier);
  EXPECT_EQ("", first.cname);
  EXPECT_EQ("", first.label);
  EXPECT_EQ("", first.mslabel);
  EXPECT_EQ(8u, first.msid_appdata.size());
  EXPECT_EQ(8u, second.msid_appdata.size());
  EXPECT_NE(first.msid_appdata, second.msid_appdata);
  SsrcInfo copy = first;
  EXPECT_EQ(first.msid_appdata, copy.msid_appdata);

  // A deferred record draws its appdata when asked, until one is named.
  SsrcInfo deferred = SsrcInfo::WithAppdataDeferred(3);
  EXPECT_EQ(3u, deferred.ssrc_id);
  EXPECT_EQ("default", deferred.msid_identifier);
  EXPECT_EQ(8u, deferred.MsidAppdata().size());
  EXPECT_NE(deferred.MsidAppdata(), deferred.MsidAppdata());
  deferred.set_msid_appdata("");
  EXPECT_EQ("", deferred.MsidAppdata());
  EXPECT_EQ(first.msid_appdata, first.MsidAppdata());
}

// The reader's field split must give what the runtime's split gives,
// empty fields and the text after the last delimiter included.
TEST(SdpLineRoutinesTest, SplitsFieldsLikeTheRuntimeSplit) {
  const char* const kTexts[] = {"",          " ",         "a",
                                "a b",       "a  b ",     " a b",
                                "a=x y/z/1", "ab",        "a=rtpmap:0 PCMU/8000"};
  for (const char* text : kTexts) {
    for (size_t begin : {0u, 2u}) {
      const std::string source = text;
      std::vector<std::string> expected;
      rtc::split(begin <= source.size() ? source.substr(begin) : "", ' ',
                 &expected);
      std::vector<std::string> fields = {"stale"};
      SplitFields(source, begin, ' ', &fields);
      EXPECT_EQ(expected, fields) << "'" << text << "' from " << begin;
    }
  }
}

// The reader's views must split and cut as the runtime's texts do; a line
// of more fields than are kept in place (candidate lines with extensions)
// included.
TEST(SdpLineRoutinesTest, ViewsSplitAndCutLikeTheRuntime) {
  std::string many;
  for (int i = 0; i < 40; ++i)
    many += std::to_string(i) + (i % 7 == 3 ? "  " : " ");
  const std::string kTexts[] = {"",    " ",       "a",           "a b",
                                "a  b ", " a b",  "a::b",        "a:",
                                ":b",  "a=x y/z/1", "a=ssrc:1 cname:x", many};
  for (const std::string& text : kTexts) {
    for (char delimiter : {' ', ':'}) {
      SCOPED_TRACE("'" + text + "' by '" + delimiter + "'");
      std::vector<std::string> expected;
      rtc::split(text, delimiter, &expected);
      const LineFields fields(text, delimiter);
      ASSERT_EQ(expected.size(), fields.size());
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], fields[i]) << i;

      std::string token, rest;
      std::string_view token_view, rest_view;
      const bool found = rtc::tokenize_first(text, delimiter, &token, &rest);
      ASSERT_EQ(found,
                TokenizeFirst(text, delimiter, &token_view, &rest_view));
      if (found) {
        EXPECT_EQ(token, token_view);
        EXPECT_EQ(rest, rest_view);
      }
    }
  }
}

// Lines are gathered before they go out: pieces that cross or exceed the
// gathering room, and numbers at its edge, must come out whole and in
// order.
TEST(SdpLineRoutinesTest, LineBuilderKeepsLongLinesWholeAndInOrder) {
  for (size_t filler : {0u, 240u, 250u, 255u, 256u, 300u, 1000u}) {
    SCOPED_TRACE(filler);
    const std::string piece(filler, 'x');
    std::string expected = "before\r\n";
    std::string out = "before\r\n";
    {
      SdpLineBuilder os(&out);
      os << "a=" << piece << ' ' << int32_t{-2147483647 - 1} << ' '
         << uint32_t{4294967295u} << ' ' << uint16_t{65535};
      os.End();
      os << piece << "tail";
    }
    expected += "a=" + piece + " -2147483648 4294967295 65535\r\n" + piece +
                "tail";
    EXPECT_EQ(expected, out);
  }
}

}  // namespace
}  // namespace webrtc
