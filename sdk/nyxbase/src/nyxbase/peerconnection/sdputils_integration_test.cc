// The loopback answer and our rewritten descriptions against outside
// readers: aiortc's SDP parser (tests/fixtures/aiortc_sdp_reader.py, run
// with /usr/bin/python3) and our own peer connection, which must take an
// offer rewritten for the media server and the rewritten loopback answer.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/testing/aiortc_sdp_reader.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"

namespace rtcimp {
namespace {

using webrtc::testing::CreateResult;
using webrtc::testing::SetResult;
using webrtc::testing::WaitFor;

// These values differ from the loopback placeholders, so a match in the reader's output can only
// come from a rewritten text. The password has 25 characters against the placeholder's 24, which
// lets pwd-length tell the two apart without printing either.
const char kUfrag[] = "srvUfragA1b2C3d4";
const char kPwd[] = "sryGuqvecxoF0x8I9b8Z9m8U3";
// Twenty bytes in colon-separated hex, the length of a SHA-1 digest, to match the sha-1
// fingerprint lines of the loopback text.
const char kDigest[] =
    "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C";

bool HaveAiortc() {
  return testing::HaveAiortcSdpReader();
}

// All texts go to the reader in one call and its report comes back as one string, so the searches
// in the tests run over the report of the whole batch.
bool ReadWithAiortc(const std::vector<std::string>& texts, std::string* out) {
  return testing::ReadSdpWithAiortc(texts, out);
}

std::unique_ptr<webrtc::SessionDescriptionInterface> Parse(
    const std::string& type,
    const std::string& sdp) {
  // A non-fatal EXPECT is used because gtest's ASSERT macros need a void function. Parse therefore
  // returns null on bad text, and callers have to check before they use the result.
  webrtc::SdpErrorInfo error;
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc(
      webrtc::CreateSessionDescription(type, sdp, &error));
  EXPECT_NE(nullptr, desc) << error.line << ": " << error.description;
  return desc;
}

// The loopback answer as a media-server session rewrites it.
std::unique_ptr<webrtc::SessionDescriptionInterface> RewrittenLoopback(
    bool dtls) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
      Parse("answer", SDPUtils::getLoopbackSdp(dtls));
  // A null description passes straight through to the caller's ASSERT_NE, after Parse has already
  // reported the parser's line and reason.
  if (!desc)
    return desc;
  EXPECT_TRUE(
      SDPUtils::setServerTransport(desc.get(), kUfrag, kPwd, kDigest, dtls));
  // Without DTLS there is no handshake to agree on media keys, so the description itself has to
  // carry one. The offer in the connection test follows the same condition, which keeps both sides
  // on one keying method.
  if (!dtls)
    SDPUtils::setCryptoKey(desc.get());
  // H264 stands second in the loopback text, after VP8. Asking for it here makes the reordering
  // visible: the reader then lists H264,VP8,H265.
  SDPUtils::preferredVideoCodec(desc.get(), "H264", 600, 1500, 100,
                                vexo::nyx::CameraCapability(1280, 720, 25));
  SDPUtils::preferredAudioCodec(desc.get(), "opus");
  return desc;
}

TEST(SDPUtilsAiortcTest, ReadsBothLoopbackVariantsAndTheirRewrites) {
  NYX_REQUIRE_TOOL(HaveAiortc(), "python3-aiortc");
  // The two untouched variants come first and the loop adds their two rewrites, so the reader sees
  // four texts. The BUNDLE count at the end relies on that number.
  std::vector<std::string> texts = {SDPUtils::getLoopbackSdp(true),
                                    SDPUtils::getLoopbackSdp(false)};
  for (bool dtls : {true, false}) {
    std::unique_ptr<webrtc::SessionDescriptionInterface> desc =
        RewrittenLoopback(dtls);
    ASSERT_NE(nullptr, desc);
    std::string text;
    ASSERT_TRUE(desc->ToString(&text));
    texts.push_back(text);
  }
  std::string out;
  ASSERT_TRUE(ReadWithAiortc(texts, &out)) << out;

  // Only the variant made with a fingerprint can match this string; the other one must show an
  // empty fingerprint list.
  const std::string placeholder_fp =
      std::string("fingerprints=sha-1:") + SDPUtils::kLoopbackDigest;
  // Codecs are expected in the order of the rtpmap lines, not of the m= line: that line starts
  // with 103, which is ISAC, yet ILBC comes first here. In this variant AAC precedes
  // telephone-event.
  EXPECT_NE(std::string::npos,
            out.find("media audio mid=audio "
                     "codecs=ILBC,ISAC,AAC,telephone-event,opus,PCMU,PCMA,G722 "
                     "ufrag=" +
                     std::string(SDPUtils::kLoopbackIceUfrag) +
                     " pwd-length=24 " + placeholder_fp))
      << out;
  // The variant without a fingerprint has telephone-event before AAC. The blank after
  // "fingerprints=" is part of the match and proves that the list is empty.
  EXPECT_NE(std::string::npos,
            out.find("media audio mid=audio "
                     "codecs=ILBC,ISAC,telephone-event,AAC,opus,PCMU,PCMA,G722 "
                     "ufrag=" +
                     std::string(SDPUtils::kLoopbackIceUfrag) +
                     " pwd-length=24 fingerprints= "))
      << out;
  // H265 comes last because its lines are appended after the rest of the video section.
  EXPECT_NE(std::string::npos,
            out.find("media video mid=video codecs=VP8,H264,H265"))
      << out;
  // The rewrites: the server's values, the preferred codecs first.
  EXPECT_NE(std::string::npos,
            out.find(std::string("codecs=H264,VP8,H265 ufrag=") + kUfrag +
                     " pwd-length=25 fingerprints=sha-1:" + kDigest))
      << out;
  // Both untouched variants start their audio codecs with ILBC, so only a rewritten text can match
  // this.
  EXPECT_NE(std::string::npos, out.find("media audio mid=audio codecs=opus,"))
      << out;
  // Counts the matches by restarting the search one character past the last hit. Four texts with
  // one group each give 4, which also shows that the double blank in the BUNDLE line does not
  // disturb the reader.
  EXPECT_EQ(4u, [&] {
    size_t n = 0;
    for (size_t p = out.find("group BUNDLE video,audio");
         p != std::string::npos;
         p = out.find("group BUNDLE video,audio", p + 1))
      ++n;
    return n;
  }()) << out;
  // The report gives the password's length only. The password itself must not turn up in it, since
  // the report is printed when a check fails.
  EXPECT_EQ(std::string::npos, out.find(kPwd));
}

// The parameter chooses the keying: true negotiates with DTLS, false with keys carried in the
// descriptions.
class SDPUtilsPeerConnectionTest : public ::testing::TestWithParam<bool> {};

// Our connection offers, the offer is rewritten as the media-server session
// rewrites it and read by aiortc too, and the rewritten loopback answer
// applies: the negotiation a media-server session runs at every start.
TEST_P(SDPUtilsPeerConnectionTest, OfferAndRewrittenLoopbackAnswerApply) {
  const bool dtls = GetParam();
  // The harness and the observer are declared before the connection, so they are destroyed after
  // it. Moving them below it would leave the connection with a dead observer during teardown.
  webrtc::testing::FactoryHarness harness;
  webrtc::testing::RecordingObserver observer;
  webrtc::FakeConstraints constraints;
  // The connection must use the same keying as the rewritten answer, otherwise the answer would
  // not fit the offer.
  constraints.AddMandatory("DtlsSrtpKeyAgreement", dtls ? "true" : "false");
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc = harness.Create(
      &observer, webrtc::PeerConnectionInterface::RTCConfiguration(),
      &constraints);
  ASSERT_TRUE(pc);

  webrtc::FakeConstraints offer_constraints;
  offer_constraints.AddMandatory("OfferToReceiveAudio", "true");
  offer_constraints.AddMandatory("OfferToReceiveVideo", "true");
  // The result object is reference counted and held here, so it outlives the asynchronous call
  // that fills it in.
  rtc::scoped_refptr<CreateResult> offer =
      new rtc::RefCountedObject<CreateResult>();
  pc->CreateOffer(offer.get(), &offer_constraints);
  // CreateOffer returns before the offer exists. The wait polls the done flag under the result's
  // mutex, because the callback may write it from another thread.
  ASSERT_TRUE(WaitFor(
      [&] {
        std::lock_guard<std::mutex> lock(offer->mutex_);
        return offer->done;
      },
      20000));
  ASSERT_EQ("", offer->error);
  // Ownership leaves the result object here and passes to the connection in SetLocalDescription.
  // The raw pointer serves only for the edits and the serialising in between.
  webrtc::SessionDescriptionInterface* local = offer->description.release();
  // The key and the codec order have to be written before SetLocalDescription, so that the
  // connection applies the same offer that is later shown to aiortc.
  if (!dtls)
    SDPUtils::setCryptoKey(local);
  SDPUtils::preferredVideoCodec(local, "VP8", 600, 1500, 100,
                                vexo::nyx::CameraCapability(640, 360, 15));
  SDPUtils::preferredAudioCodec(local, "opus");
  // The text is taken now because the description belongs to the connection once it is set. It
  // serves the failure message below and the aiortc check at the end.
  std::string offer_text;
  ASSERT_TRUE(local->ToString(&offer_text));

  rtc::scoped_refptr<SetResult> set_local =
      new rtc::RefCountedObject<SetResult>();
  pc->SetLocalDescription(set_local.get(), local);
  // The result stays 0 until the callback arrives; 1 then means success, and another value is a
  // failure with its text in error.
  ASSERT_TRUE(WaitFor([&] { return set_local->result != 0; }, 10000));
  ASSERT_EQ(1, set_local->result.load()) << set_local->error << "\n"
                                         << SDPUtils::maskSecrets(offer_text);

  std::unique_ptr<webrtc::SessionDescriptionInterface> answer =
      RewrittenLoopback(dtls);
  ASSERT_NE(nullptr, answer);
  // A leftover placeholder would mean that the connection gets the fixed text's ICE or DTLS values
  // instead of the server's.
  ASSERT_FALSE(SDPUtils::hasLoopbackPlaceholders(answer.get()));
  // Serialised before release() empties the pointer, so that a refused answer can still be
  // printed.
  std::string answer_text;
  answer->ToString(&answer_text);
  rtc::scoped_refptr<SetResult> set_remote =
      new rtc::RefCountedObject<SetResult>();
  pc->SetRemoteDescription(set_remote.get(), answer.release());
  ASSERT_TRUE(WaitFor([&] { return set_remote->result != 0; }, 10000));
  // Non-fatal, unlike the check on the local description, so a refused answer still lets the
  // remaining checks and the Close() at the end run.
  EXPECT_EQ(1, set_remote->result.load()) << set_remote->error << "\n"
                                          << SDPUtils::maskSecrets(answer_text);
  // An applied offer followed by an applied answer completes the exchange, which brings the
  // signaling state back to stable.
  EXPECT_EQ(webrtc::PeerConnectionInterface::kStable, pc->GetSignalingState());

  // Only this step needs the outside tool. The negotiation above is tested whether or not aiortc
  // is present.
  if (nyx_os::test_tools::ToolForStep(HaveAiortc(), "python3-aiortc")) {
    std::string out;
    EXPECT_TRUE(ReadWithAiortc({offer_text}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("media audio mid=audio codecs=opus"))
        << out;
    EXPECT_NE(std::string::npos, out.find("media video mid=video codecs=VP8"))
        << out;
  }
  pc->Close();
}

// Runs the test twice, first with DTLS and then with keys in the description.
INSTANTIATE_TEST_SUITE_P(DtlsAndSdes,
                         SDPUtilsPeerConnectionTest,
                         ::testing::Values(true, false));

}  // namespace
}  // namespace rtcimp
