// The attribute readers under SDPUtils: good lines and what they leave in
// a section, bad lines and the exact text they log.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/nyxbase/peerconnection/testing/sdputils_peer.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using Peer = SDPUtilsPeer;

// Every line a failed parse logs starts so; the rest is the case's text.
std::string FailureLine(const std::string& shown, const std::string& reason) {
  // The log searches use this complete line, so the tests hold both the wording and the part of
  // the input that is shown.
  return "Failed to parse: \"" + shown + "\". Reason: " + reason;
}

// The next column is the expected read position: "a=x\r\n" is five characters long and "a=x\n"
// four. Refused lines expect 0, because the position must not move.
TEST(SDPUtilsReadLineTest, QualifiesLinesAndKeepsPositionOnFailure) {
  struct Case {
    const char* text;
    bool ok;
    const char* line;
    size_t next;
  } cases[] = {
      {"a=x\r\nb=y\n", true, "a=x", 5},
      {"a=x\n", true, "a=x", 4},
      {"a=x", false, "", 0},       // no line feed
      {"a=\r\n", false, "", 0},    // too short
      {"A=xy\r\n", false, "", 0},  // upper-case type
      {"ab=x\r\n", false, "", 0},  // no "=" second
      {"a= x\r\n", false, "", 0},  // blank after "="
      {"\r\n", false, "", 0},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so an empty line and a position of 0 after a failure show that nothing
    // was written.
    size_t pos = 0;
    std::string line;
    EXPECT_EQ(c.ok, Peer::readLine(c.text, &pos, &line)) << c.text;
    EXPECT_EQ(c.line, line) << c.text;
    EXPECT_EQ(c.next, pos) << c.text;
  }
}

// The ssrc lines of one text, each case a text and the record it leaves
// or the line it logs.
TEST(SDPUtilsSsrcLinesTest, ReadsRecordsAndGroups) {
  std::vector<Peer::SsrcAttributes> records;
  std::vector<Peer::SsrcGroupRecord> groups;
  // Seven lines describe two ssrcs and one group. The unknown attribute and the rtpmap line in
  // between must be passed over without a failure.
  ASSERT_TRUE(
      Peer::parseSsrcLines("a=ssrc-group:FID 7 8\r\n"
                           "a=ssrc:7 cname:c\r\n"
                           "a=ssrc:7 msid:s t\r\n"
                           "a=ssrc:8 mslabel:m\r\n"
                           "a=ssrc:8 label:l\r\n"
                           "a=ssrc:8 unknown:x\r\n"
                           "a=rtpmap:100 VP8/90000\r\n"
                           "m=video 9 RTP/SAVPF 100\r\n"
                           "a=ssrc:9 cname:after-m\r\n",
                           &records, &groups));
  // Two records, not three: ssrc 9 stands after the m= line, where reading stops.
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(7u, records[0].ssrc_id);
  EXPECT_EQ("c", records[0].cname);
  EXPECT_EQ("s", records[0].msid_identifier);
  EXPECT_EQ("t", records[0].MsidAppdata());
  EXPECT_EQ(8u, records[1].ssrc_id);
  // Ssrc 8 has no msid line, so it keeps the default identifier. tracksFromSsrcAttributes looks
  // for this value to fall back on the labels.
  EXPECT_EQ("default", records[1].msid_identifier);
  EXPECT_EQ("m", records[1].mslabel);
  EXPECT_EQ("l", records[1].label);
  ASSERT_EQ(1u, groups.size());
  EXPECT_EQ("FID", groups[0].semantics);
  EXPECT_EQ((std::vector<uint32_t>{7, 8}), groups[0].ssrcs);
}

TEST(SDPUtilsSsrcLinesTest, StopsAtALineThatDoesNotQualify) {
  std::vector<Peer::SsrcAttributes> records;
  std::vector<Peer::SsrcGroupRecord> groups;
  // The empty line in the middle ends the reading but is no failure, so the call succeeds with the
  // first ssrc only.
  ASSERT_TRUE(Peer::parseSsrcLines(
      "a=ssrc:1 cname:c\r\n\r\na=ssrc:2 cname:d\r\n", &records, &groups));
  ASSERT_EQ(1u, records.size());
}

TEST(SDPUtilsSsrcLinesTest, LogsEveryFailureText) {
  const std::string msid_reason =
      "Expected format \"msid:<identifier>[ <appdata>]\".";
  // An empty logged text also stands for a parse that succeeds, since in this table a failure
  // always leaves a line in the log.
  struct Case {
    const char* text;
    std::string logged;
  } cases[] = {
      {"a=ssrc:1\r\n", FailureLine("a=ssrc:1", "Expects 2 fields.")},
      {"a=ssrc:x cname:c\r\n",
       FailureLine("a=ssrc:x cname:c", "Invalid value: x.")},
      {"a=xssrc 1 cname:c\r\n", ""},  // not an ssrc line: ignored
      {"a=ssrc:1 cname\r\n",
       FailureLine("a=ssrc:1 cname",
                   "Failed to get the ssrc attribute value from cname. "
                   "Expected format <attribute>:<value>.")},
      {"a=ssrc:1 msid:a b c\r\n",
       FailureLine("a=ssrc:1 msid:a b c", msid_reason)},
      {"a=ssrc-group:FID\r\n",
       FailureLine("a=ssrc-group:FID", "Expects at least 2 fields.")},
      {"a=ssrc-group:FID 1 z\r\n",
       FailureLine("a=ssrc-group:FID 1 z", "Invalid value: z.")},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the counts separate from the failures of earlier cases.
    rtc::LogCapture capture(rtc::LS_ERROR);
    std::vector<Peer::SsrcAttributes> records;
    std::vector<Peer::SsrcGroupRecord> groups;
    EXPECT_EQ(c.logged.empty(), Peer::parseSsrcLines(c.text, &records, &groups))
        << c.text;
    if (c.logged.empty()) {
      EXPECT_FALSE(capture.Contains("Failed to parse")) << c.text;
    } else {
      // Exactly one line is expected. A caller that logged again after its helper had already done
      // so would raise the count to two.
      EXPECT_EQ(1u, capture.Count(c.logged)) << c.text << capture.Text();
    }
  }
}

TEST(SDPUtilsSsrcLinesTest, ValueOfAttributeFailureNamesTheField) {
  // The field before the blank must end with the attribute's name.
  rtc::LogCapture capture(rtc::LS_ERROR);
  std::vector<Peer::SsrcAttributes> records;
  std::vector<Peer::SsrcGroupRecord> groups;
  // The line gets past the attribute test, which matches "ssrc" as a prefix, and is then refused
  // by ValueOfAttribute. The failure shows "ssrcx:1" without "a=", since only the field is
  // reported and not the line.
  EXPECT_FALSE(
      Peer::parseSsrcLines("a=ssrcx:1 cname:c\r\n", &records, &groups));
  EXPECT_TRUE(capture.Contains(
      FailureLine("ssrcx:1", "Failed to get the value of attribute: ssrc")))
      << capture.Text();
}

TEST(SDPUtilsRtpmapTest, FillsCodecsByKind) {
  // The order of these types decides the preferences checked below: 111 gets 3, 103 gets 2 and 9
  // gets 1.
  const std::vector<int> types = {111, 103, 9};
  cricket::AudioContentDescription audio;
  ASSERT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:111 opus/48000/2", 0, types, &audio));
  // Lower case on purpose: the bitrate rule has to recognise the name in either spelling.
  ASSERT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:103 isac/32000", 0, types, &audio));
  ASSERT_TRUE(Peer::parseRtpmapLine("a=rtpmap:9 G722/16000", 0, types, &audio));
  ASSERT_EQ(3u, audio.codecs().size());
  const cricket::AudioCodec& opus = audio.codecs()[0];
  EXPECT_EQ("opus", opus.name);
  EXPECT_EQ(48000, opus.clockrate);
  EXPECT_EQ(2, opus.channels);
  EXPECT_EQ(3, opus.preference);
  EXPECT_EQ(56000, audio.codecs()[1].bitrate);  // ISAC above 16 kHz
  EXPECT_EQ(2, audio.codecs()[1].preference);
  // The G722 line has no third part, so the channel count falls back to 1.
  EXPECT_EQ(1, audio.codecs()[2].channels);
  EXPECT_EQ(1, audio.codecs()[2].preference);

  cricket::VideoContentDescription video;
  // The third argument selects the section type and must agree with the object passed: 0 for
  // audio, 1 for video, 2 for data.
  ASSERT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:100 VP8/90000", 1, {100}, &video));
  ASSERT_EQ(1u, video.codecs().size());
  EXPECT_EQ(3840, video.codecs()[0].width);
  EXPECT_EQ(2160, video.codecs()[0].height);
  EXPECT_EQ(30, video.codecs()[0].framerate);

  cricket::DataContentDescription data;
  ASSERT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:101 google-data/90000", 2, {101}, &data));
  ASSERT_EQ(1u, data.codecs().size());
  EXPECT_EQ("google-data", data.codecs()[0].name);
}

TEST(SDPUtilsRtpmapTest, ReplacesInPlaceKeepingParameters) {
  cricket::AudioContentDescription audio;
  // The fmtp line comes first and creates an entry for 111 that has parameters but no name yet.
  // The rtpmap line must complete that entry instead of adding a second one or dropping minptime.
  ASSERT_TRUE(Peer::parseFmtpLine("a=fmtp:111 minptime=10", 0, &audio));
  ASSERT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:111 opus/48000/2", 0, {111}, &audio));
  ASSERT_EQ(1u, audio.codecs().size());
  EXPECT_EQ("opus", audio.codecs()[0].name);
  EXPECT_EQ("10", audio.codecs()[0].params.at("minptime"));
}

TEST(SDPUtilsRtpmapTest, RefusesBadLines) {
  const std::string encoding_reason =
      "Expected format \"<encoding name>/<clock "
      "rate>[/<encodingparameters>]\".";
  // Result and log text are separate columns because they do not go together here: payload type
  // 128 fails silently, while an unlisted 101 succeeds.
  struct Case {
    const char* line;
    bool ok;
    std::string logged;  // empty: nothing at error severity
  } cases[] = {
      {"a=rtpmap:100", false,
       FailureLine("a=rtpmap:100", "Expects at least 2 fields.")},
      {"a=rtpmap:x VP8/90000", false,
       FailureLine("a=rtpmap:x VP8/90000", "Invalid value: x.")},
      {"a=rtpmap:128 VP8/90000", false, ""},  // payload type out of range
      {"a=rtpmap:100 VP8", false,
       FailureLine("a=rtpmap:100 VP8", encoding_reason)},
      {"a=rtpmap:100 VP8/1/2/3", false,
       FailureLine("a=rtpmap:100 VP8/1/2/3", encoding_reason)},
      {"a=rtpmap:100 VP8/fast", false,
       FailureLine("a=rtpmap:100 VP8/fast", "Invalid value: fast.")},
      {"a=rtpmap:101 VP9/90000", true, ""},  // not in the m-line: ignored
  };
  for (const Case& c : cases) {
    // Captures from warning level up, so the check that no failure was logged covers warnings as
    // well as errors.
    rtc::LogCapture capture(rtc::LS_WARNING);
    cricket::VideoContentDescription video;
    EXPECT_EQ(c.ok, Peer::parseRtpmapLine(c.line, 1, {100}, &video)) << c.line;
    // Holds for the accepted case too, since a payload type missing from the m= line adds no
    // codec.
    EXPECT_TRUE(video.codecs().empty()) << c.line;
    if (c.logged.empty())
      EXPECT_FALSE(capture.Contains("Failed to parse")) << c.line;
    else
      EXPECT_EQ(1u, capture.Count(c.logged)) << c.line << capture.Text();
  }
  // Repeats the ignored line outside the table, because the table only looks for failure texts and
  // would not notice a missing warning.
  rtc::LogCapture capture(rtc::LS_WARNING);
  cricket::VideoContentDescription video;
  EXPECT_TRUE(
      Peer::parseRtpmapLine("a=rtpmap:101 VP9/90000", 1, {100}, &video));
  EXPECT_TRUE(capture.Contains(
      "Ignore rtpmap line that did not appear in the <fmt> of the m-line: "
      "a=rtpmap:101 VP9/90000"));
}

TEST(SDPUtilsFmtpTest, CutsValuesAtSemicolonAndIgnoresBareWords) {
  cricket::AudioContentDescription audio;
  // Three fields follow the payload type. The first is cut at its semicolon to minptime 10, the
  // second gives stereo 1, and the bare word is skipped, so useinbandfec does not appear in the
  // result.
  ASSERT_TRUE(Peer::parseFmtpLine(
      "a=fmtp:111 minptime=10;useinbandfec=1 stereo=1 bare", 0, &audio));
  ASSERT_EQ(1u, audio.codecs().size());
  EXPECT_EQ(111, audio.codecs()[0].id);
  const cricket::CodecParameterMap expected = {{"minptime", "10"},
                                               {"stereo", "1"}};
  EXPECT_EQ(expected, audio.codecs()[0].params);

  // This line would fail for audio or video, having only one field and no numeric payload type.
  // For a data section it is accepted without being read.
  cricket::DataContentDescription data;  // other kinds are left alone
  EXPECT_TRUE(Peer::parseFmtpLine("a=fmtp:x", 2, &data));
}

TEST(SDPUtilsFmtpTest, RefusesBadLines) {
  // The texts differ in what they quote: a missing attribute or an empty name shows just the
  // field, while a wrong count or number shows the whole line. Payload type 200 fails without a
  // log line.
  struct Case {
    const char* line;
    std::string logged;
  } cases[] = {
      {"a=fmtp:111", FailureLine("a=fmtp:111", "Expects at least 2 fields.")},
      {"a=fmtpx 1 a=b",
       FailureLine("fmtpx", "Failed to get the value of attribute: fmtp")},
      {"a=fmtp:111 =1",
       FailureLine("=1", "Unable to parse fmtp parameter. '=' missing.")},
      {"a=fmtp:y a=b", FailureLine("a=fmtp:y a=b", "Invalid value: y.")},
      {"a=fmtp:200 a=b", ""},
  };
  for (const Case& c : cases) {
    rtc::LogCapture capture(rtc::LS_ERROR);
    cricket::VideoContentDescription video;
    EXPECT_FALSE(Peer::parseFmtpLine(c.line, 1, &video)) << c.line;
    // Parameters are applied only after the payload type has been read, so a refused line must not
    // leave a half-made codec behind.
    EXPECT_TRUE(video.codecs().empty()) << c.line;
    if (c.logged.empty())
      EXPECT_FALSE(capture.Contains("Failed to parse")) << c.line;
    else
      EXPECT_EQ(1u, capture.Count(c.logged)) << c.line << capture.Text();
  }
}

TEST(SDPUtilsRtcpFbTest, FilesFeedbackUnderItsCodecAndTheWildcard) {
  cricket::VideoContentDescription video;
  // The five lines test repetition, joined parameters and the wildcard in one section. The second
  // plain nack must not add an entry, which leaves three for payload type 100.
  for (const char* line :
       {"a=rtcp-fb:100 nack", "a=rtcp-fb:100 nack pli", "a=rtcp-fb:100 nack",
        "a=rtcp-fb:100 ccm fir extra", "a=rtcp-fb:* nack"}) {
    ASSERT_TRUE(Peer::parseRtcpFbLine(line, 1, &video)) << line;
  }
  // One entry for 100 and one for the wildcard, even though no rtpmap line has named a codec.
  ASSERT_EQ(2u, video.codecs().size());
  EXPECT_EQ(100, video.codecs()[0].id);
  const std::vector<cricket::FeedbackParam> expected = {
      cricket::FeedbackParam("nack", ""), cricket::FeedbackParam("nack", "pli"),
      cricket::FeedbackParam("ccm", "firextra")};
  EXPECT_EQ(expected, video.codecs()[0].feedback_params.params());
  // The wildcard's feedback stays in its own entry with id -1 and is not copied to payload type
  // 100, whose list above is compared in full.
  EXPECT_EQ(-1, video.codecs()[1].id);
  EXPECT_TRUE(
      video.codecs()[1].HasFeedbackParam(cricket::FeedbackParam("nack", "")));
}

TEST(SDPUtilsRtcpFbTest, RefusesBadLines) {
  // With too few fields the message is the missing-value text and not a field count, unlike the
  // fmtp and rtpmap readers. The second case shows "a=" in the quoted field, because this reader
  // splits the line from its start.
  struct Case {
    const char* line;
    std::string logged;
  } cases[] = {
      {"a=rtcp-fb:100",
       FailureLine("a=rtcp-fb:100",
                   "Failed to get the value of attribute: rtcp-fb")},
      {"a=rtcp-fbx nack",
       FailureLine("a=rtcp-fbx",
                   "Failed to get the value of attribute: rtcp-fb")},
      {"a=rtcp-fb:q nack",
       FailureLine("a=rtcp-fb:q nack", "Invalid value: q.")},
      {"a=rtcp-fb:300 nack", ""},
  };
  for (const Case& c : cases) {
    rtc::LogCapture capture(rtc::LS_ERROR);
    // Uses an audio section where the test above used video, so both branches of the reader are
    // covered between the two tests.
    cricket::AudioContentDescription audio;
    EXPECT_FALSE(Peer::parseRtcpFbLine(c.line, 0, &audio)) << c.line;
    EXPECT_TRUE(audio.codecs().empty()) << c.line;
    if (c.logged.empty())
      EXPECT_FALSE(capture.Contains("Failed to parse")) << c.line;
    else
      EXPECT_EQ(1u, capture.Count(c.logged)) << c.line << capture.Text();
  }
}

}  // namespace
}  // namespace rtcimp
