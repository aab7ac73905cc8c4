/*
 * Drives two sessions through an offer and answer inside one process, on a fake clock and virtual
 * sockets, so no real network is touched. The fixture gives a caller and a callee their own
 * network, port allocator and session, then wires the two together. One thread serves as both
 * signalling and worker thread, so pending work moves on when a test calls ProcessMessages. The
 * smaller tests use the caller alone to check state changes, role conflicts and refused
 * candidates; the last one negotiates DTLS and BUNDLE, then reconnects.
 */
#include "webrtc/ice/base/session.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/transportchannelimpl.h"
#include "webrtc/ice/client/basicportallocator.h"
#include "webrtc/ice/client/testing/loopback_session.h"

namespace cricket {
namespace {

// The one profile set on the channels, so the cipher read back after the handshake can be no
// other.
const char kSrtpProfile[] = "AES_CM_128_HMAC_SHA1_80";

using testing::LoopbackSession;

// Members are destroyed from the bottom up, and the order relies on it: the session goes before
// the identity and allocator it was given, and the allocator before the network manager it points
// to. The identity stays null until a test generates one.
struct Side {
  rtc::FakeNetworkManager network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::unique_ptr<LoopbackSession> session;
};

class SessionTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  SessionTest()
      : clock_(1000), vss_(&clock_), thread_(&vss_), current_(&thread_),
        factory_(&thread_) {
    SetUpSide(&caller_, "10.0.0.1", true);
    SetUpSide(&callee_, "2.2.2.2", false);
    // Wiring takes both session pointers, so it has to wait until both sides are set up.
    LoopbackSession::Wire(caller_.session.get(), callee_.session.get());
  }

  void SetUpSide(Side* s, const char* ip, bool initiator) {
    s->network_manager.AddInterface(rtc::SocketAddress(ip, 0));
    s->allocator.reset(new BasicPortAllocator(&s->network_manager, &factory_,
                                              ServerAddresses()));
    // With relay, TCP and STUN off and no servers given, the sides have to connect over local UDP
    // ports.
    s->allocator->set_flags(PORTALLOCATOR_DISABLE_RELAY |
                            PORTALLOCATOR_DISABLE_TCP |
                            PORTALLOCATOR_DISABLE_STUN |
                            PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    s->session.reset(new LoopbackSession(&thread_, &thread_,
                                         s->allocator.get(), initiator));
  }

  // A description of both contents, bundled, with DTLS.
  SessionDescription* Describe(Side* s,
                               ConnectionRole role,
                               const std::string& ufrag) {
    SessionDescription* desc = new SessionDescription();
    // Reads the side's identity, so a test must generate one before calling this.
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create("sha-256", s->identity.get()));
    // The loop adds "audio" first, which makes it the group's first content name and the transport
    // that both contents end up sharing.
    ContentGroup bundle("BUNDLE");
    for (const char* name : {"audio", "video"}) {
      // Both contents carry the same credentials, as they will share one transport. "callr" gives
      // the password "callr-password-password", 23 characters, which meets the 22 that ICE asks
      // for.
      desc->AddTransportInfo(TransportInfo(
          name, TransportDescription(NS_JINGLE_ICE_UDP, {}, ufrag,
                                     ufrag + "-password-password",
                                     ICE_MODE_FULL, role, fp.get(),
                                     Candidates())));
      bundle.AddContentName(name);
    }
    desc->AddGroup(bundle);
    return desc;
  }

  // Declared in order of dependence: the socket server takes the clock, the thread takes the
  // server, the factory takes the thread, and the sides use the factory. Moving a member up would
  // hand out the address of something not yet built, and teardown runs the other way round.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  Side caller_;
  Side callee_;
};

TEST_F(SessionTest, StateNamesAndErrors) {
  EXPECT_EQ("STATE_INIT", BaseSession::StateToString(BaseSession::STATE_INIT));
  EXPECT_EQ("STATE_RECEIVEDACCEPT",
            BaseSession::StateToString(BaseSession::STATE_RECEIVEDACCEPT));
  EXPECT_EQ("STATE_DEINIT",
            BaseSession::StateToString(BaseSession::STATE_DEINIT));
  // A value outside the enum still gets a printable name, made from its number.
  EXPECT_EQ("STATE_42",
            BaseSession::StateToString(static_cast<BaseSession::State>(42)));

  LoopbackSession* s = caller_.session.get();
  {
    rtc::LogCapture capture(rtc::LS_INFO);
    // The session is already in this state, so the call must neither log a change nor record one.
    s->SetState(BaseSession::STATE_INIT);
    EXPECT_FALSE(capture.Contains("Old state:"));
    EXPECT_TRUE(s->states().empty());
  }
  s->SetError(BaseSession::ERROR_CONTENT, "first");
  // Repeating the same error code keeps the first description.
  s->SetError(BaseSession::ERROR_CONTENT, "second");
  EXPECT_EQ("first", s->error_desc());

  std::unique_ptr<rtc::SSLIdentity> id(rtc::SSLIdentity::Generate("x"));
  EXPECT_TRUE(s->SetIdentity(id.get()));
  // An identity can be set once; a second call is refused even with the same object.
  EXPECT_FALSE(s->SetIdentity(id.get()));
  EXPECT_TRUE(s->SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_TLS_12));
  s->SetState(BaseSession::STATE_SENTACCEPT);
  // The same call passed while the session was in its initial state, and is refused after the move
  // to SENTACCEPT.
  EXPECT_FALSE(s->SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_TLS_12));
  thread_.ProcessMessages(10);
  // The INIT call above added nothing, so the list holds just SENTACCEPT and the INPROGRESS that
  // follows it.
  ASSERT_EQ(2u, s->states().size());
  EXPECT_EQ(BaseSession::STATE_SENTACCEPT, s->states()[0]);
  EXPECT_EQ(BaseSession::STATE_INPROGRESS, s->states()[1]);
}

TEST_F(SessionTest, RoleConflictFlipsOnce) {
  LoopbackSession* s = caller_.session.get();
  s->CreateChannel("audio", 1);
  Transport* t = s->GetTransport("audio");
  EXPECT_EQ(ICE_ROLE_CONTROLLING, t->ice_role());
  t->SignalRoleConflict();
  EXPECT_EQ(ICE_ROLE_CONTROLLED, t->ice_role());
  // Capturing starts after the first signal, so the warning can only come from the second one,
  // which must leave the role as it is.
  rtc::LogCapture capture(rtc::LS_WARNING);
  t->SignalRoleConflict();
  EXPECT_TRUE(capture.Contains("Repeat of role conflict signal from Transport."));
  EXPECT_EQ(ICE_ROLE_CONTROLLED, t->ice_role());
}

TEST_F(SessionTest, UnknownContentAndComponentAreRefused) {
  LoopbackSession* s = caller_.session.get();
  std::string error;
  EXPECT_FALSE(s->OnRemoteCandidates("data", {}, &error));
  EXPECT_EQ("Unknown content name data", error);
  // Creates component 1 only, so the candidate below, for component 2, has a known content but no
  // channel to go to.
  s->CreateChannel("audio", 1);
  Candidate rtcp(2, "udp", rtc::SocketAddress("1.2.3.4", 5000), 1, "u", "p",
                 LOCAL_PORT_TYPE, 0, "1");
  EXPECT_FALSE(s->OnRemoteCandidates("audio", {rtcp}, &error));
  // A result of 0 means the message starts with this text. The candidate's own text in the middle
  // is left unchecked.
  EXPECT_EQ(0u, error.find("Candidate has unknown component: "));
  EXPECT_NE(std::string::npos, error.find(" for content: audio"));
}

TEST_F(SessionTest, OfferAndAnswerWithDtlsAndBundleConnect) {
  // Identity, channels and ciphers are in place on both sides before any description is pushed,
  // because the fingerprints come from the identities.
  for (Side* s : {&caller_, &callee_}) {
    s->identity.reset(rtc::SSLIdentity::Generate("id"));
    ASSERT_TRUE(s->session->SetIdentity(s->identity.get()));
    for (const char* name : {"audio", "video"}) {
      TransportChannel* ch = s->session->CreateChannel(name, 1);
      ch->SetSrtpCiphers({kSrtpProfile});
    }
  }
  std::string error;
  LoopbackSession* a = caller_.session.get();
  LoopbackSession* b = callee_.session.get();
  a->set_local_description(Describe(&caller_, SETUP_ACTPASS, "callr"));
  ASSERT_TRUE(a->PushdownTransportDescription(SOURCE_LOCAL, ACTION_OFFER,
                                              &error)) << error;
  // Recorded as the caller's first state, which is why its accept is looked up at index 1 below
  // and the callee's at index 0.
  a->SetState(BaseSession::STATE_SENTINITIATE);
  b->set_remote_description(Describe(&caller_, SETUP_ACTPASS, "callr"));
  ASSERT_TRUE(b->PushdownTransportDescription(SOURCE_REMOTE, ACTION_OFFER,
                                              &error)) << error;
  // The offer left the DTLS role open with ACTPASS; answering ACTIVE makes the callee start the
  // handshake.
  b->set_local_description(Describe(&callee_, SETUP_ACTIVE, "calle"));
  ASSERT_TRUE(b->PushdownTransportDescription(SOURCE_LOCAL, ACTION_ANSWER,
                                              &error)) << error;
  // Muxing is turned on once this side has both the offer and the answer; the caller gets there
  // only after the next push.
  ASSERT_TRUE(b->MaybeEnableMuxingSupport());
  b->SetState(BaseSession::STATE_SENTACCEPT);
  a->set_remote_description(Describe(&callee_, SETUP_ACTIVE, "calle"));
  ASSERT_TRUE(a->PushdownTransportDescription(SOURCE_REMOTE, ACTION_ANSWER,
                                              &error)) << error;
  ASSERT_TRUE(a->MaybeEnableMuxingSupport());
  a->SetState(BaseSession::STATE_RECEIVEDACCEPT);

  // Both contents ride on the audio transport.
  EXPECT_EQ(a->GetTransport("audio"), a->GetTransport("video"));
  EXPECT_EQ(b->GetTransport("audio"), b->GetTransport("video"));

  // Different content names are picked on purpose: matching keys on the caller's audio and the
  // callee's video show that one DTLS association serves both.
  TransportChannel* audio_a = a->GetChannel("audio", 1);
  TransportChannel* video_b = b->GetChannel("video", 1);
  // At most 500 rounds of 10 ms. The loop also ends on timeout, so the asserts after it decide
  // whether the channels connected.
  for (int t = 0; t < 5000 && !(audio_a->writable() && video_b->writable());
       t += 10)
    thread_.ProcessMessages(10);
  ASSERT_TRUE(audio_a->writable());
  ASSERT_TRUE(video_b->writable());
  EXPECT_TRUE(audio_a->IsDtlsActive());
  uint8_t ka[60], kb[60];
  ASSERT_TRUE(audio_a->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0,
                                            false, ka, sizeof(ka)));
  ASSERT_TRUE(video_b->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0,
                                            false, kb, sizeof(kb)));
  EXPECT_EQ(0, memcmp(ka, kb, sizeof(ka)));
  std::string cipher;
  ASSERT_TRUE(video_b->GetSrtpCipher(&cipher));
  EXPECT_EQ(kSrtpProfile, cipher);

  // The callee accepted first: ACCEPT then INPROGRESS on both.
  ASSERT_GE(a->states().size(), 3u);
  EXPECT_EQ(BaseSession::STATE_RECEIVEDACCEPT, a->states()[1]);
  EXPECT_EQ(BaseSession::STATE_INPROGRESS, a->states()[2]);
  ASSERT_GE(b->states().size(), 2u);
  EXPECT_EQ(BaseSession::STATE_SENTACCEPT, b->states()[0]);
  EXPECT_EQ(BaseSession::STATE_INPROGRESS, b->states()[1]);

  // A network change: every content's channels drop their connections and
  // the pair comes back.
  EXPECT_TRUE(a->DisConnectChannels());
  for (int t = 0; t < 5000 && !audio_a->writable(); t += 10)
    thread_.ProcessMessages(10);
  EXPECT_TRUE(audio_a->writable());
  // Checked last, so that candidates exchanged during the reconnect count as well.
  EXPECT_TRUE(a->candidate_errors().empty());
  EXPECT_TRUE(b->candidate_errors().empty());
}

}  // namespace
}  // namespace cricket
