// A session's negotiation against our real peer connection: the offer it
// creates and rewrites and the rewritten loopback answer apply in both key
// exchanges, and aiortc's SDP parser (tests/fixtures/aiortc_sdp_reader.py,
// run with /usr/bin/python3) reads the offer as the session applied it.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/testing/aiortc_sdp_reader.h"
#include "src/nyxbase/peerconnection/testing/negotiation_test_base.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::NegotiatingSession;
using SDI = webrtc::SessionDescriptionInterface;

const char kUfrag[] = "srvUfragA1b2C3d4";
const char kPwd[] = "srvPasswordE5f6G7h8I9j0K1";
const char kDigest[] =
    "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C";

class SessionNegotiationTest : public testing::FactoryTestBase,
                               public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new testing::FakeFactoryScope);
    harness_.reset(new webrtc::testing::FactoryHarness());
  }
  void TearDown() override {
    OnSdk([this] {
      if (session_ && session_->m_peerConnection)
        session_->m_peerConnection->Close();
      if (session_)
        session_->m_peerConnection = nullptr;
      session_ = nullptr;
    });
    rtcbase::testing::SdkThreadBarrier();
    harness_.reset();
    scope_.reset();
    FactoryTestBase::TearDown();
  }

  template <class F>
  auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }

  // A session with the server's values of the join reply over a real
  // connection made with the session's own constraints.
  void Start(bool dtls, const std::string& ufrag, const std::string& pwd) {
    OnSdk([&] {
      session_ =
          new rtcbase::RefCountedObject<NegotiatingSession>(nullptr, &room_);
      session_->setParams("me", 7, "token", true, dtls, "active", ufrag, pwd,
                          dtls ? kDigest : "", "udp", "opus");
      std::unique_ptr<webrtc::FakeConstraints> constraints(
          session_->CreateMediaConstraints());
      session_->m_peerConnection = harness_->Create(
          session_.get(), webrtc::PeerConnectionInterface::RTCConfiguration(),
          constraints.get());
    });
    ASSERT_TRUE(session_->m_peerConnection);
  }
  // The descriptions are read where the connection writes them: local
  // candidates join the local one on the signalling thread.
  template <class F>
  auto OnSignaling(const F& f) -> decltype(f()) {
    return harness_->signaling()->Invoke<decltype(f())>(f);
  }
  webrtc::PeerConnectionInterface* pc() {
    return session_->m_peerConnection.get();
  }

  testing::FakeRoom room_;
  std::unique_ptr<testing::FakeFactoryScope> scope_;
  std::unique_ptr<webrtc::testing::FactoryHarness> harness_;
  rtcbase::scoped_refptr<NegotiatingSession> session_;
};

TEST_P(SessionNegotiationTest, OfferAndRewrittenLoopbackAnswerApply) {
  const bool dtls = GetParam();
  Start(dtls, kUfrag, kPwd);
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_EQ(0,
            OnSdk([&] { return session_->SetLocalSdp(SDI::kOffer, false); }));
  ASSERT_EQ(0, OnSdk([&] {
              return session_->SetRemoteSdp(SDI::kAnswer,
                                            SDPUtils::getLoopbackSdp(dtls));
            }));
  EXPECT_EQ(webrtc::PeerConnectionInterface::kStable,
            pc()->GetSignalingState());
  // With SDES the keys of both texts take effect at once; with DTLS they
  // come from the handshake, which needs a far end.
  EXPECT_EQ(!dtls, log.Contains("SRTP activated with negotiated parameters:"));
  EXPECT_FALSE(log.Contains(kPwd));
  EXPECT_FALSE(log.Contains(SDPUtils::sdesKey()));

  std::string offer;
  ASSERT_TRUE(
      OnSignaling([&] { return pc()->local_description()->ToString(&offer); }));
  std::string answer;
  ASSERT_TRUE(OnSignaling(
      [&] { return pc()->remote_description()->ToString(&answer); }));
  EXPECT_NE(std::string::npos, offer.find(std::string("a=ice-ufrag:") + kUfrag))
      << SDPUtils::maskSecrets(offer);
  EXPECT_EQ(std::string::npos, answer.find(SDPUtils::kLoopbackIceUfrag));
  // Without DTLS both ends carry the configured SDES key.
  const std::string key = "inline:" + SDPUtils::sdesKey();
  EXPECT_EQ(!dtls, offer.find(key) != std::string::npos);
  EXPECT_EQ(!dtls, answer.find(key) != std::string::npos);

  // An ICE restart re-applies both on the same connection.
  EXPECT_EQ(0, OnSdk([&] { return session_->RestartICEConnection(); }));
  EXPECT_EQ(webrtc::PeerConnectionInterface::kStable,
            pc()->GetSignalingState());
  std::string restarted;
  OnSignaling([&] { return pc()->local_description()->ToString(&restarted); });
  EXPECT_EQ(std::string::npos,
            restarted.find(std::string("a=ice-ufrag:") + kUfrag))
      << "the restart's own ufrag replaces the server's in the offer";

  if (nyx_os::test_tools::ToolForStep(testing::HaveAiortcSdpReader(),
                                      "python3-aiortc")) {
    std::string out;
    ASSERT_TRUE(testing::ReadSdpWithAiortc({offer}, &out)) << out;
    EXPECT_NE(std::string::npos, out.find("media audio mid=audio codecs=opus"))
        << out;
    EXPECT_NE(std::string::npos, out.find("media video mid=video codecs=VP8"))
        << out;
    EXPECT_NE(std::string::npos, out.find(std::string("ufrag=") + kUfrag))
        << out;
    EXPECT_EQ(std::string::npos, out.find(kPwd));
  }
}

// Without the server's credentials the answer would be negotiated against
// the loopback text's public placeholders: refused, the offer stays.
TEST_P(SessionNegotiationTest, AnswerWithPlaceholdersIsRefused) {
  const bool dtls = GetParam();
  Start(dtls, "", "");
  ASSERT_EQ(0,
            OnSdk([&] { return session_->SetLocalSdp(SDI::kOffer, false); }));
  EXPECT_EQ(1001, OnSdk([&] {
              return session_->SetRemoteSdp(SDI::kAnswer,
                                            SDPUtils::getLoopbackSdp(dtls));
            }));
  EXPECT_EQ(webrtc::PeerConnectionInterface::kHaveLocalOffer,
            pc()->GetSignalingState());
  EXPECT_EQ(nullptr, pc()->remote_description());
}

// The connection made on the SDK's own threads, as a room's session makes
// it: the session finds the signalling thread itself.
class SdkThreadsNegotiationTest : public SessionNegotiationTest {
 protected:
  void SetUp() override {
    SessionNegotiationTest::SetUp();
    // The first harness goes first: each puts back the sound system it
    // found.
    harness_.reset();
    harness_.reset(new webrtc::testing::FactoryHarness(GetWorkerThread(),
                                                       GetSignalingThread()));
  }
};

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// The session writes its descriptions to text on the SDK thread (to merge
// a subscribed stream, to report them) while the connection adds the
// server's candidates to its remote description on the signalling thread:
// each text is whole, with the candidates added so far (ThreadSanitizer
// checks that no list is read while a candidate goes in).
TEST_F(SdkThreadsNegotiationTest, DescriptionsAreWrittenWhileCandidatesGoIn) {
  Start(false, kUfrag, kPwd);
  ASSERT_EQ(0,
            OnSdk([&] { return session_->SetLocalSdp(SDI::kOffer, false); }));
  ASSERT_EQ(0, OnSdk([&] {
              return session_->SetRemoteSdp(SDI::kAnswer,
                                            SDPUtils::getLoopbackSdp(false));
            }));
  constexpr int kCandidates = 100;
  std::thread server([&] {
    for (int i = 0; i < kCandidates; ++i) {
      std::unique_ptr<webrtc::IceCandidateInterface> candidate(
          webrtc::CreateIceCandidate("audio", 0,
                                     "candidate:" + std::to_string(i) +
                                         " 1 udp 2122260223 127.0.0.1 " +
                                         std::to_string(20000 + i) +
                                         " typ host generation 0"));
      ASSERT_TRUE(candidate);
      EXPECT_TRUE(pc()->AddRemoteCandidate(candidate.get())) << i;
    }
  });
  size_t seen = 0;
  for (int i = 0; i < 2 * kCandidates; ++i) {
    const std::string remote =
        OnSdk([&] { return session_->DescriptionText(false); });
    const std::string local =
        OnSdk([&] { return session_->DescriptionText(true); });
    ASSERT_NE(std::string::npos, remote.find("a=mid:video")) << i;
    ASSERT_NE(std::string::npos, local.find("a=mid:video")) << i;
    const size_t count = CountOf(remote, "a=candidate:");
    EXPECT_LE(seen, count) << "candidates went missing at " << i;
    seen = count;
  }
  server.join();
  EXPECT_EQ(static_cast<size_t>(kCandidates),
            CountOf(OnSdk([&] { return session_->DescriptionText(false); }),
                    "127.0.0.1 2"));
}

INSTANTIATE_TEST_SUITE_P(DtlsAndSdes,
                         SessionNegotiationTest,
                         ::testing::Values(true, false));

}  // namespace
}  // namespace rtcimp
