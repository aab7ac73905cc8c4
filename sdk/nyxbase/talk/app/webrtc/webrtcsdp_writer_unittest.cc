/*
 * Holds the SDP writer to literal texts, so line order, spacing and line breaks count as much as
 * the values. One test compares the whole text of a fixture offer. Others build small descriptions
 * by hand, with WriteSection cutting the session lines away, or search a full text for the lines
 * in question. The bitrate update is judged by the text written after it, and fingerprints are
 * also read back. A deliberate change to the writer's output has to be made in these strings as
 * well.
 */
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/stringencode.h"

namespace webrtc {
namespace {

using testing::BuildFixtureDescription;
using testing::OfferShape;

// Includes its line break, and goes unchanged into all three sections of the expected offer.
const char kFingerprint[] =
    "a=fingerprint:sha-256 0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:"
    "12:23:34:45:56:67:78:89:9A:AB:BC:CD:DE:EF:F0\r\n";

// The full offer, derived line by line from the text format.
std::string ExpectedFixtureOffer() {
  std::string fp = kFingerprint;
  // The port of each m= line and the address of each c= line are those of the relay candidate, the
  // last of the three in its section: 50003 for audio, 50006 for video, 50009 for data. No
  // candidate has component 2, so a=rtcp falls back to port 9 and 0.0.0.0. The data section runs
  // over SCTP and has no a=rtcp, direction or ssrc lines.
  return std::string(
             "v=0\r\n"
             "o=- 5212864218370585316 2 IN IP4 127.0.0.1\r\n"
             "s=-\r\n"
             "t=0 0\r\n"
             "a=group:BUNDLE audio video data\r\n"
             "a=msid-semantic: WMS local_stream_1\r\n"
             "m=audio 50003 UDP/TLS/RTP/SAVPF 111 103 9 0 126\r\n"
             "c=IN IP4 198.51.100.9\r\n"
             "a=rtcp:9 IN IP4 0.0.0.0\r\n"
             "a=candidate:50001 1 udp 2130656430 192.168.1.5 50001 typ host "
             "generation 0\r\n"
             "a=candidate:50002 1 udp 2130656429 203.0.113.7 50002 typ srflx "
             "raddr 192.168.1.5 rport 49002 generation 0\r\n"
             "a=candidate:50003 1 udp 2130656428 198.51.100.9 50003 typ relay "
             "raddr 192.168.1.5 rport 49003 generation 0\r\n"
             "a=ice-ufrag:audioUf\r\n"
             "a=ice-pwd:pwdaudioUf0123456789abcdef\r\n") +
         fp +
         "a=setup:actpass\r\n"
         "a=mid:audio\r\n"
         "a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n"
         "a=sendrecv\r\n"
         "a=rtcp-mux\r\n"
         "a=rtpmap:111 opus/48000/2\r\n"
         "a=rtcp-fb:111 transport-cc\r\n"
         "a=fmtp:111 minptime=10; useinbandfec=1\r\n"
         "a=rtpmap:103 ISAC/16000\r\n"
         "a=rtpmap:9 G722/8000\r\n"
         "a=rtpmap:0 PCMU/8000\r\n"
         "a=rtpmap:126 telephone-event/8000\r\n"
         "a=ssrc:1001 cname:cname_fixture\r\n"
         "a=ssrc:1001 msid:local_stream_1 audio_track_1\r\n"
         "a=ssrc:1001 mslabel:local_stream_1\r\n"
         "a=ssrc:1001 label:audio_track_1\r\n"
         "m=video 50006 UDP/TLS/RTP/SAVPF 100 116 117 96\r\n"
         "c=IN IP4 198.51.100.9\r\n"
         "b=AS:2000\r\n"
         "a=rtcp:9 IN IP4 0.0.0.0\r\n"
         "a=candidate:50004 1 udp 2130656427 192.168.1.5 50004 typ host "
         "generation 0\r\n"
         "a=candidate:50005 1 udp 2130656426 203.0.113.7 50005 typ srflx "
         "raddr 192.168.1.5 rport 49005 generation 0\r\n"
         "a=candidate:50006 1 udp 2130656425 198.51.100.9 50006 typ relay "
         "raddr 192.168.1.5 rport 49006 generation 0\r\n"
         "a=ice-ufrag:videoUf\r\n"
         "a=ice-pwd:pwdvideoUf0123456789abcdef\r\n" +
         fp +
         "a=setup:actpass\r\n"
         "a=mid:video\r\n"
         "a=extmap:3 "
         "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time\r\n"
         "a=sendrecv\r\n"
         "a=rtcp-mux\r\n"
         "a=rtpmap:100 VP8/90000\r\n"
         "a=rtcp-fb:100 ccm fir\r\n"
         "a=rtcp-fb:100 nack\r\n"
         "a=rtcp-fb:100 nack pli\r\n"
         "a=rtcp-fb:100 goog-remb\r\n"
         "a=fmtp:100 x-google-max-bitrate=2000; x-google-min-bitrate=50\r\n"
         "a=rtpmap:116 red/90000\r\n"
         "a=rtpmap:117 ulpfec/90000\r\n"
         "a=rtpmap:96 rtx/90000\r\n"
         "a=fmtp:96 apt=100\r\n"
         "a=ssrc-group:FID 2001 2002\r\n"
         "a=ssrc:2001 cname:cname_fixture\r\n"
         "a=ssrc:2001 msid:local_stream_1 video_track_1\r\n"
         "a=ssrc:2001 mslabel:local_stream_1\r\n"
         "a=ssrc:2001 label:video_track_1\r\n"
         "a=ssrc:2002 cname:cname_fixture\r\n"
         "a=ssrc:2002 msid:local_stream_1 video_track_1\r\n"
         "a=ssrc:2002 mslabel:local_stream_1\r\n"
         "a=ssrc:2002 label:video_track_1\r\n"
         "m=application 50009 DTLS/SCTP 5000\r\n"
         "c=IN IP4 198.51.100.9\r\n"
         "a=candidate:50007 1 udp 2130656424 192.168.1.5 50007 typ host "
         "generation 0\r\n"
         "a=candidate:50008 1 udp 2130656423 203.0.113.7 50008 typ srflx "
         "raddr 192.168.1.5 rport 49008 generation 0\r\n"
         "a=candidate:50009 1 udp 2130656422 198.51.100.9 50009 typ relay "
         "raddr 192.168.1.5 rport 49009 generation 0\r\n"
         "a=ice-ufrag:dataUf\r\n"
         "a=ice-pwd:pwddataUf0123456789abcdef\r\n" +
         fp +
         "a=setup:actpass\r\n"
         "a=mid:data\r\n"
         "a=sctpmap:5000 webrtc-datachannel 1024\r\n";
}

TEST(SdpWriterTest, WritesTheFullOfferInLineOrder) {
  std::unique_ptr<SdpSessionDescription> offer =
      BuildFixtureDescription(OfferShape());
  EXPECT_EQ(ExpectedFixtureOffer(), SerializeSessionDescription(*offer));
  std::string text;
  // ToString has to give the same text as the free function.
  EXPECT_TRUE(offer->ToString(&text));
  EXPECT_EQ(ExpectedFixtureOffer(), text);
}

TEST(SdpWriterTest, WritesNothingWithoutDescription) {
  SdpSessionDescription empty(SessionDescriptionInterface::kOffer);
  EXPECT_EQ("", SerializeSessionDescription(empty));
  std::string text = "old";
  // ToString reports the missing description through its result; what becomes of |text| is not
  // checked.
  EXPECT_FALSE(empty.ToString(&text));
}

TEST(SdpWriterTest, WritesOnlyTheSessionSectionWithoutContents) {
  SdpSessionDescription jdesc(SessionDescriptionInterface::kAnswer);
  // The empty id and version show up as "0 0" in the o= line. With no group and no streams there
  // is no a=group line, and a=msid-semantic ends right after WMS.
  ASSERT_TRUE(jdesc.Initialize(new cricket::SessionDescription(), "", ""));
  EXPECT_EQ(
      "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
      "a=msid-semantic: WMS\r\n",
      SerializeSessionDescription(jdesc));
}

// One content of |media| named |name| without transport or candidates;
// the text of its media section.
std::string WriteSection(
    cricket::MediaContentDescription* media,
    bool rejected = false,
    const std::vector<cricket::Candidate>& candidates = {}) {
  SdpSessionDescription jdesc(SessionDescriptionInterface::kOffer);
  auto* desc = new cricket::SessionDescription();
  desc->AddContent("m0", cricket::NS_JINGLE_RTP, rejected, media);
  // Calls without candidates get no transport either, so the expected texts in the table below go
  // from a=rtcp, or from c= for SCTP, straight to a=mid.
  if (!candidates.empty()) {
    desc->AddTransportInfo(cricket::TransportInfo(
        "m0",
        cricket::TransportDescription(cricket::NS_JINGLE_ICE_UDP, "u", "p")));
  }
  jdesc.Initialize(desc, "1", "1");
  for (const cricket::Candidate& c : candidates) {
    // The candidate is tied to the content both by its name and by index 0, the place of the only
    // section.
    SdpIceCandidate candidate("m0", 0, c);
    jdesc.AddCandidate(&candidate);
  }
  const std::string text = SerializeSessionDescription(jdesc);
  // The session lines written for these descriptions contain no "m=" of their own, so the first
  // match is the start of the media section.
  const size_t m = text.find("m=");
  return m == std::string::npos ? std::string() : text.substr(m);
}

TEST(SdpWriterTest, WritesMediaSectionDetails) {
  // |make| is a function, so each content is built only when its case runs, and |name| is what a
  // failure reports.
  struct Case {
    const char* name;
    std::function<cricket::MediaContentDescription*()> make;
    std::string expected;
  };
  const Case cases[] = {
      {"audio without codecs or streams: format 0, recvonly",
       [] {
         // The direction is left at its default and there are no streams, which is why the text
         // says recvonly.
         auto* a = new cricket::AudioContentDescription();
         a->set_protocol("RTP/AVPF");
         // One below the smallest bandwidth that gets a b=AS line.
         a->set_bandwidth(999);
         return a;
       },
       "m=audio 9 RTP/AVPF 0\r\nc=IN IP4 0.0.0.0\r\n"
       "a=rtcp:9 IN IP4 0.0.0.0\r\na=mid:m0\r\na=recvonly\r\n"},
      {"ptime from minptime, ptime and maxptime; channels; fmtp whitelist",
       [] {
         // No protocol is set, hence the two spaces after port 9. The section still gets its RTP
         // lines.
         auto* a = new cricket::AudioContentDescription();
         // The smallest ptime is 20, under the cap of 40, but the minptime of 30 from the other
         // codec raises it, so the section says ptime 30. Neither ptime, maxptime nor "foo" goes
         // into an fmtp line, and codec 111 therefore has none. Codec 0 keeps only its minptime
         // there.
         cricket::AudioCodec c1(111, "opus", 48000, 0, 2, 2);
         c1.SetParam("ptime", "20");
         c1.SetParam("maxptime", "40");
         c1.SetParam("foo", "1");
         cricket::AudioCodec c2(0, "PCMU", 8000, 0, 1, 1);
         c2.SetParam("ptime", "60");
         c2.SetParam("minptime", "30");
         a->AddCodec(c1);
         a->AddCodec(c2);
         a->set_bandwidth(64000);
         // Stays sendonly without any stream, unlike the default direction in the case above.
         a->set_direction(cricket::MD_SENDONLY);
         return a;
       },
       "m=audio 9  111 0\r\nc=IN IP4 0.0.0.0\r\nb=AS:64\r\n"
       "a=rtcp:9 IN IP4 0.0.0.0\r\na=mid:m0\r\na=sendonly\r\n"
       "a=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\n"
       "a=fmtp:0 minptime=30\r\na=maxptime:40\r\na=ptime:30\r\n"},
      {"wildcard video codec: no rtpmap, '*' feedback; crypto; latency",
       [] {
         auto* v = new cricket::VideoContentDescription();
         // Added after VP8, so its feedback line comes after the rtpmap line of payload type 100.
         // It has no rtpmap line itself.
         cricket::VideoCodec wildcard(-1, "");
         wildcard.AddFeedbackParam(cricket::FeedbackParam("nack"));
         v->AddCodec(cricket::VideoCodec(100, "VP8"));
         v->AddCodec(wildcard);
         v->set_protocol("RTP/SAVPF");
         v->AddCrypto(cricket::CryptoParams(1, "AES_CM_128_HMAC_SHA1_32",
                                            "inline:abc", "KDR=1"));
         v->set_buffered_mode_latency(50);
         // Has an ssrc and a cname but no sync label. No ssrc lines are expected for it, yet its
         // presence keeps the direction at sendrecv.
         cricket::StreamParams unlabelled;
         unlabelled.add_ssrc(7);
         unlabelled.cname = "c";
         v->AddStream(unlabelled);
         return v;
       },
       "m=video 9 RTP/SAVPF 100 -1\r\nc=IN IP4 0.0.0.0\r\n"
       "a=rtcp:9 IN IP4 0.0.0.0\r\na=mid:m0\r\na=sendrecv\r\n"
       "a=crypto:1 AES_CM_128_HMAC_SHA1_32 inline:abc KDR=1\r\n"
       "a=rtpmap:100 VP8/90000\r\na=rtcp-fb:* nack\r\n"
       "a=x-google-buffer-latency:50\r\n"},
      {"SCTP data without pseudo-codec: port 5000, no RTP lines",
       [] {
         auto* d = new cricket::DataContentDescription();
         d->set_protocol("DTLS/SCTP");
         // Set to show that the flag has no effect on an SCTP section: the expected text has no
         // a=rtcp-mux.
         d->set_rtcp_mux(true);
         return d;
       },
       "m=application 9 DTLS/SCTP 5000\r\nc=IN IP4 0.0.0.0\r\n"
       "a=mid:m0\r\na=sctpmap:5000 webrtc-datachannel 1024\r\n"},
      {"RTP data codecs",
       [] {
         auto* d = new cricket::DataContentDescription();
         // The same media type as the case before, but over RTP: the m= line lists the payload
         // type in place of an SCTP port, and the rtcp, direction and rtpmap lines appear while
         // a=sctpmap does not.
         d->set_protocol("RTP/SAVPF");
         d->AddCodec(cricket::DataCodec(101, "google-data", 1));
         d->set_direction(cricket::MD_INACTIVE);
         return d;
       },
       "m=application 9 RTP/SAVPF 101\r\nc=IN IP4 0.0.0.0\r\n"
       "a=rtcp:9 IN IP4 0.0.0.0\r\na=mid:m0\r\na=inactive\r\n"
       "a=rtpmap:101 google-data/90000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole section is compared, so an extra line fails the case just as a missing one does.
    EXPECT_EQ(c.expected, WriteSection(c.make()));
  }
}

TEST(SdpWriterTest, RejectedContentKeepsPortZeroButNamesItsDestination) {
  auto* a = new cricket::AudioContentDescription();
  a->set_protocol("RTP/AVPF");
  // The relay candidate is for component 1 and the host candidate for component 2, so the c= line
  // and the a=rtcp line must each pick a different one.
  cricket::Candidate relay = testing::FixtureCandidate(
      cricket::RELAY_PORT_TYPE, "198.51.100.9", 3478, 1, "r");
  cricket::Candidate rtcp = testing::FixtureCandidate(cricket::LOCAL_PORT_TYPE,
                                                      "10.0.0.2", 3479, 2, "h");
  const std::string text = WriteSection(a, true, {relay, rtcp});
  // Expecting position 0 ties the match to the start of the section. The relay's port 3478 gives
  // way to 0 in the m= line, while its address stays in the c= line; the lines after a=rtcp are
  // not checked.
  EXPECT_EQ(0u, text.find("m=audio 0 RTP/AVPF 0\r\nc=IN IP4 198.51.100.9\r\n"
                          "a=rtcp:3479 IN IP4 10.0.0.2\r\n"))
      << text;
}

TEST(SdpWriterTest, MsidSemanticListsSortedLabelsOfFirstAudioAndVideo) {
  OfferShape shape;
  shape.data = 0;
  std::unique_ptr<SdpSessionDescription> jdesc = BuildFixtureDescription(shape);
  auto* audio = static_cast<cricket::AudioContentDescription*>(
      jdesc->description()->GetContentDescriptionByName("audio"));
  // Its empty label goes into the set as well and sorts before the others, which accounts for the
  // second space after WMS in the expected line.
  cricket::StreamParams unlabelled;
  unlabelled.id = "t2";
  audio->AddStream(unlabelled);
  cricket::StreamParams second;
  second.id = "t3";
  // Added after the fixture's own stream but listed before "local_stream_1", because the labels
  // are sorted and not kept in stream order.
  second.sync_label = "a_stream";
  audio->AddStream(second);
  // A second audio content's labels are not listed.
  auto* extra = new cricket::AudioContentDescription();
  cricket::StreamParams other;
  other.sync_label = "zz_other";
  extra->AddStream(other);
  // Appended behind the fixture's contents, so "audio" stays the first audio content and
  // "zz_other" is left out.
  jdesc->description()->AddContent("audio2", cricket::NS_JINGLE_RTP, extra);

  const std::string text = SerializeSessionDescription(*jdesc);
  EXPECT_NE(std::string::npos,
            text.find("\r\na=msid-semantic: WMS  a_stream local_stream_1\r\n"))
      << text;
}

TEST(SdpWriterTest, UpdatesVideoBitrateParamsThatArePresent) {
  std::unique_ptr<SdpSessionDescription> jdesc =
      BuildFixtureDescription(OfferShape());
  auto* video = static_cast<cricket::VideoContentDescription*>(
      jdesc->description()->GetContentDescriptionByName("video"));
  std::vector<cricket::VideoCodec> codecs = video->codecs();
  // Takes the minimum away from payload type 100 and leaves its maximum, so that one codec shows
  // both sides: 2000 must become 1500, and the minimum must not come back.
  codecs[0].params.erase("x-google-min-bitrate");
  video->set_codecs(codecs);

  UpdateVideoBitrateParams(jdesc.get(), 100, 1500);
  const std::string text = SerializeSessionDescription(*jdesc);
  EXPECT_NE(std::string::npos,
            text.find("a=fmtp:100 x-google-max-bitrate=1500\r\n"))
      << text;
  // The search covers the whole text, so it also shows that no other codec was given the
  // parameter.
  EXPECT_EQ(std::string::npos, text.find("x-google-min-bitrate"));
  // Only the content named "video" is touched; a missing one is fine.
  UpdateVideoBitrateParams(nullptr, 1, 2);
  OfferShape no_video;
  no_video.video = false;
  std::unique_ptr<SdpSessionDescription> audio_only =
      BuildFixtureDescription(no_video);
  // Taken before the call, so the comparison shows that an offer without video is left exactly as
  // it was.
  const std::string before = SerializeSessionDescription(*audio_only);
  UpdateVideoBitrateParams(audio_only.get(), 1, 2);
  EXPECT_EQ(before, SerializeSessionDescription(*audio_only));
}

TEST(SdpWriterTest, TransportLinesFollowModeOptionsAndFingerprint) {
  SdpSessionDescription jdesc(SessionDescriptionInterface::kAnswer);
  auto* desc = new cricket::SessionDescription();
  auto* d = new cricket::DataContentDescription();
  d->set_protocol("DTLS/SCTP");
  desc->AddContent("d", cricket::NS_JINGLE_DRAFT_SCTP, d);
  // Two options show the space between them, and lite mode brings the a=ice-lite line. The role is
  // set to active but the fingerprint is null.
  cricket::TransportDescription lite(
      cricket::NS_JINGLE_ICE_UDP, {"trickle", "x"}, "uf", "pw",
      cricket::ICE_MODE_LITE, cricket::CONNECTIONROLE_ACTIVE, nullptr,
      cricket::Candidates());
  desc->AddTransportInfo(cricket::TransportInfo("d", lite));
  jdesc.Initialize(desc, "1", "1");
  const std::string text = SerializeSessionDescription(jdesc);
  // Without a fingerprint the role is not written.
  EXPECT_NE(std::string::npos,
            text.find("a=ice-ufrag:uf\r\na=ice-pwd:pw\r\na=ice-lite\r\n"
                      "a=ice-options:trickle x\r\na=mid:d\r\n"))
      << text;
}

// Digests of every SHA length come out as upper-case hex pairs between
// colons (RFC 4572), longer ones too, and read back to the same bytes.
TEST(SdpWriterTest, WritesFingerprintsOfEveryDigestLength) {
  // The writer passes a digest on in chunks of 32 pairs. The lengths 20 and 32 fit into the first,
  // 48 ends inside the second and 64 fills it, so a colon lost or doubled at the join would show
  // in the last two.
  const struct {
    const char* algorithm;
    size_t length;
  } kCases[] = {{"sha-1", 20}, {"sha-256", 32}, {"sha-384", 48},
                {"sha-512", 64}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.algorithm);
    std::vector<uint8_t> digest(c.length);
    std::string expected = std::string("a=fingerprint:") + c.algorithm + " ";
    for (size_t i = 0; i < c.length; ++i) {
      // Spreads the values over the byte range, wrapping at 256. The digest begins 5, 42, 79,
      // written as "05:2A:4F", so the very first pair already needs its leading zero.
      digest[i] = static_cast<uint8_t>(i * 37 + 5);
      // Room for two hex digits and the terminating null that snprintf adds.
      char pair[4];
      snprintf(pair, sizeof(pair), "%02X", digest[i]);
      // The expected text is put together pair by pair with snprintf, independently of the
      // writer's own hex table and chunks.
      expected += (i > 0 ? ":" : "") + std::string(pair);
    }
    expected += "\r\n";
    const rtc::SSLFingerprint fingerprint(c.algorithm, digest.data(),
                                          digest.size());
    SdpSessionDescription jdesc(SessionDescriptionInterface::kOffer);
    auto* desc = new cricket::SessionDescription();
    auto* d = new cricket::DataContentDescription();
    d->set_protocol("DTLS/SCTP");
    desc->AddContent("d", cricket::NS_JINGLE_DRAFT_SCTP, d);
    desc->AddTransportInfo(cricket::TransportInfo(
        "d", cricket::TransportDescription(
                 cricket::NS_JINGLE_ICE_UDP, {}, "uf", "pw",
                 cricket::ICE_MODE_FULL, cricket::CONNECTIONROLE_ACTPASS,
                 &fingerprint, cricket::Candidates())));
    jdesc.Initialize(desc, "1", "1");
    const std::string text = SerializeSessionDescription(jdesc);
    EXPECT_NE(std::string::npos, text.find(expected)) << text;

    SdpSessionDescription read(SessionDescriptionInterface::kOffer);
    // The reader is called without an error object here, so a failure shows only as a false
    // result.
    ASSERT_TRUE(DeserializeSessionDescription(text, &read, nullptr));
    const cricket::TransportInfo* info =
        read.description()->GetTransportInfoByName("d");
    ASSERT_NE(nullptr, info);
    // Checked before the pointer is followed on the next line; a reader that dropped the
    // fingerprint would otherwise crash the test instead of failing it.
    ASSERT_NE(nullptr, info->description.identity_fingerprint);
    // Compares the fingerprint objects and not the text, so the reader must have turned the hex
    // pairs back into the original bytes.
    EXPECT_TRUE(fingerprint == *info->description.identity_fingerprint);
  }
}

}  // namespace
}  // namespace webrtc
