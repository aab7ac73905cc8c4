/*
 * Runs the SDPUtils helpers on real session descriptions and checks what they leave behind. Most
 * tests that need a whole description parse the loopback text through Loopback(), then read the
 * result through Video() and Audio(); the stream and default content tests work on bare content
 * descriptions instead. Each test builds its own objects, so edits do not carry over between them.
 * The exception is the SDES key, a setting held by SDPUtils itself, which the test that changes it
 * puts back at its end.
 */
#include "src/nyxbase/peerconnection/sdputils.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsep.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace rtcimp {
namespace {

// Looks below NYX_SOURCE_ROOT, or below the working directory when the variable is not set. A file
// that cannot be opened records a failure with its path and yields an empty string; the test goes
// on from there.
std::string ReadGolden(const std::string& name) {
  const char* root = getenv("NYX_SOURCE_ROOT");
  const std::string path = std::string(root ? root : ".") +
                           "/sdk/nyxbase/src/nyxbase/peerconnection/testdata/" +
                           name;
  // Binary mode keeps the \r\n line ends as they are in the file; text mode would turn them into
  // \n on Windows and the byte comparison would fail.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Each call parses the text anew, so a caller owns its description and may change it freely. A
// parse error is reported with the line and reason the parser gave, and the null pointer is still
// returned, because EXPECT does not end the test.
std::unique_ptr<webrtc::SessionDescriptionInterface> Loopback(bool dtls) {
  webrtc::SdpErrorInfo error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc(
      webrtc::CreateSessionDescription("answer", SDPUtils::getLoopbackSdp(dtls),
                                       &error));
  EXPECT_NE(nullptr, desc) << error.line << ": " << error.description;
  return desc;
}

// The pointer is borrowed from the description and lives no longer than it. The cast is unchecked:
// it relies on the content named "video" being a video section.
cricket::VideoContentDescription* Video(
    webrtc::SessionDescriptionInterface* desc) {
  return static_cast<cricket::VideoContentDescription*>(
      desc->description()->GetContentDescriptionByName("video"));
}

cricket::AudioContentDescription* Audio(
    webrtc::SessionDescriptionInterface* desc) {
  return static_cast<cricket::AudioContentDescription*>(
      desc->description()->GetContentDescriptionByName("audio"));
}

// Keeps the list order, so comparing the result also checks the position of each codec.
std::vector<std::string> Names(const std::vector<cricket::VideoCodec>& codecs) {
  std::vector<std::string> names;
  for (const auto& codec : codecs)
    names.push_back(codec.name);
  return names;
}

TEST(SDPUtilsLoopbackTest, BothVariantsMatchTheirGoldenTextByteForByte) {
  EXPECT_EQ(ReadGolden("loopback_dtls.sdp"), SDPUtils::getLoopbackSdp(true));
  EXPECT_EQ(ReadGolden("loopback_sdes.sdp"), SDPUtils::getLoopbackSdp(false));
  // The two spaces after BUNDLE are part of the expected text. Tidying them here or in the golden
  // file breaks the match.
  EXPECT_NE(std::string::npos, SDPUtils::getLoopbackSdp(false).find(
                                   "a=group:BUNDLE  video audio\r\n"));
}

// Ties the constants to the text. hasLoopbackPlaceholders has to recognise a freshly parsed
// description in both variants, since the server transport tests use it to tell whether the
// placeholders are still there.
TEST(SDPUtilsLoopbackTest, PlaceholdersAreWhatTheTextCarries) {
  const std::string sdp = SDPUtils::getLoopbackSdp(true);
  EXPECT_NE(std::string::npos, sdp.find(std::string("a=ice-ufrag:") +
                                        SDPUtils::kLoopbackIceUfrag));
  EXPECT_NE(std::string::npos,
            sdp.find(std::string("a=ice-pwd:") + SDPUtils::kLoopbackIcePwd));
  EXPECT_NE(std::string::npos, sdp.find(SDPUtils::kLoopbackDigest));
  for (bool dtls : {true, false})
    EXPECT_TRUE(SDPUtils::hasLoopbackPlaceholders(Loopback(dtls).get()));
}

TEST(SDPUtilsDefaultContentTest, AudioSectionHasTheFixedCodecs) {
  std::unique_ptr<cricket::AudioContentDescription> audio(
      SDPUtils::createDefaultAudioContent());
  // Rows stand in list order, which is not the order of preference: opus is fourth in the list but
  // has the highest preference, 8, while PCMU comes first with 5.
  struct Expected {
    int id;
    const char* name;
    int clockrate;
    int channels;
    int preference;
    int bitrate;
  } expected[] = {
      {0, "PCMU", 8000, 1, 5, 0},
      {8, "PCMA", 8000, 1, 4, 0},
      {9, "G722", 16000, 1, 3, 0},
      {111, "opus", 48000, 2, 8, 0},
      {103, "ISAC", 16000, 1, 7, 32000},
      {102, "ILBC", 8000, 1, 6, 0},
      {126, "telephone-event", 8000, 1, 2, 0},
      {127, "red", 8000, 1, 1, 0},
  };
  // A fatal check, because the loop below indexes the codec list by the row number of the table.
  ASSERT_EQ(std::size(expected), audio->codecs().size());
  for (size_t i = 0; i < std::size(expected); ++i) {
    const cricket::AudioCodec& codec = audio->codecs()[i];
    EXPECT_EQ(expected[i].id, codec.id) << i;
    EXPECT_EQ(expected[i].name, codec.name) << i;
    EXPECT_EQ(expected[i].clockrate, codec.clockrate) << i;
    EXPECT_EQ(expected[i].channels, codec.channels) << i;
    EXPECT_EQ(expected[i].preference, codec.preference) << i;
    EXPECT_EQ(expected[i].bitrate, codec.bitrate) << i;
    EXPECT_EQ("60", codec.params.at("maxptime")) << i;
    // Every codec carries maxptime; opus (id 111) has minptime besides, hence two parameters for
    // it and one for the others.
    EXPECT_EQ(codec.id == 111 ? 2u : 1u, codec.params.size()) << i;
  }
  // Index 3 is the opus row of the table above.
  EXPECT_EQ("10", audio->codecs()[3].params.at("minptime"));
  EXPECT_TRUE(audio->rtcp_mux());
  EXPECT_EQ("RTP/SAVPF", audio->protocol());
  ASSERT_EQ(2u, audio->rtp_header_extensions().size());
  // The ids differ between the sections: audio uses 1 and 3, while the first video extension has
  // 2.
  EXPECT_EQ(1, audio->rtp_header_extensions()[0].id);
  EXPECT_EQ(3, audio->rtp_header_extensions()[1].id);
}

TEST(SDPUtilsDefaultContentTest, VideoSectionHasVp8WithFeedback) {
  std::unique_ptr<cricket::VideoContentDescription> video(
      SDPUtils::createDefaultVideoContent());
  ASSERT_EQ(1u, video->codecs().size());
  const cricket::VideoCodec& vp8 = video->codecs()[0];
  EXPECT_EQ(cricket::VideoCodec(100, "VP8", 3840, 2160, 30, 1).name, vp8.name);
  EXPECT_EQ(100, vp8.id);
  EXPECT_EQ(3840, vp8.width);
  EXPECT_EQ(2160, vp8.height);
  EXPECT_EQ(30, vp8.framerate);
  EXPECT_EQ(1, vp8.preference);
  // The vectors are compared element by element, so the order counts too. "nack" appears twice on
  // purpose: once plain, with an empty parameter, and once for "pli".
  const std::vector<cricket::FeedbackParam> feedback = {
      {"ccm", "fir"}, {"nack", ""}, {"nack", "pli"}, {"goog-remb", ""}};
  EXPECT_EQ(feedback, vp8.feedback_params.params());
  ASSERT_EQ(2u, video->rtp_header_extensions().size());
  EXPECT_EQ(2, video->rtp_header_extensions()[0].id);
}

TEST(SDPUtilsStreamsTest, MsidAndLegacyLinesMakeStreams) {
  // One set of ssrc lines and the stream it should give. With streams at 0 the id and sync_label
  // columns are not looked at, but first_ssrc still is.
  struct Case {
    const char* lines;
    size_t streams;
    const char* id;  // null: the random appdata (8 characters)
    const char* sync_label;
    uint32_t first_ssrc;
  } cases[] = {
      {"a=ssrc:1 cname:c\r\na=ssrc:1 msid:s\r\n", 1, nullptr, "s", 1},
      {"a=ssrc:1 msid:s\r\n", 0, "", "", 1},  // no cname, no stream
      {"a=ssrc:5 cname:c\r\na=ssrc:5 mslabel:m\r\na=ssrc:5 label:t\r\n", 1, "t",
       "m", 5},
      {"a=ssrc:6 cname:c\r\na=ssrc:6 mslabel:m\r\n", 0, "", "", 6},  // no label
  };
  for (const Case& c : cases) {
    cricket::VideoContentDescription video;
    // The first ssrc is reported even when no stream comes of it: the row with only an msid line
    // expects 1, and the one without a label expects 6.
    uint32_t first = 0;
    ASSERT_TRUE(SDPUtils::addStreamsFromSsrcLines(&video, c.lines, &first));
    EXPECT_EQ(c.first_ssrc, first) << c.lines;
    ASSERT_EQ(c.streams, video.streams().size()) << c.lines;
    if (!c.streams)
      continue;
    const cricket::StreamParams& stream = video.streams()[0];
    // An msid with just one part, as in "msid:s", names the stream but no track, so the id is made
    // up and only its length can be checked. The legacy lines give both: label becomes the id,
    // mslabel the sync label.
    if (c.id)
      EXPECT_EQ(c.id, stream.id);
    else
      EXPECT_EQ(8u, stream.id.size());
    EXPECT_EQ(c.sync_label, stream.sync_label);
    EXPECT_EQ("c", stream.cname);
    EXPECT_EQ(std::vector<uint32_t>{c.first_ssrc}, stream.ssrcs);
  }
}

// The first line is good and the second has one msid part too many. The call must refuse the whole
// text, so not even the stream of ssrc 1 may appear.
TEST(SDPUtilsStreamsTest, ABadLineAddsNothing) {
  cricket::VideoContentDescription video;
  // A value that is not in the text, so that a write to the output on failure would show.
  uint32_t first = 77;
  EXPECT_FALSE(SDPUtils::addStreamsFromSsrcLines(
      &video, "a=ssrc:1 cname:c\r\na=ssrc:1 msid:a b c\r\n", &first));
  EXPECT_TRUE(video.streams().empty());
  EXPECT_EQ(77u, first);
}

TEST(SDPUtilsStreamsTest, SsrcLinesRoundTrip) {
  // Written in the exact order the builder uses: the group first, then for each ssrc its cname,
  // msid, mslabel and label. Another order would still describe the same stream but fail the text
  // comparison below.
  const std::string lines =
      "a=ssrc-group:FID 10 11\r\n"
      "a=ssrc:10 cname:cam\r\n"
      "a=ssrc:10 msid:stream track\r\n"
      "a=ssrc:10 mslabel:stream\r\n"
      "a=ssrc:10 label:track\r\n"
      "a=ssrc:11 cname:cam\r\n"
      "a=ssrc:11 msid:stream track\r\n"
      "a=ssrc:11 mslabel:stream\r\n"
      "a=ssrc:11 label:track\r\n";
  cricket::VideoContentDescription video;
  uint32_t first = 0;
  ASSERT_TRUE(SDPUtils::addStreamsFromSsrcLines(&video, lines, &first));
  EXPECT_EQ(10u, first);
  ASSERT_EQ(1u, video.streams().size());
  const cricket::StreamParams& stream = video.streams()[0];
  EXPECT_EQ((std::vector<uint32_t>{10, 11}), stream.ssrcs);
  ASSERT_EQ(1u, stream.ssrc_groups.size());

  // The stream is found by its track id as well as by its stream label, and both give the same
  // lines.
  for (const char* label : {"track", "stream"}) {
    std::string out;
    EXPECT_TRUE(SDPUtils::buildStreamSsrcLines(&video, label, &out));
    EXPECT_EQ(lines, out) << label;
  }
  std::string out;
  // A label that matches nothing leaves the output empty. The return value is not checked here.
  SDPUtils::buildStreamSsrcLines(&video, "other", &out);
  EXPECT_EQ("", out);

  cricket::VideoContentDescription again;
  // The built text was equal to these lines, so parsing them again closes the circle: text to
  // streams, to text, to the same streams.
  ASSERT_TRUE(SDPUtils::addStreamsFromSsrcLines(&again, lines, &first));
  EXPECT_EQ(video.streams(), again.streams());
}

TEST(SDPUtilsPreferenceTest, VideoCodecSwapsWithTheFirstAndGetsRates) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(true);
  const vexo::nyx::CameraCapability cap(1280, 720, 25);
  SDPUtils::preferredVideoCodec(desc.get(), "H265", 600, 1500, 100, cap);
  cricket::VideoContentDescription* video = Video(desc.get());
  // The wanted codec trades places with the first one; the rest stay put. From VP8, H264, H265 a
  // swap gives H265, H264, VP8, where a move to the front would give H265, VP8, H264.
  EXPECT_EQ((std::vector<std::string>{"H265", "H264", "VP8"}),
            Names(video->codecs()));
  const cricket::VideoCodec& first = video->codecs()[0];
  EXPECT_EQ(1280, first.width);
  EXPECT_EQ(720, first.height);
  EXPECT_EQ(25, first.framerate);
  // The arguments come as start, max, min: 600, 1500, 100. Mixing up two of them would be caught
  // here, as each has its own value.
  EXPECT_EQ("1500", first.params.at("x-google-max-bitrate"));
  EXPECT_EQ("600", first.params.at("x-google-start-bitrate"));
  EXPECT_EQ("100", first.params.at("x-google-min-bitrate"));
  // The codec that was moved away from the front must not pick up the rates.
  EXPECT_EQ(0u, video->codecs()[2].params.count("x-google-max-bitrate"));

  // Rates of a second call replace the first ones.
  SDPUtils::preferredVideoCodec(desc.get(), "H265", 300, 800, 50, cap);
  EXPECT_EQ("800", video->codecs()[0].params.at("x-google-max-bitrate"));
}

TEST(SDPUtilsPreferenceTest, UnknownVideoCodecLeavesTheListAlone) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(true);
  // A copy, not a reference, so that it still holds the old list after the calls below.
  const std::vector<cricket::VideoCodec> before = Video(desc.get())->codecs();
  SDPUtils::preferredVideoCodec(desc.get(), "AV1", 600, 1500, 100,
                                vexo::nyx::CameraCapability(640, 480, 15));
  SDPUtils::preferredVideoCodec(desc.get(), "", 600, 1500, 100,
                                vexo::nyx::CameraCapability(640, 480, 15));
  SDPUtils::preferredVideoCodec(nullptr, "VP8", 600, 1500, 100,
                                vexo::nyx::CameraCapability(640, 480, 15));
  EXPECT_EQ(before, Video(desc.get())->codecs());
}

TEST(SDPUtilsPreferenceTest, OpusMovedFirstGoesStereo) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(false);
  cricket::AudioContentDescription* audio = Audio(desc.get());
  const std::string first_name = audio->codecs()[0].name;
  // With opus already in front the call would have nothing to move, and the checks below would
  // prove nothing.
  ASSERT_NE("opus", first_name);
  // The place of opus is noted before the call, because the former first codec is expected to land
  // exactly there. The search relies on opus being in the list.
  size_t opus_index = 0;
  while (audio->codecs()[opus_index].name != "opus")
    ++opus_index;

  SDPUtils::preferredAudioCodec(desc.get(), "opus");
  EXPECT_EQ("opus", audio->codecs()[0].name);
  EXPECT_EQ("1", audio->codecs()[0].params.at("stereo"));
  EXPECT_EQ(first_name, audio->codecs()[opus_index].name);

  // Already first: nothing added, nothing moved.
  std::unique_ptr<webrtc::SessionDescriptionInterface> again = Loopback(false);
  SDPUtils::preferredAudioCodec(again.get(), "opus");
  // Removing the parameter makes a second setting visible: if the next call added stereo again
  // although opus is already first, the count would be 1.
  Audio(again.get())->mutable_codecs()->at(0).params.erase("stereo");
  SDPUtils::preferredAudioCodec(again.get(), "opus");
  EXPECT_EQ(0u, Audio(again.get())->codecs()[0].params.count("stereo"));

  // Another codec moved first gets no stereo.
  SDPUtils::preferredAudioCodec(desc.get(), "isac");
  // "isac" finds "ISAC", so the name is matched without regard to case. It takes the place of
  // opus, which the earlier call had put first.
  EXPECT_EQ("ISAC", audio->codecs()[0].name);
  EXPECT_EQ(0u, audio->codecs()[0].params.count("stereo"));
}

TEST(SDPUtilsSettersTest, StreamPayloadGoesToTheFirstMatchingVideoStream) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(true);
  cricket::VideoContentDescription* video = Video(desc.get());
  uint32_t first = 0;
  // Two streams of the same msid stream "s" with the tracks "t" and "u", so the payload can only
  // be placed by track. "none" fits neither and must change nothing.
  ASSERT_TRUE(SDPUtils::addStreamsFromSsrcLines(
      video,
      "a=ssrc:1 cname:c\r\na=ssrc:1 msid:s t\r\n"
      "a=ssrc:2 cname:c\r\na=ssrc:2 msid:s u\r\n",
      &first));
  SDPUtils::setStreamPayload(desc.get(), "u", 120);
  SDPUtils::setStreamPayload(desc.get(), "none", 119);
  EXPECT_EQ(0, video->streams()[0].payload);
  EXPECT_EQ(120, video->streams()[1].payload);
}

TEST(SDPUtilsSettersTest, TransportValuesReachEveryTransport) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(true);
  // Twenty hex pairs, the length of a SHA-1 digest.
  const std::string digest =
      "01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67";
  SDPUtils::setIceCredentials(desc.get(), "ufragufragufrag1", "pwd");
  SDPUtils::setFingerprint(desc.get(), digest);
  SDPUtils::setConnectionRole(desc.get(), "active");
  // One transport for each of the two media sections. The count is checked first, since the loop
  // below would pass without a look if the list were empty.
  ASSERT_EQ(2u, desc->description()->transport_infos().size());
  for (const auto& info : desc->description()->transport_infos()) {
    EXPECT_EQ("ufragufragufrag1", info.description.ice_ufrag);
    EXPECT_EQ("pwd", info.description.ice_pwd);
    ASSERT_NE(nullptr, info.description.identity_fingerprint);
    EXPECT_EQ("sha-1", info.description.identity_fingerprint->algorithm);
    EXPECT_EQ(digest,
              info.description.identity_fingerprint->GetRfc4572Fingerprint());
    EXPECT_EQ(cricket::CONNECTIONROLE_ACTIVE, info.description.connection_role);
  }
  EXPECT_FALSE(SDPUtils::hasLoopbackPlaceholders(desc.get()));

  // A bad digest leaves the one there; any role but "active" is passive.
  SDPUtils::setFingerprint(desc.get(), "01:23");
  SDPUtils::setFingerprint(desc.get(), "not hex");
  SDPUtils::setConnectionRole(desc.get(), "actpass");
  for (const auto& info : desc->description()->transport_infos()) {
    EXPECT_EQ(digest,
              info.description.identity_fingerprint->GetRfc4572Fingerprint());
    EXPECT_EQ(cricket::CONNECTIONROLE_PASSIVE,
              info.description.connection_role);
  }

  // Without a fingerprint to replace none is made.
  std::unique_ptr<webrtc::SessionDescriptionInterface> sdes = Loopback(false);
  // The description without DTLS has no fingerprint, and setting one must not add it, which would
  // mix the two ways of keying.
  SDPUtils::setFingerprint(sdes.get(), digest);
  for (const auto& info : sdes->description()->transport_infos())
    EXPECT_EQ(nullptr, info.description.identity_fingerprint);
}

TEST(SDPUtilsSettersTest, CryptoKeyIsTheSetting) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc = Loopback(false);
  for (const char* name : {"audio", "video"}) {
    auto* media = static_cast<cricket::MediaContentDescription*>(
        desc->description()->GetContentDescriptionByName(name));
    // A key that differs from the setting, with a tag, suite and session parameters that must
    // survive when the key is replaced.
    media->AddCrypto(cricket::CryptoParams(1, "AES_CM_128_HMAC_SHA1_80",
                                           "inline:old", "KDR=1"));
  }
  EXPECT_EQ(SDPUtils::kDefaultSdesKey, SDPUtils::sdesKey());
  SDPUtils::setCryptoKey(desc.get());
  for (const char* name : {"audio", "video"}) {
    auto* media = static_cast<cricket::MediaContentDescription*>(
        desc->description()->GetContentDescriptionByName(name));
    ASSERT_EQ(1u, media->cryptos().size());
    EXPECT_EQ(std::string("inline:") + SDPUtils::kDefaultSdesKey,
              media->cryptos()[0].key_params);
    EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", media->cryptos()[0].cipher_suite);
    EXPECT_EQ("KDR=1", media->cryptos()[0].session_params);
    EXPECT_EQ(1, media->cryptos()[0].tag);
  }

  // Forty base64 characters carry 30 bytes: the 16 byte key and 14 byte salt that
  // AES_CM_128_HMAC_SHA1_80 takes.
  const std::string other = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij+/01";
  EXPECT_FALSE(SDPUtils::setSdesKey("short"));
  // Right length, wrong alphabet; together with "short" this covers both reasons for refusal. A
  // refused key leaves the setting as it was.
  EXPECT_FALSE(SDPUtils::setSdesKey(std::string(40, '*')));
  EXPECT_EQ(SDPUtils::kDefaultSdesKey, SDPUtils::sdesKey());
  ASSERT_TRUE(SDPUtils::setSdesKey(other));
  // The setting alone does not touch a description; the new key gets in when setCryptoKey is
  // called again.
  SDPUtils::setCryptoKey(desc.get());
  EXPECT_EQ("inline:" + other, Audio(desc.get())->cryptos()[0].key_params);
  // The key outlives this test, so the default is put back for the tests that run after it in the
  // same process.
  ASSERT_TRUE(SDPUtils::setSdesKey(SDPUtils::kDefaultSdesKey));
}

// The setters have to return quietly on null; those with an answer say false.
TEST(SDPUtilsSettersTest, NullDescriptionsAreLeftAlone) {
  SDPUtils::preferredAudioCodec(nullptr, "opus");
  SDPUtils::setStreamPayload(nullptr, "x", 1);
  SDPUtils::setCryptoKey(nullptr);
  SDPUtils::setIceCredentials(nullptr, "u", "p");
  SDPUtils::setFingerprint(nullptr, SDPUtils::kLoopbackDigest);
  SDPUtils::setConnectionRole(nullptr, "active");
  EXPECT_FALSE(SDPUtils::setServerTransport(nullptr, "u", "p", "", false));
  EXPECT_FALSE(SDPUtils::hasLoopbackPlaceholders(nullptr));
}

// The loopback text's own credentials and digest must never be applied:
// a session without the server's values fails instead.
TEST(SDPUtilsServerTransportTest, RefusesToKeepPlaceholders) {
  const std::string digest =
      "01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67";
  // One call of setServerTransport. A null warning means that no text is looked for. Without DTLS
  // an empty digest is fine, as the second row shows; with DTLS it is an error, as is one of the
  // wrong length.
  struct Case {
    const char* ufrag;
    const char* pwd;
    std::string digest;
    bool dtls;
    bool ok;
    const char* warning;
  } cases[] = {
      {"u", "p", digest, true, true, nullptr},
      {"u", "p", "", false, true, nullptr},
      {"", "p", digest, true, false, "no ICE credentials"},
      {"u", "", "", false, false, "no ICE credentials"},
      {"u", "p", "", true, false, "digest is missing"},
      {"u", "p", "AB:CD", true, false, "digest is malformed"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so that a warning from an earlier row cannot satisfy this one.
    rtc::LogCapture capture(rtc::LS_WARNING);
    std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
        Loopback(c.dtls);
    EXPECT_EQ(c.ok, SDPUtils::setServerTransport(desc.get(), c.ufrag, c.pwd,
                                                 c.digest, c.dtls));
    // Placeholders must be gone after success and still be recognised after a refusal, so a caller
    // can tell the two apart from the description as well.
    EXPECT_EQ(!c.ok, SDPUtils::hasLoopbackPlaceholders(desc.get()));
    if (c.warning) {
      EXPECT_TRUE(capture.Contains(c.warning)) << capture.Text();
    }
    // The password given is never what the warning shows.
    EXPECT_FALSE(capture.Contains("p\n")) << capture.Text();
  }
}

TEST(SDPUtilsMaskTest, HidesIcePasswordsAndKeysOnly) {
  // Mixes \r\n, a bare \n and a last line without an end, all of which must come out unchanged. In
  // the crypto line only the inline part is hidden; tag, suite and session parameters stay
  // readable.
  const std::string sdp =
      "v=0\r\n"
      "a=ice-ufrag:visible\r\n"
      "a=ice-pwd:secretpassword\r\n"
      "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:secretkey KDR=1\n"
      "a=rtpmap:111 opus/48000/2";
  const std::string expected =
      "v=0\r\n"
      "a=ice-ufrag:visible\r\n"
      "a=ice-pwd:***\r\n"
      "a=crypto:1 AES_CM_128_HMAC_SHA1_80 *** KDR=1\n"
      "a=rtpmap:111 opus/48000/2";
  EXPECT_EQ(expected, SDPUtils::maskSecrets(sdp));
  const std::string loopback =
      SDPUtils::maskSecrets(SDPUtils::getLoopbackSdp(true));
  EXPECT_EQ(std::string::npos, loopback.find(SDPUtils::kLoopbackIcePwd));
  EXPECT_NE(std::string::npos, loopback.find(SDPUtils::kLoopbackIceUfrag));
  EXPECT_EQ("", SDPUtils::maskSecrets(""));
}

TEST(SplitByDelimiterTest, SplitsAtTheFirstDelimiterOnly) {
  // Marker values, so that a failed split can be seen to leave both outputs alone.
  std::string left = "L", right = "R";
  EXPECT_TRUE(rtcbase::SplitByDelimiter("a:b:c", ':', &left, &right));
  EXPECT_EQ("a", left);
  EXPECT_EQ("b:c", right);
  // Called through the other namespace, which names the same function. The delimiter is the whole
  // text, so both sides are empty.
  EXPECT_TRUE(rtcimp::SplitByDelimiter(":", ':', &left, &right));
  EXPECT_EQ("", left);
  EXPECT_EQ("", right);
  left = "L";
  right = "R";
  EXPECT_FALSE(rtcbase::SplitByDelimiter("abc", ':', &left, &right));
  EXPECT_EQ("L", left);
  EXPECT_EQ("R", right);
  std::string both = "host:80";
  // Source and left output are the same string here. Were the left part written first, the source
  // would shrink to "host", 4 characters, and taking the rest from position 5 would throw.
  EXPECT_TRUE(rtcbase::SplitByDelimiter(both, ':', &both, &right));
  EXPECT_EQ("host", both);
  EXPECT_EQ("80", right);
}

}  // namespace
}  // namespace rtcimp
