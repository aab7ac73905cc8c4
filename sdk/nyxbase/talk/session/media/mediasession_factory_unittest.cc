/*
 * Checks offer and answer creation by letting two independently configured
 * MediaSessionDescriptionFactory objects negotiate in memory. A test typically sets options, has
 * one side create an offer, sometimes edits that offer to imitate a different peer, and passes it
 * to the other side's CreateAnswer. Passing an earlier description as the last argument turns the
 * call into a renegotiation, which is how reuse of keys, streams and ICE credentials is checked.
 * SDES is switched on the session factory with set_secure, DTLS on the transport factory with
 * UseDtls, so the tests can combine them freely. The exact codec ids expected here depend on what
 * FillFactory installs.
 */
#include <memory>
#include <set>

#include "gtest/gtest.h"
#include "talk/session/media/mediasession.h"
#include "talk/session/media/testing/negotiation_fixture.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

using testing::FillFactory;
using testing::kAbsSendTimeUri;

// CreateOffer and CreateAnswer return a raw pointer that the caller must delete, and null on
// failure. Wrapping the result at once settles ownership and lets ASSERT_TRUE test for null before
// the description is used.
typedef std::unique_ptr<SessionDescription> Desc;

// The cast is unchecked, as in the two helpers below, so the caller must know that the named
// content really is of this kind. The pointer belongs to the session description and must not
// outlive it.
const AudioContentDescription* Audio(const SessionDescription* sdesc,
                                     const std::string& name = CN_AUDIO) {
  return static_cast<const AudioContentDescription*>(
      sdesc->GetContentDescriptionByName(name));
}
const VideoContentDescription* Video(const SessionDescription* sdesc) {
  return static_cast<const VideoContentDescription*>(
      sdesc->GetContentDescriptionByName(CN_VIDEO));
}
const DataContentDescription* Data(const SessionDescription* sdesc) {
  return static_cast<const DataContentDescription*>(
      sdesc->GetContentDescriptionByName(CN_DATA));
}

// Keeps the order of the contents, so comparing the result checks the order of the media sections
// as well as their presence.
std::vector<std::string> ContentNames(const SessionDescription* sdesc) {
  std::vector<std::string> names;
  for (const ContentInfo& content : sdesc->contents())
    names.push_back(content.name);
  return names;
}

// Joins name and payload type, so a codec called opus with id 111 becomes "opus/111". One vector
// comparison then covers names, ids and preference order together.
template <class C>
std::vector<std::string> CodecNames(const std::vector<C>& codecs) {
  std::vector<std::string> names;
  for (const C& codec : codecs)
    names.push_back(codec.name + "/" + std::to_string(codec.id));
  return names;
}

// Holds an offering and an answering side, each with its own transport factory. The session
// factories are given the addresses of the transport factories, so the transport factories are
// declared first: members are built in declaration order and destroyed in reverse, which keeps
// those pointers valid for the whole life of the session factories.
class MediaSessionFactoryTest : public ::testing::Test {
 protected:
  // The identity is generated once for the whole suite rather than for each test, because making a
  // key pair and certificate is slow.
  static void SetUpTestSuite() {
    identity_ = rtc::SSLIdentity::Generate("negotiation");
  }
  static void TearDownTestSuite() {
    delete identity_;
    identity_ = nullptr;
  }

  MediaSessionFactoryTest() : offerer_(&offerer_tdf_), answerer_(&answerer_tdf_) {
    FillFactory(&offerer_);
    FillFactory(&answerer_);
  }

  // Affects the transport side alone; SDES stays as set on the session factory. Since that factory
  // keeps a pointer to tdf, the change applies to descriptions created afterwards, even in the
  // middle of a test. The identity remains owned by the suite, and both sides may use the same
  // one.
  void UseDtls(TransportDescriptionFactory* tdf) {
    tdf->set_secure(SEC_ENABLED);
    tdf->set_identity(identity_);
  }

  // Audio, video and RTP data, each with a send stream of one label.
  static MediaSessionOptions FullOptions() {
    MediaSessionOptions options;
    options.receive_video = true;
    options.data_channel_type = DCT_RTP;
    options.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "local");
    options.AddSendStream(MEDIA_TYPE_VIDEO, "cam", "local");
    return options;
  }

  // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, and merely lent
  // to the transport factories in between.
  static rtc::SSLIdentity* identity_;
  TransportDescriptionFactory offerer_tdf_;
  TransportDescriptionFactory answerer_tdf_;
  MediaSessionDescriptionFactory offerer_;
  MediaSessionDescriptionFactory answerer_;
};

rtc::SSLIdentity* MediaSessionFactoryTest::identity_ = nullptr;

// Pins down what untouched options and a factory without set_secure give: audio alone, no SDES
// keys and therefore the plain "RTP/AVPF" profile.
TEST_F(MediaSessionFactoryTest, DefaultOfferIsOneAudioContent) {
  Desc offer(offerer_.CreateOffer(MediaSessionOptions(), nullptr));
  ASSERT_TRUE(offer);
  EXPECT_EQ(std::vector<std::string>({"audio"}), ContentNames(offer.get()));
  EXPECT_EQ(NS_JINGLE_RTP, offer->contents()[0].type);
  const AudioContentDescription* audio = Audio(offer.get());
  EXPECT_TRUE(audio->rtcp_mux());
  EXPECT_EQ("RTP/AVPF", audio->protocol());
  EXPECT_TRUE(audio->cryptos().empty());
  EXPECT_EQ(MD_SENDRECV, audio->direction());
  // Highest preference first.
  EXPECT_EQ(std::vector<std::string>({"opus/111", "ISAC/103", "PCMU/0",
                                      "CN/105", "cn/13",
                                      "telephone-event/126"}),
            CodecNames(audio->codecs()));
  // No send stream was requested, yet the content carries one with an empty id and a single SSRC,
  // so the side has an SSRC to send from.
  ASSERT_EQ(1u, audio->streams().size());
  EXPECT_TRUE(audio->streams()[0].id.empty());
  EXPECT_EQ(1u, audio->streams()[0].ssrcs.size());
  EXPECT_TRUE(audio->rtp_header_extensions_set());
  EXPECT_EQ(2u, audio->rtp_header_extensions().size());
  EXPECT_FALSE(offer->HasGroup(GROUP_TYPE_BUNDLE));
  ASSERT_EQ(1u, offer->transport_infos().size());
  EXPECT_EQ(16u, offer->transport_infos()[0].description.ice_ufrag.size());
}

// Bundled contents travel over one transport, so they must agree on ICE credentials, on the SRTP
// suite and key, and on the meaning of every payload type and header extension id. The checks
// below take these in turn.
TEST_F(MediaSessionFactoryTest, BundledSdesOfferSharesCredentialsAndCommonCrypto) {
  offerer_.set_secure(SEC_ENABLED);
  offerer_.set_lang("de");
  MediaSessionOptions options = FullOptions();
  options.bundle_enabled = true;
  Desc offer(offerer_.CreateOffer(options, nullptr));
  ASSERT_TRUE(offer);
  EXPECT_EQ(std::vector<std::string>({"audio", "video", "data"}),
            ContentNames(offer.get()));
  const ContentGroup* bundle = offer->GetGroupByName(GROUP_TYPE_BUNDLE);
  ASSERT_TRUE(bundle);
  // The group must list the same names in the same order as the contents themselves.
  EXPECT_EQ(ContentNames(offer.get()), bundle->content_names());
  const TransportDescription* first =
      offer->GetTransportDescriptionByName(CN_AUDIO);
  for (const char* name : {CN_VIDEO, CN_DATA}) {
    EXPECT_EQ(first->ice_ufrag,
              offer->GetTransportDescriptionByName(name)->ice_ufrag);
    EXPECT_EQ(first->ice_pwd, offer->GetTransportDescriptionByName(name)->ice_pwd);
  }

  const AudioContentDescription* audio = Audio(offer.get());
  const VideoContentDescription* video = Video(offer.get());
  const DataContentDescription* data = Data(offer.get());
  EXPECT_EQ("de", audio->lang());
  // Audio offered SHA1_32 (tag 0) and SHA1_80 (tag 1); the bundle keeps
  // only the suite every content has, with audio's key.
  for (const MediaContentDescription* media :
       {static_cast<const MediaContentDescription*>(audio),
        static_cast<const MediaContentDescription*>(video),
        static_cast<const MediaContentDescription*>(data)}) {
    EXPECT_EQ("RTP/SAVPF", media->protocol());
    ASSERT_EQ(1u, media->cryptos().size());
    // The surviving entry keeps its original tag 1 instead of being renumbered to 0, though it is
    // now alone in the list.
    EXPECT_EQ(1, media->cryptos()[0].tag);
    EXPECT_EQ(CS_AES_CM_128_HMAC_SHA1_80, media->cryptos()[0].cipher_suite);
    EXPECT_EQ(audio->cryptos()[0].key_params, media->cryptos()[0].key_params);
  }

  // Video: rtx after the codecs, pointing at VP8; one FID pair.
  EXPECT_EQ(std::vector<std::string>(
                {"VP8/100", "red/116", "ulpfec/117", "rtx/96"}),
            CodecNames(video->codecs()));
  std::string apt;
  // The apt parameter names the payload type that rtx retransmits, as text. VP8 has id 100, so the
  // value must be "100"; if ids are reassigned to avoid a clash, apt has to follow.
  video->codecs()[3].GetParam("apt", &apt);
  EXPECT_EQ("100", apt);
  ASSERT_EQ(1u, video->streams().size());
  // One SSRC carries the video and the other its retransmissions; the FID group is what ties the
  // two together.
  EXPECT_EQ(2u, video->streams()[0].ssrcs.size());
  EXPECT_TRUE(video->streams()[0].has_ssrc_group("FID"));
  EXPECT_TRUE(video->multistream());
  // Both streams were added with the label "local", and that gives them a common CNAME. Receivers
  // rely on an equal CNAME to play audio and video in sync.
  EXPECT_EQ(audio->streams()[0].cname, video->streams()[0].cname);
  // -1 is the value a content has when no bandwidth was set, in contrast to the data content
  // below.
  EXPECT_EQ(-1, video->bandwidth());
  // One id for abs-send-time in both media.
  EXPECT_EQ(audio->rtp_header_extensions()[1],
            video->rtp_header_extensions()[1]);
  EXPECT_EQ(kAbsSendTimeUri, video->rtp_header_extensions()[1].uri);

  // RTP data: its own codec only, its bandwidth, no stream requested.
  EXPECT_EQ(std::vector<std::string>({"google-data/101"}),
            CodecNames(data->codecs()));
  EXPECT_EQ(30720, data->bandwidth());
  EXPECT_TRUE(data->streams().empty());

  // No payload type appears twice across the media.
  std::set<int> ids;
  size_t count = 0;
  for (const auto& c : audio->codecs())
    ids.insert(c.id), ++count;
  for (const auto& c : video->codecs())
    ids.insert(c.id), ++count;
  for (const auto& c : data->codecs())
    ids.insert(c.id), ++count;
  // Each codec raises count, while the set drops repeated ids, so the two differ as soon as one id
  // is used twice. With the six audio codecs of the default offer, four for video and one for
  // data, both sides come to 11.
  EXPECT_EQ(count, ids.size());
}

// A new offer made on top of a current description must keep the section order of that
// description, not the factory's usual audio first, and must reuse its SSRCs and keys so that
// running media is not disturbed.
TEST_F(MediaSessionFactoryTest, ReofferKeepsOrderStreamsAndKeys) {
  offerer_.set_secure(SEC_ENABLED);
  MediaSessionOptions options = FullOptions();
  Desc first(offerer_.CreateOffer(options, nullptr));
  ASSERT_TRUE(first);
  // The description in force lists video before audio.
  SessionDescription current;
  for (const char* name : {CN_VIDEO, CN_AUDIO}) {
    const ContentInfo* content = first->GetContentByName(name);
    // Copy gives current a description of its own. Handing over the pointer held by first would
    // leave two session descriptions pointing at one object.
    current.AddContent(content->name, content->type,
                       content->description->Copy());
    current.AddTransportInfo(*first->GetTransportInfoByName(name));
  }
  // The current description has no data content, so data is turned off to keep the expected result
  // to the two sections being reordered.
  options.data_channel_type = DCT_NONE;
  Desc second(offerer_.CreateOffer(options, &current));
  ASSERT_TRUE(second);
  EXPECT_EQ(std::vector<std::string>({"video", "audio"}),
            ContentNames(second.get()));
  EXPECT_EQ(Video(first.get())->streams(), Video(second.get())->streams());
  EXPECT_EQ(Audio(first.get())->streams(), Audio(second.get())->streams());
  // Keys are drawn at random, so equality here can only come from reuse of the current
  // description's crypto.
  EXPECT_EQ(Audio(first.get())->cryptos()[0].key_params,
            Audio(second.get())->cryptos()[0].key_params);
  // ICE credentials stay without a restart.
  EXPECT_EQ(first->GetTransportDescriptionByName(CN_AUDIO)->ice_ufrag,
            second->GetTransportDescriptionByName(CN_AUDIO)->ice_ufrag);
  // Set only now, so the offer checked above was made without a restart. The current description
  // is the same in both calls, which leaves this flag as the reason for the new credentials.
  options.transport_options.ice_restart = true;
  Desc restarted(offerer_.CreateOffer(options, &current));
  EXPECT_NE(first->GetTransportDescriptionByName(CN_AUDIO)->ice_ufrag,
            restarted->GetTransportDescriptionByName(CN_AUDIO)->ice_ufrag);
}

// Makes two offers with the same options. The first has no current description and offers SDES
// keys next to DTLS; the second sees that DTLS is already in use and drops the keys, while the
// profile stays "RTP/SAVPF" because the media is still encrypted.
TEST_F(MediaSessionFactoryTest, DtlsOfferUsesSavpfWithoutSdesAndSctpData) {
  UseDtls(&offerer_tdf_);
  offerer_.set_secure(SEC_ENABLED);
  MediaSessionOptions options;
  options.data_channel_type = DCT_SCTP;
  // A current description already over DTLS switches SDES off for audio.
  Desc first(offerer_.CreateOffer(options, nullptr));
  ASSERT_TRUE(first);
  EXPECT_FALSE(Audio(first.get())->cryptos().empty());
  Desc offer(offerer_.CreateOffer(options, first.get()));
  ASSERT_TRUE(offer);
  EXPECT_EQ("RTP/SAVPF", Audio(offer.get())->protocol());
  EXPECT_TRUE(Audio(offer.get())->cryptos().empty());
  // The offerer leaves the DTLS role open, and the answerer then chooses whether to act as client
  // or server.
  EXPECT_EQ(CONNECTIONROLE_ACTPASS,
            offer->GetTransportDescriptionByName(CN_AUDIO)->connection_role);
  const ContentInfo* data = offer->GetContentByName(CN_DATA);
  EXPECT_EQ(NS_JINGLE_DRAFT_SCTP, data->type);
  EXPECT_EQ("DTLS/SCTP", Data(offer.get())->protocol());
  EXPECT_EQ(std::vector<std::string>({"google-sctp-data/108"}),
            CodecNames(Data(offer.get())->codecs()));
  EXPECT_TRUE(Data(offer.get())->cryptos().empty());
  ASSERT_EQ(1u, Data(offer.get())->streams().size());
  // No stream was requested here either. For SCTP the number must be a small one, below 1023,
  // where a randomly drawn 32-bit SSRC would hardly ever land.
  EXPECT_LT(Data(offer.get())->streams()[0].first_ssrc(), 1023u);
}

// The answerer wants audio and data but not video, since receive_video is left at its default. The
// second half repeats the exchange without BUNDLE to show how the choice of crypto suite changes.
TEST_F(MediaSessionFactoryTest, AnswerRejectsUnwantedVideoAndBundlesTheRest) {
  offerer_.set_secure(SEC_ENABLED);
  answerer_.set_secure(SEC_ENABLED);
  MediaSessionOptions offer_options = FullOptions();
  offer_options.bundle_enabled = true;
  Desc offer(offerer_.CreateOffer(offer_options, nullptr));
  ASSERT_TRUE(offer);

  MediaSessionOptions answer_options;
  answer_options.data_channel_type = DCT_RTP;
  answer_options.bundle_enabled = true;
  // Must exist before CreateAnswer runs, because it can only catch messages logged during its
  // lifetime. LS_INFO is needed for the message about video, which is not an error.
  rtc::LogCapture log(rtc::LS_INFO);
  Desc answer(answerer_.CreateAnswer(offer.get(), answer_options, nullptr));
  ASSERT_TRUE(answer);
  // A rejected content keeps its place in the answer. Offer and answer sections are matched by
  // position, so leaving video out would make data line up with the wrong section.
  EXPECT_EQ(std::vector<std::string>({"audio", "video", "data"}),
            ContentNames(answer.get()));
  EXPECT_FALSE(answer->contents()[0].rejected);
  EXPECT_TRUE(answer->contents()[1].rejected);
  EXPECT_FALSE(answer->contents()[2].rejected);
  EXPECT_TRUE(log.Contains("Video is not supported in the answer."));
  // Video is refused, so it has no transport of its own and is missing from the bundle group as
  // well.
  EXPECT_FALSE(answer->GetTransportInfoByName(CN_VIDEO));
  const ContentGroup* bundle = answer->GetGroupByName(GROUP_TYPE_BUNDLE);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(std::vector<std::string>({"audio", "data"}),
            bundle->content_names());
  EXPECT_EQ(answer->GetTransportDescriptionByName(CN_AUDIO)->ice_pwd,
            answer->GetTransportDescriptionByName(CN_DATA)->ice_pwd);

  // The answer follows the offer's payload types and SHA1_80 under BUNDLE.
  const AudioContentDescription* audio = Audio(answer.get());
  EXPECT_EQ(CodecNames(Audio(offer.get())->codecs()),
            CodecNames(audio->codecs()));
  ASSERT_EQ(1u, audio->cryptos().size());
  EXPECT_EQ(1, audio->cryptos()[0].tag);
  // Suite and tag follow the offer, but each side encrypts with its own key, so the key text must
  // differ from the offered one.
  EXPECT_NE(Audio(offer.get())->cryptos()[0].key_params,
            audio->cryptos()[0].key_params);
  ASSERT_EQ(1u, Data(answer.get())->cryptos().size());
  EXPECT_EQ(audio->cryptos()[0].key_params,
            Data(answer.get())->cryptos()[0].key_params);
  EXPECT_EQ("RTP/SAVPF", audio->protocol());
  EXPECT_EQ(30720, Data(answer.get())->bandwidth());
  // Header extensions under the offer's ids, the local side's order.
  EXPECT_EQ(Audio(offer.get())->rtp_header_extensions(),
            audio->rtp_header_extensions());

  // A bundled offer's common crypto is SHA1_80 alone; an unbundled offer
  // keeps both, and an unbundled answer then picks SHA1_32 for audio and
  // keeps its key on a later answer.
  answer_options.bundle_enabled = false;
  offer_options.bundle_enabled = false;
  Desc plain_offer(offerer_.CreateOffer(offer_options, nullptr));
  ASSERT_EQ(2u, Audio(plain_offer.get())->cryptos().size());
  Desc answer1(answerer_.CreateAnswer(plain_offer.get(), answer_options, nullptr));
  ASSERT_TRUE(answer1);
  EXPECT_FALSE(answer1->HasGroup(GROUP_TYPE_BUNDLE));
  ASSERT_EQ(1u, Audio(answer1.get())->cryptos().size());
  // Audio lists SHA1_32 first with tag 0, and without BUNDLE nothing forces a suite common to all
  // contents, so the first match wins. Data supports SHA1_80 alone and so ends up with a different
  // suite from audio.
  EXPECT_EQ(0, Audio(answer1.get())->cryptos()[0].tag);
  EXPECT_EQ(CS_AES_CM_128_HMAC_SHA1_32,
            Audio(answer1.get())->cryptos()[0].cipher_suite);
  EXPECT_EQ(CS_AES_CM_128_HMAC_SHA1_80,
            Data(answer1.get())->cryptos()[0].cipher_suite);
  // Passing answer1 as the current description makes the factory look for a key to keep; with
  // nullptr it would draw a fresh one.
  Desc answer2(
      answerer_.CreateAnswer(plain_offer.get(), answer_options, answer1.get()));
  ASSERT_TRUE(answer2);
  EXPECT_EQ(Audio(answer1.get())->cryptos()[0].key_params,
            Audio(answer2.get())->cryptos()[0].key_params);
}

// With audio neither received nor sent, the offer has video as its single content. The answerer
// declines it, which leaves no accepted member, and the group is then omitted rather than sent
// empty.
TEST_F(MediaSessionFactoryTest, BundleOfOnlyRejectedContentsIsLeftOut) {
  MediaSessionOptions offer_options;
  offer_options.receive_audio = false;
  offer_options.receive_video = true;
  offer_options.bundle_enabled = true;
  Desc offer(offerer_.CreateOffer(offer_options, nullptr));
  ASSERT_TRUE(offer);
  EXPECT_EQ(std::vector<std::string>({"video"}), ContentNames(offer.get()));
  MediaSessionOptions answer_options;
  answer_options.bundle_enabled = true;
  Desc answer(answerer_.CreateAnswer(offer.get(), answer_options, nullptr));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->contents()[0].rejected);
  EXPECT_FALSE(answer->HasGroup(GROUP_TYPE_BUNDLE));
}

// First checks the bare rule in IsProtocolAcceptable, then sees it applied by CreateAnswer, where
// a refused protocol shows up as a rejected content and not as a failed answer.
TEST_F(MediaSessionFactoryTest, ProtocolAcceptanceDependsOnTheAnswerTransport) {
  // The secure field says whether the answering transport uses DTLS.
  struct Case {
    MediaType type;
    const char* protocol;
    bool secure;
    bool accepted;
  };
  // Several rows differ in a single field. The same video protocol is refused without DTLS and
  // accepted with it. For data the two names exclude each other: "DTLS/SCTP" needs a secure
  // transport, "SCTP" an insecure one. An empty protocol passes for audio, while "RTP/AVP",
  // lacking the feedback profile, does not.
  const Case kCases[] = {
      {MEDIA_TYPE_VIDEO, "UDP/TLS/RTP/SAVPF", false, false},
      {MEDIA_TYPE_VIDEO, "UDP/TLS/RTP/SAVPF", true, true},
      {MEDIA_TYPE_AUDIO, "RTP/AVPF", true, true},
      {MEDIA_TYPE_AUDIO, "", false, true},
      {MEDIA_TYPE_AUDIO, "RTP/AVP", false, false},
      {MEDIA_TYPE_DATA, "DTLS/SCTP", true, true},
      {MEDIA_TYPE_DATA, "SCTP", true, false},
      {MEDIA_TYPE_DATA, "SCTP", false, true},
      {MEDIA_TYPE_DATA, "DTLS/SCTP", false, false},
      {MEDIA_TYPE_VIDEO, "SCTP", false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.accepted, IsProtocolAcceptable(c.type, c.protocol, c.secure))
        << c.type << " " << c.protocol << " " << c.secure;
  }

  // Through the factory: the same offer, answered without and with DTLS.
  UseDtls(&offerer_tdf_);
  MediaSessionOptions options;
  options.receive_video = true;
  options.data_channel_type = DCT_SCTP;
  Desc offer(offerer_.CreateOffer(options, nullptr));
  ASSERT_TRUE(offer);
  // The offer is edited in place to imitate a peer that names the full DTLS profile. The answers
  // below are all made from this one object, so the edit holds for each of them.
  static_cast<VideoContentDescription*>(
      offer->GetContentDescriptionByName(CN_VIDEO))
      ->set_protocol("UDP/TLS/RTP/SAVPF");
  Desc plain(answerer_.CreateAnswer(offer.get(), options, nullptr));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->GetContentByName(CN_AUDIO)->rejected);
  EXPECT_TRUE(plain->GetContentByName(CN_VIDEO)->rejected);
  EXPECT_TRUE(plain->GetContentByName(CN_DATA)->rejected);  // DTLS/SCTP.
  // From here on the answerer has DTLS too. Offer and options are unchanged, so the transport
  // alone accounts for video and data now being accepted.
  UseDtls(&answerer_tdf_);
  Desc secure(answerer_.CreateAnswer(offer.get(), options, nullptr));
  ASSERT_TRUE(secure);
  EXPECT_FALSE(secure->GetContentByName(CN_VIDEO)->rejected);
  EXPECT_FALSE(secure->GetContentByName(CN_DATA)->rejected);
  EXPECT_EQ(CONNECTIONROLE_ACTIVE,
            secure->GetTransportDescriptionByName(CN_DATA)->connection_role);
  // Matches the table row for data with "SCTP" on a secure transport: the answerer still has DTLS,
  // so a protocol without it is refused.
  static_cast<DataContentDescription*>(
      offer->GetContentDescriptionByName(CN_DATA))
      ->set_protocol("SCTP");
  Desc sctp(answerer_.CreateAnswer(offer.get(), options, nullptr));
  ASSERT_TRUE(sctp);
  EXPECT_TRUE(sctp->GetContentByName(CN_DATA)->rejected);
}

// Covers the mismatches in which no answer may be produced at all: one side insists on SDES and
// the other does not provide it. Unlike an unsuitable protocol, this fails the whole call.
TEST_F(MediaSessionFactoryTest, SdesRequiredFailsWithoutCryptoAndMarksOffers) {
  offerer_.set_secure(SEC_REQUIRED);
  Desc offer(offerer_.CreateOffer(MediaSessionOptions(), nullptr));
  ASSERT_TRUE(offer);
  EXPECT_EQ(CT_SDES, Audio(offer.get())->crypto_required());
  EXPECT_EQ(2u, Audio(offer.get())->cryptos().size());

  // Created before the answerer's policy is raised, so it holds no crypto. Made one line later, it
  // would contain keys and the failure below would not occur.
  Desc plain_offer(answerer_.CreateOffer(MediaSessionOptions(), nullptr));
  answerer_.set_secure(SEC_REQUIRED);
  EXPECT_FALSE(
      answerer_.CreateAnswer(plain_offer.get(), MediaSessionOptions(), nullptr));
  // An offer that requires SDES fails an answerer that has it off.
  answerer_.set_secure(SEC_DISABLED);
  EXPECT_FALSE(answerer_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr));
}

// Each media kind is looked up as the first content of that kind. A second audio section is
// therefore answered as "audio" again, and adding a transport answer under a name already present
// fails, which is why the log names "audio" and not "audio2".
TEST_F(MediaSessionFactoryTest, SecondAudioContentAnswersTheFirstAndFails) {
  Desc offer(offerer_.CreateOffer(MediaSessionOptions(), nullptr));
  offer->AddContent("audio2", NS_JINGLE_RTP, Audio(offer.get())->Copy());
  // The added content gets a transport entry under its own name, so the offer is complete and the
  // failure cannot be put down to a missing transport.
  TransportInfo info = *offer->GetTransportInfoByName(CN_AUDIO);
  info.content_name = "audio2";
  offer->AddTransportInfo(info);
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(answerer_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr));
  EXPECT_TRUE(log.Contains("Failed to AddTransportAnswer, content name=audio"));
}

// Compared with the default offer, both "CN/105" and "cn/13" disappear, so the codec name is
// matched without regard to case.
TEST_F(MediaSessionFactoryTest, NoComfortNoiseWithoutVad) {
  MediaSessionOptions options;
  options.vad_enabled = false;
  Desc offer(offerer_.CreateOffer(options, nullptr));
  EXPECT_EQ(std::vector<std::string>({"opus/111", "ISAC/103", "PCMU/0",
                                      "telephone-event/126"}),
            CodecNames(Audio(offer.get())->codecs()));
  // This offer does contain comfort noise, which shows that the answerer filters by its own
  // options and not just by what it is offered.
  Desc full_offer(offerer_.CreateOffer(MediaSessionOptions(), nullptr));
  Desc answer(answerer_.CreateAnswer(full_offer.get(), options, nullptr));
  EXPECT_EQ(std::vector<std::string>({"opus/111", "ISAC/103", "PCMU/0",
                                      "telephone-event/126"}),
            CodecNames(Audio(answer.get())->codecs()));
}

// What one side sends the other receives, so send only and receive only swap, while inactive and
// send-receive map to themselves.
TEST_F(MediaSessionFactoryTest, AnswerDirectionMirrorsTheOffer) {
  const std::pair<MediaContentDirection, MediaContentDirection> kCases[] = {
      {MD_INACTIVE, MD_INACTIVE},
      {MD_SENDONLY, MD_RECVONLY},
      {MD_RECVONLY, MD_SENDONLY},
      {MD_SENDRECV, MD_SENDRECV}};
  for (const auto& c : kCases) {
    Desc offer(offerer_.CreateOffer(MediaSessionOptions(), nullptr));
    static_cast<AudioContentDescription*>(
        offer->GetContentDescriptionByName(CN_AUDIO))
        ->set_direction(c.first);
    Desc answer(answerer_.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr));
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.second, Audio(answer.get())->direction()) << c.first;
  }
  // Receive-only audio is offered as send only.
  MediaSessionOptions options;
  // With receiving off, the added stream is the reason the audio content exists at all, and
  // sending is the one direction left.
  options.receive_audio = false;
  options.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "s");
  Desc offer(offerer_.CreateOffer(options, nullptr));
  EXPECT_EQ(MD_SENDONLY, Audio(offer.get())->direction());
}

// Each block scopes its own LogCapture, so a message from one failure cannot satisfy the check of
// another.
TEST_F(MediaSessionFactoryTest, FailuresReturnNullWithTheirReason) {
  {
    // Every dynamic payload type taken.
    VideoCodecs many;
    // The ids run from 96 to 127 and then wrap: i = 32 gives 96 again. That makes 33 codecs for 32
    // dynamic payload types, so a clash arises with no free id to resolve it.
    for (int i = 0; i < 33; ++i)
      many.push_back(VideoCodec(96 + i % 32, "v" + std::to_string(i), 0, 0, 0, 0));
    offerer_.set_video_codecs(many);
    MediaSessionOptions options;
    options.receive_video = true;
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_FALSE(offerer_.CreateOffer(options, nullptr));
    EXPECT_TRUE(log.Contains("No unused id left"));
  }
  {
    MediaSessionDescriptionFactory no_transport(nullptr);
    // Codecs are installed as usual, so the null transport factory is the one thing that can make
    // these calls fail.
    FillFactory(&no_transport);
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_FALSE(no_transport.CreateOffer(MediaSessionOptions(), nullptr));
    EXPECT_TRUE(log.Contains("Failed to AddTransportOffer, content name=audio"));
    Desc offer(answerer_.CreateOffer(MediaSessionOptions(), nullptr));
    EXPECT_FALSE(
        no_transport.CreateAnswer(offer.get(), MediaSessionOptions(), nullptr));
    // A null offer is valid input and yields null instead of a crash.
    EXPECT_FALSE(no_transport.CreateAnswer(nullptr, MediaSessionOptions(), nullptr));
  }
}

}  // namespace
}  // namespace cricket
