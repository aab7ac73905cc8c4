#include "talk/session/media/stream_negotiation.h"

#include <set>

#include "gtest/gtest.h"
#include "talk/session/media/mediasession.h"
#include "talk/session/media/sdes_negotiation.h"
#include "talk/session/media/testing/scripted_random_generator.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

using testing::ScriptedRandomGenerator;

StreamParams StreamWithSsrc(const std::string& id, uint32_t ssrc) {
  StreamParams stream = StreamParams::CreateLegacy(ssrc);
  stream.id = id;
  stream.cname = "cname-" + id;
  return stream;
}

TEST(StreamNegotiationTest, SimulcastWithRtxMakesSimAndFidGroups) {
  MediaSessionOptions options;
  options.streams.push_back(
      MediaSessionOptions::Stream(MEDIA_TYPE_VIDEO, "cam", "stream", 3));
  VideoContentDescription video;
  StreamParamsVec current;
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_VIDEO, options.streams, true,
                                  &current, &video, true));
  ASSERT_EQ(1u, video.streams().size());
  const StreamParams& stream = video.streams()[0];
  ASSERT_EQ(6u, stream.ssrcs.size());
  std::set<uint32_t> unique(stream.ssrcs.begin(), stream.ssrcs.end());
  EXPECT_EQ(6u, unique.size());
  ASSERT_EQ(4u, stream.ssrc_groups.size());
  EXPECT_EQ("SIM", stream.ssrc_groups[0].semantics);
  EXPECT_EQ(std::vector<uint32_t>(stream.ssrcs.begin(), stream.ssrcs.begin() + 3),
            stream.ssrc_groups[0].ssrcs);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ("FID", stream.ssrc_groups[1 + i].semantics);
    EXPECT_EQ(std::vector<uint32_t>({stream.ssrcs[i], stream.ssrcs[3 + i]}),
              stream.ssrc_groups[1 + i].ssrcs);
  }
  EXPECT_TRUE(video.multistream());
  EXPECT_EQ(16u, stream.cname.size());
  EXPECT_EQ("stream", stream.sync_label);
  ASSERT_EQ(1u, current.size());  // Later contents see it.
}

TEST(StreamNegotiationTest, DrawsAgainOnSsrcsAlreadyInUse) {
  // 5 and 7 are current; the draws repeat them, zero and each other.
  ScriptedRandomGenerator random({5, 0, 7, 9, 9, 5, 11, 9, 12, 12, 13});
  StreamParamsVec current = {StreamWithSsrc("a", 5), StreamWithSsrc("b", 7)};
  std::vector<uint32_t> ssrcs;
  GenerateSsrcs(current, 2, &ssrcs);
  EXPECT_EQ(std::vector<uint32_t>({9, 11}), ssrcs);

  // The retransmission partners avoid the primaries drawn just before.
  current.push_back(StreamWithSsrc("c", 9));
  MediaSessionOptions options;
  options.streams.push_back(
      MediaSessionOptions::Stream(MEDIA_TYPE_VIDEO, "cam", "s", 1));
  VideoContentDescription video;
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_VIDEO, options.streams, true,
                                  &current, &video, true));
  EXPECT_EQ(std::vector<uint32_t>({12, 13}), video.streams()[0].ssrcs);
}

TEST(StreamNegotiationTest, LegacyStreamWhenNothingIsRequested) {
  struct Case {
    bool rtx;
    bool sctp;
    size_t ssrcs;
    bool multistream;
  };
  const Case kCases[] = {{false, false, 1, false},
                         {true, false, 2, true},
                         {false, true, 1, false}};
  for (const Case& c : kCases) {
    DataContentDescription content;
    if (c.sctp)
      content.set_protocol(kMediaProtocolDtlsSctp);
    StreamParamsVec current;
    ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_DATA, {}, c.rtx, &current,
                                    &content, true));
    ASSERT_EQ(1u, content.streams().size());
    const StreamParams& legacy = content.streams()[0];
    EXPECT_EQ(c.ssrcs, legacy.ssrcs.size());
    EXPECT_EQ(c.rtx, legacy.has_ssrc_group("FID"));
    EXPECT_EQ(c.multistream, content.multistream());
    EXPECT_TRUE(legacy.id.empty());
    EXPECT_TRUE(legacy.cname.empty());
    if (c.sctp) {
      EXPECT_LT(legacy.first_ssrc(), 1023u);
    }
    EXPECT_TRUE(current.empty());
  }
  // Without the legacy flag nothing is added.
  AudioContentDescription audio;
  StreamParamsVec current;
  ASSERT_TRUE(
      AddStreamsToContent(MEDIA_TYPE_AUDIO, {}, false, &current, &audio, false));
  EXPECT_TRUE(audio.streams().empty());
}

TEST(StreamNegotiationTest, CurrentStreamsKeepSsrcsAndCnamesFollowSyncLabels) {
  MediaSessionOptions::Streams requests = {
      {MEDIA_TYPE_AUDIO, "mic", "camera-stream", 1},
      {MEDIA_TYPE_VIDEO, "cam", "camera-stream", 1},
      {MEDIA_TYPE_VIDEO, "screen", "screen-stream", 1}};
  StreamParamsVec current;
  AudioContentDescription audio;
  VideoContentDescription video;
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_AUDIO, requests, false, &current,
                                  &audio, true));
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_VIDEO, requests, false, &current,
                                  &video, true));
  ASSERT_EQ(1u, audio.streams().size());
  ASSERT_EQ(2u, video.streams().size());
  EXPECT_EQ(audio.streams()[0].cname, video.streams()[0].cname);
  EXPECT_NE(video.streams()[0].cname, video.streams()[1].cname);

  // A second offer over the first one's streams keeps them whole.
  StreamParamsVec second_current = current;
  VideoContentDescription second;
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_VIDEO, requests, false,
                                  &second_current, &second, true));
  EXPECT_EQ(video.streams(), second.streams());
  EXPECT_EQ(3u, second_current.size());

  // A grouped current stream of the same id is someone else's.
  StreamParamsVec grouped = {StreamWithSsrc("cam", 77)};
  grouped[0].groupid = "conference";
  VideoContentDescription third;
  ASSERT_TRUE(AddStreamsToContent(MEDIA_TYPE_VIDEO, requests, false, &grouped,
                                  &third, true));
  EXPECT_NE(77u, third.streams()[0].first_ssrc());
}

TEST(StreamNegotiationTest, CnameFailsWithTheRandomSource) {
  ScriptedRandomGenerator random;
  random.set_fail(true);
  std::string cname;
  EXPECT_FALSE(GenerateCname({}, {}, "label", &cname));
  MediaSessionOptions::Streams requests = {{MEDIA_TYPE_AUDIO, "mic", "l", 1}};
  AudioContentDescription audio;
  StreamParamsVec current;
  EXPECT_FALSE(AddStreamsToContent(MEDIA_TYPE_AUDIO, requests, false, &current,
                                   &audio, true));
}

TEST(StreamNegotiationTest, SctpSidsStayBelow1023AndRunOut) {
  rtc::LogCapture log(rtc::LS_WARNING);
  // 1023 + 1023 = 2046 = 2 * 1023 -> 0; 1024 -> 1.
  ScriptedRandomGenerator random({2046, 1024});
  StreamParamsVec current = {StreamWithSsrc("a", 0)};
  uint32_t sid = 99;
  ASSERT_TRUE(GenerateSctpSid(current, &sid));
  EXPECT_EQ(1u, sid);

  StreamParamsVec full;
  for (uint32_t i = 0; i < 1024; ++i)
    full.push_back(StreamWithSsrc("s", 5000 + i));
  std::vector<uint32_t> sids;
  EXPECT_FALSE(GenerateSctpSids(full, &sids));
  EXPECT_TRUE(sids.empty());
  EXPECT_TRUE(
      log.Contains("Could not generate an SCTP SID: too many SCTP streams."));
  EXPECT_TRUE(log.Contains("Could not generated an SCTP SID."));
  full.pop_back();
  EXPECT_TRUE(GenerateSctpSids(full, &sids));

  // 1023 streams holding every id: no draw could ever succeed.
  StreamParamsVec every_id;
  for (uint32_t i = 0; i < 1023; ++i)
    every_id.push_back(StreamWithSsrc("s", i));
  EXPECT_FALSE(GenerateSctpSid(every_id, &sid));
}

TEST(SdesNegotiationTest, OfferTagsSuitesInOrderWithFreshKeys) {
  AudioContentDescription audio;
  std::vector<std::string> suites;
  GetSupportedAudioCryptoSuites(&suites);
  ASSERT_TRUE(AddNewCryptos(suites, &audio));
  ASSERT_EQ(2u, audio.cryptos().size());
  EXPECT_EQ(0, audio.cryptos()[0].tag);
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_32", audio.cryptos()[0].cipher_suite);
  EXPECT_EQ(1, audio.cryptos()[1].tag);
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", audio.cryptos()[1].cipher_suite);
  for (const CryptoParams& crypto : audio.cryptos()) {
    ASSERT_EQ(47u, crypto.key_params.size());
    EXPECT_EQ(0u, crypto.key_params.find("inline:"));
    EXPECT_EQ(std::string::npos,
              crypto.key_params.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                  "0123456789+/",
                  7));
    EXPECT_TRUE(crypto.session_params.empty());
  }
  EXPECT_NE(audio.cryptos()[0].key_params, audio.cryptos()[1].key_params);

  ScriptedRandomGenerator random;
  random.set_fail(true);
  VideoContentDescription video;
  EXPECT_FALSE(AddNewCryptos(suites, &video));
  EXPECT_TRUE(video.cryptos().empty());
}

TEST(SdesNegotiationTest, AnswerPicksSha1_32OnlyForUnbundledAudio) {
  AudioContentDescription audio_offer;
  audio_offer.AddCrypto(CryptoParams(0, CS_AES_CM_128_HMAC_SHA1_32,
                                     "inline:offerkey32", ""));
  audio_offer.AddCrypto(CryptoParams(1, CS_AES_CM_128_HMAC_SHA1_80,
                                     "inline:offerkey80", ""));
  VideoContentDescription video_offer;
  video_offer.set_cryptos(audio_offer.cryptos());
  struct Case {
    const MediaContentDescription* offer;
    bool bundle;
    int32_t tag;
  };
  const Case kCases[] = {{&audio_offer, false, 0},
                         {&audio_offer, true, 1},
                         {&video_offer, false, 1}};
  for (const Case& c : kCases) {
    CryptoParams answer;
    ASSERT_TRUE(SelectAnswerCrypto(c.offer, c.bundle, &answer));
    EXPECT_EQ(c.tag, answer.tag);
    EXPECT_EQ(c.offer->cryptos()[c.tag].cipher_suite, answer.cipher_suite);
    EXPECT_NE(c.offer->cryptos()[c.tag].key_params, answer.key_params);
    EXPECT_EQ(47u, answer.key_params.size());
  }
  AudioContentDescription only_32;
  only_32.AddCrypto(audio_offer.cryptos()[0]);
  CryptoParams answer;
  EXPECT_FALSE(SelectAnswerCrypto(&only_32, true, &answer));
}

TEST(SdesNegotiationTest, MatchingAndPruning) {
  CryptoParamsVec list = {CryptoParams(0, CS_AES_CM_128_HMAC_SHA1_32, "k0", ""),
                          CryptoParams(1, CS_AES_CM_128_HMAC_SHA1_80, "k1", ""),
                          CryptoParams(2, "F8_128_HMAC_SHA1_80", "k2", "")};
  CryptoParams found;
  EXPECT_TRUE(FindMatchingCrypto(
      list, CryptoParams(1, CS_AES_CM_128_HMAC_SHA1_80, "other", ""), &found));
  EXPECT_EQ("k1", found.key_params);
  EXPECT_FALSE(FindMatchingCrypto(
      list, CryptoParams(2, CS_AES_CM_128_HMAC_SHA1_80, "other", ""), &found));

  CryptoParamsVec filter = {CryptoParams(5, CS_AES_CM_128_HMAC_SHA1_80, "", ""),
                            CryptoParams(6, "F8_128_HMAC_SHA1_80", "", "")};
  PruneCryptos(filter, &list);
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(1, list[0].tag);
  EXPECT_EQ(2, list[1].tag);
}

}  // namespace
}  // namespace cricket
