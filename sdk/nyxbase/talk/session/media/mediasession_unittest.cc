/*
 * Checks the description classes and the free functions around them without running a negotiation.
 * Descriptions are built by hand, so each test controls exactly which fields are set and can
 * include contents a factory would not produce, such as one without a description or one of a
 * foreign kind. Together the tests fix the defaults, the independence of copies, the way contents
 * are classified, and the literal texts that a peer depends on.
 */
#include "talk/session/media/mediasession.h"

#include <memory>

#include "gtest/gtest.h"

namespace cricket {
namespace {

// A content description of another kind than media.
class OtherDescription : public ContentDescription {
 public:
  ContentDescription* Copy() const override { return new OtherDescription; }
};

// A description nobody has touched must be tellable from one that was filled in, for example by a
// bandwidth of -1 or by the separate flag for header extensions, which distinguishes an empty list
// from none given.
TEST(MediaContentDescriptionTest, Defaults) {
  AudioContentDescription audio;
  EXPECT_FALSE(audio.rtcp_mux());
  EXPECT_EQ(-1, audio.bandwidth());
  EXPECT_EQ("", audio.protocol());
  EXPECT_TRUE(audio.cryptos().empty());
  EXPECT_EQ(CT_NONE, audio.crypto_required());
  EXPECT_TRUE(audio.rtp_header_extensions().empty());
  EXPECT_FALSE(audio.rtp_header_extensions_set());
  EXPECT_FALSE(audio.multistream());
  EXPECT_TRUE(audio.streams().empty());
  EXPECT_FALSE(audio.conference_mode());
  EXPECT_FALSE(audio.partial());
  EXPECT_EQ(0, audio.buffered_mode_latency());
  EXPECT_EQ(MD_SENDRECV, audio.direction());
  EXPECT_FALSE(audio.agc_minus_10db());
  EXPECT_EQ("", audio.lang());
  EXPECT_EQ(MEDIA_TYPE_AUDIO, audio.type());
  EXPECT_EQ(MEDIA_TYPE_VIDEO, VideoContentDescription().type());
  EXPECT_EQ(MEDIA_TYPE_DATA, DataContentDescription().type());
  // Even an empty list, once given, counts as set.
  audio.set_rtp_header_extensions(RtpHeaderExtensions());
  EXPECT_TRUE(audio.rtp_header_extensions_set());
}

// Copy is called through the base class, so it has to rebuild the derived type along with codecs,
// streams and keys. A copy of the shared fields alone would lose them.
TEST(MediaContentDescriptionTest, CopyIsDeepAndOfTheSameKind) {
  VideoContentDescription video;
  video.AddCodec(VideoCodec(100, "VP8", 640, 480, 30, 0));
  video.AddStream(StreamParams::CreateLegacy(1234));
  video.AddCrypto(CryptoParams(1, CS_AES_CM_128_HMAC_SHA1_80, "inline:x", ""));
  video.AddRtpHeaderExtension(RtpHeaderExtension("urn:x", 3));
  video.set_protocol("RTP/SAVPF");
  video.set_direction(MD_RECVONLY);
  video.set_bandwidth(500000);
  std::unique_ptr<ContentDescription> copy(video.Copy());
  VideoContentDescription* video_copy =
      static_cast<VideoContentDescription*>(copy.get());
  EXPECT_EQ(MEDIA_TYPE_VIDEO, video_copy->type());
  EXPECT_EQ(video.codecs(), video_copy->codecs());
  EXPECT_TRUE(video_copy->HasSsrc(1234));
  EXPECT_EQ(1u, video_copy->cryptos().size());
  // Adding a single extension also raises the set flag, and the flag travels with the copy.
  EXPECT_TRUE(video_copy->rtp_header_extensions_set());
  EXPECT_EQ("RTP/SAVPF", video_copy->protocol());
  EXPECT_EQ(MD_RECVONLY, video_copy->direction());
  EXPECT_EQ(500000, video_copy->bandwidth());
  // Clearing the original after copying tells a deep copy from a shared one: SSRC 1234 must still
  // be found in the copy.
  video.mutable_streams().clear();
  EXPECT_TRUE(video_copy->HasSsrc(1234));

  // These two fields exist in the audio class alone, so the video case above cannot cover them.
  AudioContentDescription audio;
  audio.set_lang("en");
  audio.set_agc_minus_10db(true);
  std::unique_ptr<ContentDescription> audio_copy(audio.Copy());
  EXPECT_EQ("en", static_cast<AudioContentDescription*>(audio_copy.get())->lang());
  EXPECT_TRUE(
      static_cast<AudioContentDescription*>(audio_copy.get())->agc_minus_10db());
}

// The foreign content and the one without a description come first, so the searches for the first
// audio, video or data content have to step over both without stopping or dereferencing null.
TEST(MediaSessionTest, ContentQueries) {
  SessionDescription sdesc;
  sdesc.AddContent("other", "urn:other", new OtherDescription);
  sdesc.AddContent("nodesc", NS_JINGLE_RTP, nullptr);
  sdesc.AddContent("a", NS_JINGLE_RTP, new AudioContentDescription);
  // The raw pointers for video and data are kept so that the protocol can be set; the session
  // description holds the same objects, so later changes through data are seen by it too.
  VideoContentDescription* video = new VideoContentDescription;
  video->set_protocol("RTP/SAVPF");
  sdesc.AddContent("v", NS_JINGLE_RTP, video);
  DataContentDescription* data = new DataContentDescription;
  data->set_protocol("DTLS/SCTP");
  sdesc.AddContent("d", NS_JINGLE_DRAFT_SCTP, data);

  EXPECT_EQ("a", GetFirstAudioContent(&sdesc)->name);
  EXPECT_EQ("v", GetFirstVideoContent(&sdesc)->name);
  EXPECT_EQ("d", GetFirstDataContent(&sdesc)->name);
  EXPECT_EQ(nullptr, GetFirstAudioContent(nullptr));

  const ContentInfo* nodesc = sdesc.GetContentByName("nodesc");
  // The content type alone decides whether something is media. Telling audio, video and data apart
  // needs the description, so a content without one is none of the three.
  EXPECT_TRUE(IsMediaContent(nodesc));
  EXPECT_FALSE(IsAudioContent(nodesc));
  EXPECT_FALSE(IsVideoContent(nodesc));
  EXPECT_FALSE(IsDataContent(nodesc));
  EXPECT_FALSE(IsMediaContent(sdesc.GetContentByName("other")));
  EXPECT_FALSE(IsMediaContent(nullptr));

  EXPECT_TRUE(IsRtpContent(&sdesc, "a"));   // Empty protocol.
  EXPECT_TRUE(IsRtpContent(&sdesc, "v"));
  EXPECT_FALSE(IsRtpContent(&sdesc, "d"));
  EXPECT_FALSE(IsRtpContent(&sdesc, "nodesc"));
  EXPECT_FALSE(IsRtpContent(&sdesc, "missing"));
  EXPECT_TRUE(IsSctpProtocol(data));
  data->set_protocol("SCTP");
  EXPECT_TRUE(IsSctpProtocol(data));
  // The comparison is exact, so a lower-case name is not recognised.
  data->set_protocol("sctp");
  EXPECT_FALSE(IsSctpProtocol(data));
  EXPECT_FALSE(IsRtpContent(&sdesc, "other"));
}

// These strings are exchanged with other implementations, so a change to any of them would break
// interoperability even though the code still compiled.
TEST(MediaSessionTest, VocabularyTexts) {
  EXPECT_EQ("audio", MediaTypeToString(MEDIA_TYPE_AUDIO));
  EXPECT_EQ("video", MediaTypeToString(MEDIA_TYPE_VIDEO));
  EXPECT_EQ("data", MediaTypeToString(MEDIA_TYPE_DATA));
  // A value outside the enumeration gives an empty string instead of failing.
  EXPECT_EQ("", MediaTypeToString(static_cast<MediaType>(3)));
  // Compares the characters; EXPECT_EQ on C strings would compare addresses.
  EXPECT_STREQ("urn:xmpp:jingle:apps:rtp:1", NS_JINGLE_RTP);
  EXPECT_STREQ("google:jingle:sctp", NS_JINGLE_DRAFT_SCTP);
  EXPECT_STREQ("UDP/TLS/RTP/SAVPF", kMediaProtocolDtlsSavpf);

  std::vector<std::string> suites;
  GetSupportedAudioCryptoSuites(&suites);
  // The second call shows that suites are appended and the vector is not cleared: two audio suites
  // become four entries. Callers wanting a fresh list must clear it themselves, as done below.
  GetSupportedAudioCryptoSuites(&suites);
  EXPECT_EQ((std::vector<std::string>{
                "AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80",
                "AES_CM_128_HMAC_SHA1_32", "AES_CM_128_HMAC_SHA1_80"}),
            suites);
  suites.clear();
  GetSupportedVideoCryptoSuites(&suites);
  // Video and data add one suite each, which is why SHA1_80 is listed twice and SHA1_32 remains
  // specific to audio.
  GetSupportedDataCryptoSuites(&suites);
  EXPECT_EQ((std::vector<std::string>{"AES_CM_128_HMAC_SHA1_80",
                                      "AES_CM_128_HMAC_SHA1_80"}),
            suites);
}

}  // namespace
}  // namespace cricket
