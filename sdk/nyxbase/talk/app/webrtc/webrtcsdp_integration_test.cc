// Our SDP text against an independent peer: aiortc (tests/fixtures/
// aiortc_sdp_peer.py, run with /usr/bin/python3 as its own process) takes
// our offers as its remote description and answers them, and its answers
// and its own offers read with our reader. No media flows.

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/sdp_vocabulary.h"
#include "talk/app/webrtc/testing/sdp_model_compare.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/ice/base/testing/outside_process.h"

namespace webrtc {
namespace {

// Half a minute for one whole run of the peer, interpreter start included.
const int kPeerTimeoutMs = 30000;

// Without NYX_SOURCE_ROOT the paths are relative, so the test must then be run from the top of the
// source tree.
std::string SourceRoot() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return root ? root : ".";
}

// Runs the peer in |mode| (with |offer| as its input when given); its SDP
// text, or the refusal it printed.
bool RunPeer(const std::string& mode,
             const std::string& offer,
             std::string* sdp,
             std::string* refusal) {
  // The process id keeps test processes that run at the same time apart. Runs within one process
  // may share a name, because they follow one another and each removes its files at the end.
  const std::string base = ::testing::TempDir() + "sdp_peer_" +
                           std::to_string(getpid()) + "_" + mode;
  std::vector<std::string> argv = {
      "/usr/bin/python3", SourceRoot() + "/tests/fixtures/aiortc_sdp_peer.py",
      mode};
  if (!offer.empty()) {
    // The stream is a temporary, destroyed at the end of this statement, so the offer is flushed
    // and closed before the peer starts and opens it.
    std::ofstream(base + ".offer", std::ios::binary) << offer;
    argv.push_back(base + ".offer");
  }
  cricket::testing::OutsideProcess peer;
  EXPECT_TRUE(peer.Start(argv, base + ".out"));
  // The output is read only after the wait, and the files are removed only after the output is in
  // memory.
  const int status = peer.Wait(kPeerTimeoutMs);
  const std::string output = peer.Output();
  // Without an offer there is no such file; the result of unlink is ignored, so one cleanup serves
  // both cases.
  unlink((base + ".offer").c_str());
  unlink((base + ".out").c_str());
  const size_t begin = output.find("sdp-begin\n");
  const size_t end = output.find("sdp-end\n");
  // Success needs a zero status and both markers, so a peer that stops halfway through its text is
  // not taken for an answer.
  if (status != 0 || begin == std::string::npos || end == std::string::npos) {
    // The refusal starts at the peer's "error " text; without one the whole output is handed back,
    // so that the test failure shows what happened.
    const size_t error = output.find("error ");
    *refusal = error == std::string::npos ? output : output.substr(error);
    return false;
  }
  // The peer prints lines with LF; SDP lines end with CR LF.
  sdp->clear();
  // Ten is the length of "sdp-begin\n". Each turn takes one line and ends it anew: "v=0\n" becomes
  // "v=0\r\n". The search for LF cannot fail, since the end marker after |pos| has one of its own.
  for (size_t pos = begin + 10; pos < end;) {
    const size_t lf = output.find('\n', pos);
    *sdp += output.substr(pos, lf - pos) + "\r\n";
    pos = lf + 1;
  }
  return true;
}

// A text that does not read is reported here with the failing line and the whole text, and null is
// returned. Callers that go on to use the description must therefore assert on it first.
std::unique_ptr<SdpSessionDescription> ReadAs(const std::string& type,
                                              const std::string& text) {
  SdpErrorInfo error;
  std::unique_ptr<SessionDescriptionInterface> desc(
      CreateSessionDescription(type, text, &error));
  EXPECT_NE(nullptr, desc) << error.line << ": " << error.description << "\n"
                           << text;
  // Ownership moves from the interface pointer to one of the concrete type, which the serializer
  // and the comparison take.
  return std::unique_ptr<SdpSessionDescription>(
      static_cast<SdpSessionDescription*>(desc.release()));
}

class SdpAiortcTest : public ::testing::Test {
 protected:
  // Runs ahead of each test of this fixture, as all of them start the Python peer.
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"aiortc"}),
                     "python3-aiortc");
  }
};

TEST_F(SdpAiortcTest, AiortcAnswersOurOfferAndWeReadTheAnswer) {
  // The default shape has audio, video and data sections, which the checks below look for in the
  // same order.
  std::unique_ptr<SdpSessionDescription> offer =
      testing::BuildFixtureDescription(testing::OfferShape());
  std::string answer_text, refusal;
  ASSERT_TRUE(RunPeer("answer", SerializeSessionDescription(*offer),
                      &answer_text, &refusal))
      << refusal;
  std::unique_ptr<SdpSessionDescription> answer = ReadAs("answer", answer_text);
  ASSERT_NE(nullptr, answer);

  const cricket::SessionDescription& desc = *answer->description();
  // An assertion, because the checks below index the contents and cast their descriptions by
  // position.
  ASSERT_EQ(3u, desc.contents().size());
  EXPECT_EQ("audio", desc.contents()[0].name);
  EXPECT_EQ("video", desc.contents()[1].name);
  EXPECT_EQ("data", desc.contents()[2].name);
  const cricket::ContentGroup* bundle = desc.GetGroupByName("BUNDLE");
  ASSERT_NE(nullptr, bundle);
  EXPECT_EQ(cricket::ContentNames({"audio", "video", "data"}),
            bundle->content_names());
  for (const cricket::ContentInfo& content : desc.contents()) {
    SCOPED_TRACE(content.name);
    EXPECT_FALSE(content.rejected);
    // Transports are kept apart from the contents and are found by the content's name.
    const cricket::TransportDescription* transport =
        desc.GetTransportDescriptionByName(content.name);
    ASSERT_NE(nullptr, transport);
    ASSERT_TRUE(transport->identity_fingerprint);
    EXPECT_EQ("sha-256", transport->identity_fingerprint->algorithm);
    // aiortc takes the DTLS client role that our actpass leaves open.
    EXPECT_EQ(cricket::CONNECTIONROLE_ACTIVE, transport->connection_role);
    EXPECT_FALSE(transport->ice_ufrag.empty());
  }
  const auto* audio = static_cast<const cricket::AudioContentDescription*>(
      desc.contents()[0].description);
  ASSERT_FALSE(audio->codecs().empty());
  EXPECT_EQ("opus", audio->codecs()[0].name);
  // 111, and 100 for VP8 below, are the payload types of our offer; the answer has to keep the
  // numbering for the two sides to agree on it.
  EXPECT_EQ(111, audio->codecs()[0].id);
  EXPECT_TRUE(audio->rtcp_mux());
  const auto* video = static_cast<const cricket::VideoContentDescription*>(
      desc.contents()[1].description);
  ASSERT_FALSE(video->codecs().empty());
  EXPECT_EQ("VP8", video->codecs()[0].name);
  EXPECT_EQ(100, video->codecs()[0].id);
  const auto* data = static_cast<const cricket::DataContentDescription*>(
      desc.contents()[2].description);
  // One pseudo-codec stands for the SCTP association; its only use is to carry the port.
  ASSERT_EQ(1u, data->codecs().size());
  EXPECT_EQ(kGoogleSctpDataCodecId, data->codecs()[0].id);
  EXPECT_TRUE(cricket::IsSctpProtocol(data));
  // Its host candidates on 127.0.0.1 came along.
  ASSERT_GT(answer->candidates(0)->count(), 0u);
  EXPECT_EQ(
      "127.0.0.1",
      answer->candidates(0)->at(0)->candidate().address().ipaddr().ToString());

  // And what we read from it writes and reads back the same.
  std::unique_ptr<SdpSessionDescription> again =
      ReadAs("answer", SerializeSessionDescription(*answer));
  ASSERT_NE(nullptr, again);
  // Compares the models, not the texts, so the writer may order or phrase lines in its own way.
  EXPECT_TRUE(testing::SameDescription(*answer, *again));
}

TEST_F(SdpAiortcTest, AiortcRefusesAnOfferWithoutDtls) {
  // The negative control: aiortc really checks what it is given. It speaks
  // DTLS-SRTP only, so our SDES offer is refused.
  testing::OfferShape shape;
  // Without DTLS the offer is keyed by SDES. The data section is dropped as well, leaving only the
  // audio and video sections for the peer to judge.
  shape.dtls = false;
  shape.data = 0;
  std::string answer_text, refusal;
  EXPECT_FALSE(RunPeer(
      "answer",
      SerializeSessionDescription(*testing::BuildFixtureDescription(shape)),
      &answer_text, &refusal));
  // A failed run alone proves little: a peer that could not start also fails. The "error " text
  // shows that it ran and refused the offer.
  EXPECT_NE(std::string::npos, refusal.find("error ")) << refusal;
}

TEST_F(SdpAiortcTest, WeReadAiortcsOwnOffer) {
  // An empty offer means no input file; the peer makes up its own description in this mode.
  std::string offer_text, refusal;
  ASSERT_TRUE(RunPeer("offer", "", &offer_text, &refusal)) << refusal;
  std::unique_ptr<SdpSessionDescription> offer = ReadAs("offer", offer_text);
  ASSERT_NE(nullptr, offer);
  const cricket::SessionDescription& desc = *offer->description();
  ASSERT_EQ(3u, desc.contents().size());
  // Looked up by media type, not by name: the names are the peer's own choice here.
  EXPECT_NE(nullptr, cricket::GetFirstAudioContent(&desc));
  EXPECT_NE(nullptr, cricket::GetFirstVideoContent(&desc));
  const cricket::ContentInfo* data = cricket::GetFirstDataContent(&desc);
  ASSERT_NE(nullptr, data);
  // The reader sets this type from the protocol field of the m-line, so it shows that the peer's
  // spelling of the SCTP protocol was recognised.
  EXPECT_EQ(cricket::NS_JINGLE_DRAFT_SCTP, data->type);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_GT(offer->candidates(i)->count(), 0u) << i;

  // What we write of a foreign offer is still an offer aiortc accepts.
  std::string answer_text;
  ASSERT_TRUE(RunPeer("answer", SerializeSessionDescription(*offer),
                      &answer_text, &refusal))
      << refusal;
  EXPECT_NE(nullptr, ReadAs("answer", answer_text));
}

TEST_F(SdpAiortcTest, WeReadAiortcsAnswerWithSctpPort) {
  // Opened as binary so that the CR LF line ends reach the peer unchanged.
  std::ifstream in(SourceRoot() +
                       "/sdk/nyxbase/talk/app/webrtc/testdata/sdp/"
                       "modern_offer_sctp_port.sdp",
                   std::ios::binary);
  std::stringstream modern;
  modern << in.rdbuf();
  // A fixture that cannot be opened leaves the text empty, and an empty offer would make RunPeer
  // start the peer without its input file.
  ASSERT_FALSE(modern.str().empty());
  std::string answer_text, refusal;
  ASSERT_TRUE(RunPeer("answer", modern.str(), &answer_text, &refusal))
      << refusal;
  // Makes sure the answer states its port by attribute. Otherwise the checks below could pass on a
  // port read from the m-line and say nothing about the a=sctp-port path.
  ASSERT_NE(std::string::npos, answer_text.find("a=sctp-port:5000\r\n"))
      << answer_text;
  std::unique_ptr<SdpSessionDescription> answer = ReadAs("answer", answer_text);
  ASSERT_NE(nullptr, answer);
  const cricket::ContentInfo* data =
      cricket::GetFirstDataContent(answer->description());
  ASSERT_NE(nullptr, data);
  const auto* media =
      static_cast<const cricket::DataContentDescription*>(data->description);
  // Exactly one codec: the port came from the attribute, and the last field of the m-line added no
  // second one. Codec parameters are text, hence "5000" in quotes.
  ASSERT_EQ(1u, media->codecs().size());
  EXPECT_EQ("5000", media->codecs()[0].params.at(kCodecParamPort));
}

}  // namespace
}  // namespace webrtc
