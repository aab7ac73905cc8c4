/*
 * Feeds whole session texts to the SDP deserializer and checks either the description it builds or
 * the error record and log output it leaves. Texts are mostly a fixed session header with media
 * sections appended, passed through one helper that yields null when the text is refused. Accepted
 * descriptions are then inspected through typed views of a section, chosen by its position in the
 * text. Table-driven tests trace the input text, because their entries share the same assertions.
 * Tests that inspect the log open their capture before they parse.
 */
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// A complete session part: v, o, s and t in the order the reader insists on, each closed by CRLF.
// Text appended to it therefore starts directly with session-level attributes or with the first m=
// line.
const char kSession[] = "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
// Holds 32 byte pairs, the length of a SHA-256 digest, so the fingerprint can be created. The
// closing CRLF belongs to the constant: callers append further lines straight after it, and the
// refusal table cuts it off to get the bare line.
const char kFp[] =
    "a=fingerprint:sha-256 "
    "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:12:23:34:45:56:67:78:"
    "89:9A:AB:BC:CD:DE:EF:F0\r\n";

// Turns the deserializer's bool into ownership: the caller gets a filled offer, or null, in which
// case whatever was read up to the failure is destroyed with the local pointer. The error record
// is optional, and tests that expect success leave it out.
std::unique_ptr<SdpSessionDescription> Read(const std::string& text,
                                            SdpErrorInfo* error = nullptr) {
  std::unique_ptr<SdpSessionDescription> jdesc(
      new SdpSessionDescription(SessionDescriptionInterface::kOffer));
  if (!DeserializeSessionDescription(text, jdesc.get(), error))
    return nullptr;
  return jdesc;
}

// Gives a typed view of the section at a position. The cast is not checked at run time, so D must
// match the media type of that section's m= line; an index past the end makes at() throw. The
// pointer refers into the description and must not outlive it.
template <class D>
const D* Media(const SdpSessionDescription& jdesc, size_t index) {
  return static_cast<const D*>(
      jdesc.description()->contents().at(index).description);
}

// Valid only when the first m= line of the text is audio.
const cricket::AudioContentDescription* Audio(const SdpSessionDescription& j) {
  return Media<cricket::AudioContentDescription>(j, 0);
}
// Valid only when the first m= line is video. A video section that follows an audio one has to be
// fetched through Media with index 1.
const cricket::VideoContentDescription* Video(const SdpSessionDescription& j) {
  return Media<cricket::VideoContentDescription>(j, 0);
}

// One text that must be refused, with the exact error record expected for it. The line is stored
// without its line end. It is empty when the offending line is itself blank, when the text is
// empty, or when the fault concerns no single line, such as a codec left without a name.
struct Refusal {
  std::string text;
  std::string line;
  std::string description;
};

// The strings are compared in full, so rewording a reason or changing which line gets blamed
// breaks this test. An entry should break just one rule; otherwise the fault the reader meets
// first hides the one intended.
TEST(SdpReaderTest, RefusesWithTheFailingLineAndReason) {
  const std::string s = kSession;
  // Format 111 is a dynamic payload type, so only an rtpmap line can name its codec. The entry
  // with a=fmtp:111 and no rtpmap is refused for that reason. Many other entries leave the rtpmap
  // out as well, yet expect the error of their own bad line, which is reported first.
  const std::string audio = "m=audio 9 RTP/SAVPF 111\r\n";
  const std::string video = "m=video 9 RTP/SAVPF 100\r\n";
  // In the double fingerprint entry, sizeof(kFp) also counts the terminating null, so subtracting
  // 3 removes the null, CR and LF and leaves the line as the error record reports it. In the sha-1
  // entry the blank inside the digest makes a third field, so the field count fails before the
  // digest is looked at.
  const Refusal cases[] = {
      {"", "", "Expect line: v="},
      {"x=0\r\n", "x=0", "Expect line: v="},
      {"v=0\r\no=- 1 2 IN IP4\r\n", "o=- 1 2 IN IP4", "Expects 6 fields."},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\nt=0 0\r\n", "t=0 0",
       "Expect line: s="},
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nm=audio 9 RTP/AVP 0\r\n",
       "m=audio 9 RTP/AVP 0", "Expect line: t="},
      // The last line needs its line feed, in both sections.
      {"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0", "t=0 0",
       "Expect line: t="},
      {s + audio + "a=rtpmap:111 opus/48000/2\r\na=rtcp-mux", "a=rtcp-mux",
       "Invalid SDP line."},
      {s + audio + "\r\na=rtcp-mux\r\n", "", "Invalid SDP line."},
      {s + audio + "a=rtpmap:111 opus/48000/2\r\n\r\n", "",
       "Invalid SDP line."},
      {s + "c=IN IP4 0.0.0.0\r\n", "c=IN IP4 0.0.0.0", "Expects m line."},
      {s + "m=audio 9 RTP/SAVPF\r\n", "m=audio 9 RTP/SAVPF",
       "Expects at least 4 fields."},
      {s + "m=audio 9 RTP/SAVPF 111 200\r\n", "m=audio 9 RTP/SAVPF 111 200",
       "Invalid value: 200."},
      {s + "m=audio 9 RTP/SAVPF 111 -1\r\n", "m=audio 9 RTP/SAVPF 111 -1",
       "Invalid value: -1."},
      {s + "m=audio 9 RTP/SAVPF abc\r\n", "m=audio 9 RTP/SAVPF abc",
       "Invalid value: abc."},
      {s + audio + "a=fmtp:111 minptime=10\r\n", "",
       "Failed to parse audio codecs correctly."},
      {s + video + "a=rtcp-fb:100 nack\r\n", "",
       "Failed to parse video codecs correctly."},
      {s + kFp + kFp, std::string(kFp).substr(0, sizeof(kFp) - 3),
       "Can't have multiple fingerprint attributes at the same level."},
      {s + "a=fingerprint:sha-256 XY:Z\r\n", "a=fingerprint:sha-256 XY:Z",
       "Failed to create fingerprint from the digest."},
      {s + "a=fingerprint:md5 0A:1B\r\n", "a=fingerprint:md5 0A:1B",
       "Failed to create fingerprint from the digest."},
      {s + "a=fingerprint:sha-1 0A 1B\r\n", "a=fingerprint:sha-1 0A 1B",
       "Expects 2 fields."},
      {s + "a=setup:sideways\r\n", "a=setup:sideways",
       "Invalid attribute value."},
      {s + "a=setup:active:x\r\n", "a=setup:active:x", "Expects 2 fields."},
      {s + "a=extmap:1\r\n", "a=extmap:1", "Expects at least 2 fields."},
      {s + "a=extmap:x/sendonly urn:x\r\n", "a=extmap:x/sendonly urn:x",
       "Invalid value: x."},
      {s + "a=extmap:1 urn:a\r\n" + audio + "a=rtpmap:111 opus/48000/2\r\n" +
           "a=extmap:2 urn:b\r\n",
       "", "The a=extmap MUST be either all session level or all media level."},
      {s + "m=application 9 RTP/SAVPF 101\r\nb=AS:31\r\n", "b=AS:31",
       "RTP-based data channels may not send more than 30kbps."},
      {s + audio + "b=AS:x\r\n", "b=AS:x", "Invalid value: x."},
      {s + audio + "a=rtpmap:111 opus/48000/2\r\na=mid:a\r\n" + audio +
           "a=rtpmap:111 opus/48000/2\r\na=mid:a\r\n",
       "", "Failed to AddTransportInfo with content name: a"},
      {s + audio + "a=crypto:1 AES_CM_128_HMAC_SHA1_80\r\n",
       "a=crypto:1 AES_CM_128_HMAC_SHA1_80", "Expects at least 3 fields."},
      {s + audio + "a=ssrc:1\r\n", "a=ssrc:1", "Expects 2 fields."},
      {s + audio + "a=ssrc:1 cname\r\n", "a=ssrc:1 cname",
       "Failed to get the ssrc attribute value from cname. Expected format "
       "<attribute>:<value>."},
      {s + audio + "a=ssrc:1 msid:a b c\r\n", "a=ssrc:1 msid:a b c",
       "Expected format \"msid:<identifier>[ <appdata>]\"."},
      {s + audio + "a=msid:a b c\r\n", "a=msid:a b c",
       "Expected format \"msid:<stream>[ <track>]\"."},
      {s + audio + "a=msid:\r\n", "a=msid:",
       "Expected format \"msid:<stream>[ <track>]\"."},
      {s + audio + "a=ssrc:x cname:c\r\n", "a=ssrc:x cname:c",
       "Invalid value: x."},
      {s + audio + "a=ssrc-group:FID\r\n", "a=ssrc-group:FID",
       "Expects at least 2 fields."},
      {s + audio + "a=rtpmap:111\r\n", "a=rtpmap:111",
       "Expects at least 2 fields."},
      {s + audio + "a=rtpmap:111 opus\r\n", "a=rtpmap:111 opus",
       "Expected format \"<encoding name>/<clock rate>[/<encodingparameters>]"
       "\"."},
      {s + audio + "a=rtpmap:128 opus/48000\r\n", "a=rtpmap:128 opus/48000",
       "Invalid value: 128."},
      {s + audio + "a=rtpmap:111 opus/fast\r\n", "a=rtpmap:111 opus/fast",
       "Invalid value: fast."},
      {s + audio + "a=rtpmap 111 opus/48000\r\n", "a=rtpmap",
       "Failed to get the value of attribute: rtpmap"},
      {s + video + "a=rtcp-fb:100\r\n", "a=rtcp-fb:100",
       "Failed to get the value of attribute: rtcp-fb"},
      {s + video + "a=rtcp-fb:x nack\r\n", "a=rtcp-fb:x nack",
       "Invalid value: x."},
      {s + audio + "a=fmtp:111\r\n", "a=fmtp:111",
       "Expects at least 2 fields."},
      {s + audio + "a=x-google-buffer-latency:-1\r\n",
       "a=x-google-buffer-latency:-1", "Buffer latency less than 0."},
      {s + "m=application 9 DTLS/SCTP webrtc-datachannel\r\na=sctp-port "
           "foo\r\n",
       "a=sctp-port foo", "Invalid sctp port value."},
      {s + "m=application 9 DTLS/SCTP webrtc-datachannel\r\na=sctp-port\r\n",
       "a=sctp-port", "Expects at least 2 fields."},
      {s + audio + "a=candidate:1 1 udp 1 1.2.3.4 5 typ prflx\r\n",
       "a=candidate:1 1 udp 1 1.2.3.4 5 typ prflx",
       "Unsupported candidate type."},
      {s + audio + "a=candidate 1 1 udp 1 1.2.3.4 5 typ host\r\n",
       "a=candidate 1 1 udp 1 1.2.3.4 5 typ host", "Expect line: a=candidate"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh record for each entry, so that nothing left by the previous refusal can satisfy the
    // checks below.
    SdpErrorInfo error;
    EXPECT_EQ(nullptr, Read(c.text, &error));
    EXPECT_EQ(c.line, error.line);
    EXPECT_EQ(c.description, error.description);
  }
}

// Role and digest name are matched without regard to case, and the digest name is stored in lower
// case whatever the text used.
TEST(SdpReaderTest, ReadsTheSetupRoleAndDigestNameInAnyCase) {
  struct Case {
    std::string setup;
    cricket::ConnectionRole role;
    std::string algorithm;
  };
  const Case cases[] = {
      {"active", cricket::CONNECTIONROLE_ACTIVE, "sha-256"},
      {"ActPass", cricket::CONNECTIONROLE_ACTPASS, "SHA-256"},
      {"HOLDCONN", cricket::CONNECTIONROLE_HOLDCONN, "Sha-256"},
      {"passivE", cricket::CONNECTIONROLE_PASSIVE, "sha-256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    // Format 0 has a static meaning, so the section needs no rtpmap. The fingerprint line is put
    // together from the entry's spelling of the digest name and the tail of kFp, which starts at
    // the blank before the digest and still ends in CRLF.
    std::unique_ptr<SdpSessionDescription> jdesc =
        Read(std::string(kSession) + "m=audio 9 RTP/SAVPF 0\r\n" +
             "a=setup:" + c.setup + "\r\n" + "a=fingerprint:" + c.algorithm +
             std::string(kFp).substr(strlen("a=fingerprint:sha-256")));
    ASSERT_NE(nullptr, jdesc);
    const cricket::TransportDescription& transport =
        jdesc->description()->transport_infos().at(0).description;
    EXPECT_EQ(c.role, transport.connection_role);
    // Stops the test here if no fingerprint was read, since the next line dereferences it.
    ASSERT_NE(nullptr, transport.identity_fingerprint);
    EXPECT_EQ("sha-256", transport.identity_fingerprint->algorithm);
  }
  // A role one letter off, or with a byte outside ASCII, is none.
  for (const char* setup : {"actpas", "activee", "p\xc3\xa1ssive"}) {
    // In the last spelling the two escaped bytes are the UTF-8 form of one accented letter. The
    // escape ends there only because the letter s is no hex digit; a letter from a to f in its
    // place would be taken into the escape.
    SCOPED_TRACE(setup);
    SdpErrorInfo error;
    EXPECT_EQ(nullptr, Read(std::string(kSession) + "m=audio 9 RTP/SAVPF 0\r\n" +
                                "a=setup:" + setup + "\r\n",
                            &error));
    EXPECT_EQ("Invalid attribute value.", error.description);
  }
}

TEST(SdpReaderTest, ASectionKeepsNothingOfTheOneBefore) {
  // The first audio section names everything a section may carry; the
  // second names little, and must read as if it stood alone: its rtpmap
  // of a format it does not list is ignored, and its two SSRCs are two
  // streams of their own.
  const std::string full =
      "m=audio 9 RTP/SAVPF 111 0\r\n"
      "a=mid:first\r\n"
      "a=rtpmap:111 opus/48000/2\r\n"
      "a=maxptime:60\r\n"
      "a=ptime:20\r\n"
      "a=msid:stream track\r\n"
      "a=ssrc-group:FID 1 2\r\n"
      "a=ssrc:1 cname:c\r\n"
      "a=ssrc:2 cname:c\r\n"
      "a=ice-ufrag:uf\r\na=ice-pwd:pw\r\n" +
      std::string(kFp);
  // Format 0 gets its codec without an rtpmap, which leaves the rtpmap for 111 as the line that
  // would add a second codec if the format list of the earlier section were still in use.
  const std::string bare =
      "m=audio 9 RTP/SAVPF 0\r\n"
      "a=mid:second\r\n"
      "a=rtpmap:111 opus/48000/2\r\n"
      "a=ssrc:3 cname:c\r\n"
      "a=ssrc:4 cname:c\r\n";
  // The same expectations run twice. The pass without the full section proves that they hold for
  // the bare section by itself, so a failure in the second pass alone points to state carried over
  // between sections.
  for (const bool after_full : {false, true}) {
    SCOPED_TRACE(after_full ? "after a full section" : "alone");
    std::unique_ptr<SdpSessionDescription> jdesc =
        Read(std::string(kSession) + (after_full ? full : "") + bare);
    ASSERT_NE(nullptr, jdesc);
    const size_t index = after_full ? 1 : 0;
    ASSERT_EQ(index + 1, jdesc->description()->contents().size());
    EXPECT_EQ("second", jdesc->description()->contents()[index].name);
    // Confirms that the first section was really read with its group: SSRCs 1 and 2 are joined by
    // the FID line into one stream. Without this the second pass could succeed with nothing there
    // to leak.
    if (after_full) {
      EXPECT_EQ(
          1u, Media<cricket::AudioContentDescription>(*jdesc, 0)->streams()
                  .size());
    }
    const auto* audio = Media<cricket::AudioContentDescription>(*jdesc, index);
    ASSERT_EQ(1u, audio->codecs().size());
    EXPECT_EQ("PCMU", audio->codecs()[0].name);
    // Catches the ptime and maxptime of the first section, which the reader stores as codec
    // parameters.
    EXPECT_TRUE(audio->codecs()[0].params.empty());
    ASSERT_EQ(2u, audio->streams().size());
    for (const cricket::StreamParams& stream : audio->streams()) {
      // One SSRC per stream shows that 3 and 4 were not joined. The label and id checks below
      // would fail if the a=msid of the first section still named them.
      EXPECT_EQ(1u, stream.ssrcs.size());
      EXPECT_TRUE(stream.ssrc_groups.empty());
      EXPECT_NE("stream", stream.sync_label);
      EXPECT_NE("track", stream.id);
    }
    const cricket::TransportDescription& transport =
        jdesc->description()->transport_infos().at(index).description;
    EXPECT_EQ("", transport.ice_ufrag);
    EXPECT_EQ(nullptr, transport.identity_fingerprint);
  }
}

// A refused line is repeated both in the error record and in the log, so key material has to be
// masked in both places.
TEST(SdpReaderTest, LogsTheFailingLineWithSecretsMasked) {
  struct Case {
    std::string line;
    std::string secret;
    std::string logged;
  };
  // Each line carries a secret and also a fault, the x used as crypto tag or as generation,
  // because only a failing line gets reported. For crypto the whole inline field becomes three
  // asterisks, including the lifetime after the bar; for a candidate only the word after
  // "password" is replaced.
  const Case cases[] = {
      {"a=crypto:x AES_CM_128_HMAC_SHA1_80 inline:S3cr3tKey|2^20", "S3cr3tKey",
       "a=crypto:x AES_CM_128_HMAC_SHA1_80 ***"},
      {"a=candidate:1 1 udp 1 1.2.3.4 5 typ host password S3cr3tPw "
       "generation x",
       "S3cr3tPw",
       "a=candidate:1 1 udp 1 1.2.3.4 5 typ host password *** generation x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    rtc::LogCapture log(rtc::LS_ERROR);
    SdpErrorInfo error;
    EXPECT_EQ(nullptr, Read(std::string(kSession) + "m=audio 9 RTP/AVP 0\r\n" +
                                c.line + "\r\n",
                            &error));
    EXPECT_EQ(c.logged, error.line);
    // Only the text up to "Reason: " is fixed here, so the wording of the reason may change
    // without touching this test.
    EXPECT_TRUE(log.Contains("Failed to parse: \"" + c.logged + "\". Reason: "))
        << log.Text();
    EXPECT_FALSE(log.Contains(c.secret));
  }
  // The password of a trickle text likewise.
  rtc::LogCapture log(rtc::LS_ERROR);
  // A trickle candidate comes without the "a=" prefix and is parsed by a separate entry point, so
  // its masking needs a check of its own.
  SdpIceCandidate candidate("audio", 0);
  SdpErrorInfo error;
  EXPECT_FALSE(DeserializeCandidate(
      "candidate:1 1 udp 1 1.2.3.4 5 typ host password PwX generation y",
      &candidate, &error));
  EXPECT_EQ(std::string::npos, error.line.find("PwX"));
  EXPECT_FALSE(log.Contains("PwX"));
}

// Optional lines are accepted only in their place: the c= line here stands before t=, while the
// refusal table has one after t= that fails with "Expects m line.". Their values are not checked.
TEST(SdpReaderTest, ReadsASessionWithoutMediaAndSkipsOptionalLines) {
  std::unique_ptr<SdpSessionDescription> jdesc = Read(
      "v=0\r\no=- 4962303333179871722 7 IN IP4 0.0.0.0\r\ns=-\r\n"
      "i=info\r\nu=http://x\r\ne=a@b\r\np=+1\r\nc=IN IP4 0.0.0.0\r\n"
      "b=CT:100\r\nb=AS:50\r\nt=0 0\r\nr=1 2 3\r\nt=1 2\r\nz=0 0\r\n"
      "k=clear:x\r\na=foo:bar\r\n");
  ASSERT_NE(nullptr, jdesc);
  // Session id and version are handed back as text, digit for digit.
  EXPECT_EQ("4962303333179871722", jdesc->session_id());
  EXPECT_EQ("7", jdesc->session_version());
  // A text without any m= line is a success with no contents, not an error.
  EXPECT_TRUE(jdesc->description()->contents().empty());
}

// Only format 96 has an rtpmap; the others must be filled in from the static payload table,
// without disturbing the order of the m= line.
TEST(SdpReaderTest, AddsStaticAudioPayloadsInFormatOrder) {
  std::unique_ptr<SdpSessionDescription> jdesc =
      Read(std::string(kSession) + "m=audio 9 RTP/AVP 96 0 2 9 10 14 18\r\n" +
           "a=rtpmap:96 opus/48000/2\r\n");
  ASSERT_NE(nullptr, jdesc);
  // The fields are id, name, clock rate, bitrate, channels and preference. Preference falls with
  // the position in the m= line: of seven formats, 96 comes first and gets 7, and 18 comes last
  // and gets 1. Format 2 still yields an entry, so the numbering has no gap.
  const std::vector<cricket::AudioCodec> expected = {
      {96, "opus", 48000, 0, 2, 7}, {0, "PCMU", 8000, 0, 1, 6},
      {2, "reserved", 0, 0, 0, 5},  {9, "G722", 8000, 0, 1, 4},
      {10, "L16", 44100, 0, 2, 3},  {14, "MPA", 90000, 0, 1, 2},
      {18, "G729", 8000, 0, 1, 1},
  };
  EXPECT_EQ(expected, Audio(*jdesc)->codecs());
}

TEST(SdpReaderTest, ReadsAudioCodecDetails) {
  // The fmtp line for 111 comes before its rtpmap on purpose: parameters must survive until the
  // codec gets its name.
  std::unique_ptr<SdpSessionDescription> jdesc =
      Read(std::string(kSession) +
           "m=audio 9 RTP/SAVPF 111 103 104 0\r\n"
           "a=fmtp:111 minptime=10; useinbandfec=1\r\n"
           "a=rtpmap:111 opus/48000/2\r\n"
           "a=rtpmap:103 ISAC/16000\r\n"
           "a=rtpmap:104 isac/32000\r\n"
           "a=rtpmap:0 PCMU/8000\r\n"
           "a=rtpmap:105 CN/8000\r\n"  // not in the m-line: ignored
           "a=rtcp-fb:* nack\r\n"
           "a=maxptime:60\r\n"
           "a=ptime:20\r\n");
  ASSERT_NE(nullptr, jdesc);
  const auto& codecs = Audio(*jdesc)->codecs();
  ASSERT_EQ(4u, codecs.size());
  EXPECT_EQ("opus", codecs[0].name);
  // Four formats are listed, so the first gets preference 4. The rtpmap for 105 does not count.
  EXPECT_EQ(4, codecs[0].preference);
  // Two of these come from the codec's own fmtp line. The ptime and maxptime lines belong to the
  // section and are added to the parameters of its codecs.
  const cricket::CodecParameterMap opus_params = {{"maxptime", "60"},
                                                  {"minptime", "10"},
                                                  {"ptime", "20"},
                                                  {"useinbandfec", "1"}};
  EXPECT_EQ(opus_params, codecs[0].params);
  // No line states a bitrate for ISAC; it follows from the clock rate, 16000 Hz giving 32000 and
  // 32000 Hz giving 56000. The two spellings of the name show that case does not matter.
  EXPECT_EQ(32000, codecs[1].bitrate);
  EXPECT_EQ(56000, codecs[2].bitrate);
  EXPECT_EQ("PCMU", codecs[3].name);
  for (const auto& codec : codecs) {
    EXPECT_TRUE(codec.HasFeedbackParam(cricket::FeedbackParam("nack")));
    EXPECT_EQ("60", codec.params.at("maxptime"));
  }
}

// The wildcard line stands before either rtpmap, so it has to be remembered and applied once the
// codecs are known.
TEST(SdpReaderTest, SpreadsWildcardFeedbackOverVideoCodecs) {
  std::unique_ptr<SdpSessionDescription> jdesc =
      Read(std::string(kSession) +
           "m=video 9 RTP/SAVPF 100 101\r\n"
           "a=rtcp-fb:* nack\r\n"
           "a=rtpmap:100 VP8/90000\r\n"
           "a=rtcp-fb:100 ccm fir\r\n"
           "a=rtcp-fb:100 nack\r\n"
           "a=rtpmap:101 rtx/90000\r\n"
           "a=fmtp:101 apt=100\r\n");
  ASSERT_NE(nullptr, jdesc);
  const auto& codecs = Video(*jdesc)->codecs();
  ASSERT_EQ(2u, codecs.size());
  // The text gives no picture size or frame rate, so the reader's defaults of 3840 by 2160 at 30
  // are expected. Preference is 2 because this is the first of two formats.
  cricket::VideoCodec vp8(100, "VP8", 3840, 2160, 30, 2);
  vp8.AddFeedbackParam(cricket::FeedbackParam("ccm", "fir"));
  // VP8 gets nack from the wildcard and from its own line, but the expected codec holds it once.
  vp8.AddFeedbackParam(cricket::FeedbackParam("nack"));
  EXPECT_EQ(vp8, codecs[0]);
  // The rtx codec has only the nack of the wildcard; "ccm fir" names format 100 and must not
  // spread.
  EXPECT_EQ(1u, codecs[1].feedback_params.params().size());
  EXPECT_EQ("100", codecs[1].params.at("apt"));
}

TEST(SdpReaderTest, BuildsStreamsFromSsrcRecords) {
  struct Case {
    const char* lines;
    // Expected streams as "label/track:ssrcs" or empty for none.
    std::vector<std::string> streams;
  };
  // An SSRC with an msid but no cname gives no stream. Neither does SSRC 3, whose label is empty,
  // although it has a cname and an mslabel. SSRCs 1 and 2 share a track and become a single
  // stream, written "s/t:1,2".
  const Case cases[] = {
      {"a=ssrc:1 cname:x\r\na=ssrc:1 mslabel:s\r\na=ssrc:1 label:t\r\n",
       {"s/t:1"}},
      {"a=ssrc:1 cname:x\r\na=ssrc:1 msid:s t\r\n", {"s/t:1"}},
      {"a=ssrc:1 msid:s t\r\n", {}},
      {"a=ssrc:1 cname:x\r\na=ssrc:1 msid:s t\r\na=ssrc:2 cname:x\r\n"
       "a=ssrc:2 msid:s t\r\na=ssrc-group:FID 1 2\r\n"
       "a=ssrc:3 cname:y\r\na=ssrc:3 mslabel:s2\r\na=ssrc:3 label:\r\n",
       {"s/t:1,2"}},
      // The section's a=msid names the SSRCs that name no track themselves,
      // wherever it stands in the section; their own msid line wins.
      {"a=msid:s t\r\na=ssrc:1 cname:x\r\n", {"s/t:1"}},
      {"a=ssrc:1 cname:x\r\na=msid:s t\r\n", {"s/t:1"}},
      {"a=msid:m v\r\na=ssrc:1 cname:x\r\na=ssrc:1 msid:s t\r\n",
       {"s/t:1"}},
      {"a=msid:s t\r\na=ssrc-group:FID 1 2\r\na=ssrc:1 cname:x\r\n"
       "a=ssrc:2 cname:x\r\n",
       {"s/t:1,2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::unique_ptr<SdpSessionDescription> jdesc =
        Read(std::string(kSession) + "m=audio 9 RTP/AVP 0\r\n" + c.lines);
    ASSERT_NE(nullptr, jdesc);
    std::vector<std::string> streams;
    for (const cricket::StreamParams& sp : Audio(*jdesc)->streams()) {
      std::string text = sp.sync_label + "/" + sp.id + ":";
      for (size_t i = 0; i < sp.ssrcs.size(); ++i)
        text += (i ? "," : "") + std::to_string(sp.ssrcs[i]);
      streams.push_back(text);
      // Holds for all entries because the one source with another cname, y, is the SSRC 3 that
      // yields no stream. A new entry whose streams use a different cname would fail here.
      EXPECT_EQ("x", sp.cname);
    }
    EXPECT_EQ(c.streams, streams);
  }
  // A cname alone gives the stream "default" with a random track id. The
  // retransmission SSRC of a FID group joins the stream of its first SSRC,
  // as a peer that names its track only at section level (a=msid) sends
  // it; a lone SSRC outside the group keeps its own stream.
  std::unique_ptr<SdpSessionDescription> jdesc =
      Read(std::string(kSession) + "m=video 9 RTP/AVP 100\r\n" +
           "a=rtpmap:100 VP8/90000\r\na=ssrc-group:FID 5 6\r\n"
           "a=ssrc:5 cname:x\r\na=ssrc:6 cname:x\r\na=ssrc:7 cname:x\r\n");
  ASSERT_NE(nullptr, jdesc);
  const auto& streams = Video(*jdesc)->streams();
  ASSERT_EQ(2u, streams.size());
  EXPECT_EQ("default", streams[0].sync_label);
  // The generated track id is random, so only its length can be checked, and further down that two
  // streams do not get the same one.
  EXPECT_EQ(8u, streams[0].id.size());
  EXPECT_EQ(std::vector<uint32_t>({5, 6}), streams[0].ssrcs);
  ASSERT_EQ(1u, streams[0].ssrc_groups.size());
  EXPECT_EQ(std::vector<uint32_t>({5, 6}), streams[0].ssrc_groups[0].ssrcs);
  EXPECT_EQ(std::vector<uint32_t>({7}), streams[1].ssrcs);
  EXPECT_NE(streams[0].id, streams[1].id);
  EXPECT_TRUE(streams[1].ssrc_groups.empty());
}

// Many of these lines are near misses or carry extra text, and the checks below fix what the
// reader makes of them.
TEST(SdpReaderTest, ReadsMediaSectionFields) {
  std::unique_ptr<SdpSessionDescription> jdesc = Read(
      std::string(kSession) + "a=msid-semantic: wMs\r\n" +
      "a=extmap-allow-mixed\r\n" + "a=extmap:4 urn:session\r\n" +
      "m=audio 9 RTP/SAVPF 111 \r\n"  // trailing blank
      "a=rtpmap:111 opus/48000/2\r\n"
      "b=AS:64\r\n"
      "a=rtcp:9 IN IP4 0.0.0.0\r\n"  // neither rtcp-mux nor rtcp-fb
      "a=rtcp-mux\r\n"
      "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:k KDR=1 extra\r\n"
      "a=x-google-flag:conference\r\n"
      "a=x-google-buffer-latency:40\r\n"
      "a=ice-ufrag:uf\r\na=ice-pwd:pw\r\na=ice-options:trickle renomination\r\n"
      "a=setup:PASSIVE\r\n" +
      kFp +
      "a=fingerprint:sha-1 0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:"
      "12:23:34\r\n"
      "a=mid:sound\r\n"
      "m=video 0 RTP/SAVPF 100\r\n"
      "a=rtpmap:100 VP8/90000\r\n"
      "a=recvonlyX\r\n"
      "a=ssrc:9 cname:c\r\na=ssrc:9 msid:m v\r\n");
  ASSERT_NE(nullptr, jdesc);
  const cricket::SessionDescription& desc = *jdesc->description();
  ASSERT_EQ(2u, desc.contents().size());
  EXPECT_EQ("sound", desc.contents()[0].name);
  EXPECT_EQ(cricket::NS_JINGLE_RTP, desc.contents()[0].type);
  EXPECT_FALSE(desc.contents()[0].rejected);
  // Without an a=mid line the section is named after its media type. Port 0 in its m= line marks
  // it as rejected.
  EXPECT_EQ("video", desc.contents()[1].name);
  EXPECT_TRUE(desc.contents()[1].rejected);

  const auto* audio = Audio(*jdesc);
  EXPECT_EQ(1u, audio->codecs().size());
  // b=AS counts in kilobits per second and is stored in bits: 64 becomes 64000.
  EXPECT_EQ(64000, audio->bandwidth());
  EXPECT_TRUE(audio->rtcp_mux());
  ASSERT_EQ(1u, audio->cryptos().size());
  EXPECT_EQ("inline:k", audio->cryptos()[0].key_params);
  // The field after the session parameters, "extra", is dropped rather than refused.
  EXPECT_EQ("KDR=1", audio->cryptos()[0].session_params);
  EXPECT_TRUE(audio->conference_mode());
  EXPECT_EQ(40, audio->buffered_mode_latency());
  // WMS without streams: a sendrecv section only receives.
  EXPECT_EQ(cricket::MD_RECVONLY, audio->direction());
  // The audio section has no extmap of its own and takes over the one from session level. The
  // a=extmap-allow-mixed line begins with the same word but must add no entry.
  ASSERT_EQ(1u, audio->rtp_header_extensions().size());
  EXPECT_EQ(cricket::RtpHeaderExtension("urn:session", 4),
            audio->rtp_header_extensions()[0]);

  const auto* video = Media<cricket::VideoContentDescription>(*jdesc, 1);
  // The attribute name is matched by its beginning.
  EXPECT_EQ(cricket::MD_RECVONLY, video->direction());
  ASSERT_EQ(1u, video->streams().size());

  const cricket::TransportDescription* transport =
      desc.GetTransportDescriptionByName("sound");
  ASSERT_NE(nullptr, transport);
  EXPECT_EQ(cricket::NS_JINGLE_ICE_UDP, transport->transport_type);
  EXPECT_EQ("uf", transport->ice_ufrag);
  EXPECT_EQ("pw", transport->ice_pwd);
  EXPECT_EQ(std::vector<std::string>({"trickle", "renomination"}),
            transport->transport_options);
  EXPECT_EQ(cricket::CONNECTIONROLE_PASSIVE, transport->connection_role);
  // The second fingerprint of a section replaces the first.
  ASSERT_TRUE(transport->identity_fingerprint);
  // Its 20 byte pairs fit SHA-1. Repeating a fingerprint is allowed only inside a section; at
  // session level the refusal table expects an error for it.
  EXPECT_EQ("sha-1", transport->identity_fingerprint->algorithm);
}

TEST(SdpReaderTest, SessionExtmapsAndUnsupportedMediaStopTheRead) {
  // An unsupported m-line ends the read with success when no m-line
  // follows it directly.
  std::unique_ptr<SdpSessionDescription> jdesc =
      Read(std::string(kSession) + "m=audio 9 RTP/AVP 0\r\n" +
           "m=text 9 RTP/AVP 0\r\nc=IN IP4 0.0.0.0\r\n" +
           "m=video 9 RTP/AVP 100\r\na=rtpmap:100 VP8/90000\r\n");
  ASSERT_NE(nullptr, jdesc);
  // Only the audio section remains. The c= line stands between the text section and the video
  // section, so reading ends there and the valid video section is not reached.
  EXPECT_EQ(1u, jdesc->description()->contents().size());
}

// The ICE credentials of a candidate come from its section, or from session level when the section
// has none. They replace a username and password written in the candidate line itself.
TEST(SdpReaderTest, ReadsCandidatesWithTheSectionCredentials) {
  std::unique_ptr<SdpSessionDescription> jdesc = Read(
      std::string(kSession) + "a=ice-ufrag:sessUf\r\na=ice-pwd:sessPw\r\n" +
      "m=audio 9 RTP/AVP 0\r\n"
      "a=candidate:1 1 udp 2130706431 10.0.0.1 5000 typ host "
      "username u password p generation 3\r\n"
      "a=mid:a\r\n"
      "m=video 9 RTP/AVP 100\r\na=rtpmap:100 VP8/90000\r\n"
      "a=ice-ufrag:vUf\r\na=ice-pwd:vPw\r\n"
      "a=candidate:2 2 UDP 100 10.0.0.2 5002 typ relay raddr 10.0.0.3 "
      "rport 6000\r\n");
  ASSERT_NE(nullptr, jdesc);
  ASSERT_EQ(1u, jdesc->candidates(0)->count());
  const IceCandidateInterface* first = jdesc->candidates(0)->at(0);
  // The a=mid line comes after the candidate, so the candidate can get this name only once the
  // rest of the section has been read.
  EXPECT_EQ("a", first->sdp_mid());
  EXPECT_EQ(0, first->sdp_mline_index());
  // The candidate line says "username u password p", yet the session's values win.
  EXPECT_EQ("sessUf", first->candidate().username());
  EXPECT_EQ("sessPw", first->candidate().password());
  EXPECT_EQ(3u, first->candidate().generation());
  ASSERT_EQ(1u, jdesc->candidates(1)->count());
  const IceCandidateInterface* second = jdesc->candidates(1)->at(0);
  EXPECT_EQ("video", second->sdp_mid());
  EXPECT_EQ(1, second->sdp_mline_index());
  EXPECT_EQ("vUf", second->candidate().username());
  // Written as UDP in the text and stored in lower case.
  EXPECT_EQ("udp", second->candidate().protocol());
  EXPECT_EQ(cricket::RELAY_PORT_TYPE, second->candidate().type());
  EXPECT_EQ("10.0.0.3:6000", second->candidate().related_address().ToString());
  // Each read candidate has an id of its own, as a new candidate would.
  EXPECT_EQ(8u, first->candidate().id().size());
  EXPECT_EQ(8u, second->candidate().id().size());
  EXPECT_NE(first->candidate().id(), second->candidate().id());
}

TEST(SdpReaderTest, ReadsDataSections) {
  // RTP data: b=AS up to 30 kbit/s.
  std::unique_ptr<SdpSessionDescription> rtp =
      Read(std::string(kSession) + "m=application 9 RTP/SAVPF 101\r\n" +
           "b=AS:30\r\na=rtpmap:101 google-data/90000\r\n");
  ASSERT_NE(nullptr, rtp);
  const auto* data = Media<cricket::DataContentDescription>(*rtp, 0);
  // 30 is the highest value accepted and becomes 30000 bits per second; the refusal table shows 31
  // failing.
  EXPECT_EQ(30000, data->bandwidth());
  ASSERT_EQ(1u, data->codecs().size());
  EXPECT_EQ("google-data", data->codecs()[0].name);
  // With no a=mid line an application section is called "data", not "application".
  EXPECT_EQ("data", rtp->description()->contents()[0].name);

  // SCTP: the port from the m-line, from a=sctp-port in its blank and its
  // colon form.
  for (const char* section :
       {"m=application 9 DTLS/SCTP 5001\r\na=sctpmap:5001 webrtc-datachannel "
        "1024\r\n",
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
        "a=sctp-port 5001\r\n",
        "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
        "a=sctp-port:5001\r\na=max-message-size:262144\r\n"}) {
    SCOPED_TRACE(section);
    // The port message checked below is not an error, so the capture has to start at info level.
    rtc::LogCapture log(rtc::LS_INFO);
    std::unique_ptr<SdpSessionDescription> sctp =
        Read(std::string(kSession) + section);
    ASSERT_NE(nullptr, sctp);
    EXPECT_TRUE(log.Contains("AddSctpDataCodec: Got SCTP Port Number 5001"));
    EXPECT_EQ(cricket::NS_JINGLE_DRAFT_SCTP,
              sctp->description()->contents()[0].type);
    const auto* d = Media<cricket::DataContentDescription>(*sctp, 0);
    ASSERT_EQ(1u, d->codecs().size());
    // The texts contain no format 108. The reader adds this codec itself to carry the SCTP port,
    // which ends up as a text parameter.
    EXPECT_EQ(108, d->codecs()[0].id);
    EXPECT_EQ("google-sctp-data", d->codecs()[0].name);
    EXPECT_EQ("5001", d->codecs()[0].params.at("x-google-port"));
  }

  // A second port fails; it is logged but not put in the error record.
  for (const char* section :
       {"m=application 9 DTLS/SCTP 5000\r\na=sctp-port:5001\r\n",
        "m=application 9 DTLS/SCTP x\r\na=sctp-port:5001\r\n"
        "a=sctp-port 5002\r\n"}) {
    SCOPED_TRACE(section);
    rtc::LogCapture log(rtc::LS_ERROR);
    SdpErrorInfo error;
    // In the first text the m= line already supplies a port, so one attribute is enough to clash.
    // In the second, x is no port, so the first a=sctp-port is accepted and the next one is the
    // duplicate.
    EXPECT_EQ(nullptr, Read(std::string(kSession) + section, &error));
    // The null result is the only sign of failure the caller gets here; the reason has to be
    // looked up in the log.
    EXPECT_EQ("", error.description);
    EXPECT_TRUE(
        log.Contains("Failed to parse: \"\". Reason: Can't have "
                     "multiple sctp port attributes."));
  }
}

}  // namespace
}  // namespace webrtc
