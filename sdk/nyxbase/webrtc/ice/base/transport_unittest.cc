/*
 * Drives a FakeTransport and a DtlsTransport through descriptions, candidates and channel flags,
 * and checks the returned result, the error text and the state that follows. The fixture makes its
 * own thread current on top of a fake clock and a virtual socket server, so a test that expects a
 * queued effect runs that thread's messages before it looks. The tables hold one case per row, and
 * where a negotiated result would carry over, the row builds its own transport. The DTLS fixture
 * adds an identity and descriptions that carry its fingerprint.
 */
#include "webrtc/ice/base/transport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/dtlstransport.h"
#include "webrtc/ice/base/dtlstransportchannel.h"
#include "webrtc/ice/base/testing/fake_transport.h"

namespace cricket {
namespace {

using testing::FakeTransport;
using testing::FakeTransportChannel;

// Both defaults fit the limits that CredentialLengths checks: 5 characters for the ufrag, and
// exactly the minimum of 22 for the password, so shortening kPwd by one would break the other
// tests.
const char kUfrag[] = "ufrag";
const char kPwd[] = "password-password-pass";  // 22 characters

// Deriving from has_slots lets the fixture itself receive the transport's signals.
class TransportTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  TransportTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_),
        transport_(new FakeTransport(&thread_, "audio")) {
    transport_->SignalCandidatesReady.connect(this,
                                              &TransportTest::OnCandidates);
  }
  void OnCandidates(Transport*, const std::vector<Candidate>& c) {
    // One entry per signal, so a test can tell one batch of two candidates from two batches of
    // one.
    batches_.push_back(c);
  }

  // The description has no fingerprint, which is why the DTLS tests use it for the side that does
  // not offer DTLS.
  static TransportDescription Desc(const std::string& type,
                                   const std::string& ufrag = kUfrag,
                                   const std::string& pwd = kPwd) {
    return TransportDescription(type, ufrag, pwd);
  }

  // The declaration order matters: the socket server takes the clock, the thread takes the server
  // and the transport takes the thread. Destruction runs in reverse, so the transport goes while
  // its thread still exists.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  std::unique_ptr<FakeTransport> transport_;
  std::vector<std::vector<Candidate>> batches_;
};

TEST_F(TransportTest, CredentialLengths) {
  struct Case {
    size_t ufrag;
    size_t pwd;
    bool ok;
  };
  // Two empty credentials are accepted together, but an empty ufrag with a 22 character password
  // is not. Otherwise the ufrag needs 4 to 255 characters and the password 22 to 256; the rows sit
  // on both sides of these limits.
  const Case cases[] = {{0, 0, true},    {3, 22, false},  {4, 21, false},
                        {4, 22, true},   {255, 256, true}, {256, 22, false},
                        {4, 257, false}, {0, 22, false}};
  for (const Case& c : cases) {
    // Declared inside the loop so that a message from a rejected row cannot satisfy the next one.
    std::string error;
    bool ok = transport_->SetLocalTransportDescription(
        Desc(NS_JINGLE_ICE_UDP, std::string(c.ufrag, 'u'),
             std::string(c.pwd, 'p')),
        ACTION_OFFER, &error);
    EXPECT_EQ(c.ok, ok) << c.ufrag << "/" << c.pwd;
    if (!c.ok) {
      EXPECT_EQ("Invalid ice-ufrag or ice-pwd length", error);
    }
  }
}

TEST_F(TransportTest, DialectNegotiation) {
  struct Case {
    const char* offer_type;
    bool offer_gice_option;
    const char* answer_type;
    bool ok;
    IceProtocolType protocol;
    const char* error;
  };
  // An ICE offer with the gice option leaves the choice to the answer: an ICE answer gives
  // RFC5245, a Gingle answer gives LEGACY. Without the option the answer must use the offer's
  // dialect. The protocol in the two rejected rows is a filler, as it is compared only when ok is
  // true.
  const Case cases[] = {
      {NS_JINGLE_ICE_UDP, true, NS_JINGLE_ICE_UDP, true, ICEPROTO_RFC5245, ""},
      {NS_JINGLE_ICE_UDP, false, NS_JINGLE_ICE_UDP, true, ICEPROTO_RFC5245,
       ""},
      {NS_JINGLE_ICE_UDP, true, NS_GINGLE_P2P, true, ICEPROTO_LEGACY, ""},
      {NS_GINGLE_P2P, false, NS_GINGLE_P2P, true, ICEPROTO_LEGACY, ""},
      {NS_JINGLE_ICE_UDP, false, NS_GINGLE_P2P, false, ICEPROTO_HYBRID,
       "Offer and answer protocol mismatch: ice vs gice"},
      {NS_GINGLE_P2P, false, NS_JINGLE_ICE_UDP, false, ICEPROTO_HYBRID,
       "Offer and answer protocol mismatch: gice vs ice"},
  };
  for (const Case& c : cases) {
    // A new transport for each row keeps the protocol settled by one negotiation out of the next.
    FakeTransport t(&thread_, "audio");
    TransportDescription offer = Desc(c.offer_type);
    if (c.offer_gice_option)
      offer.AddOption(ICE_OPTION_GICE);
    std::string error;
    // The offer must be accepted even in the mismatch rows, because the conflict can show only
    // once the answer is known.
    ASSERT_TRUE(t.SetLocalTransportDescription(offer, ACTION_OFFER, &error));
    bool ok = t.SetRemoteTransportDescription(Desc(c.answer_type),
                                              ACTION_ANSWER, &error);
    EXPECT_EQ(c.ok, ok) << c.offer_type << " " << c.answer_type;
    // The same string went through both calls, so for an accepted row this also checks that
    // neither of them wrote a message.
    EXPECT_EQ(c.error, error);
    if (c.ok) {
      EXPECT_EQ(c.protocol, t.protocol());
    }
  }
}

TEST_F(TransportTest, VerifyCandidatePorts) {
  struct Case {
    const char* ip;
    int port;
    const char* protocol;
    const char* tcptype;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"0.0.0.0", 5000, "udp", "", "candidate has address of zero"},
      {"1.2.3.4", 5000, "udp", "", ""},
      {"1.2.3.4", 1024, "udp", "", ""},
      {"1.2.3.4", 443, "udp", "", ""},
      {"192.168.1.2", 443, "udp", "",
       "candidate has port of 80 or 443 with private IP address"},
      {"10.0.0.1", 80, "tcp", "",
       "candidate has port of 80 or 443 with private IP address"},
      {"1.2.3.4", 1023, "udp", "",
       "candidate has port below 1024, but not 80 or 443"},
      {"1.2.3.4", 9, "tcp", TCPTYPE_ACTIVE_STR, ""},
      {"1.2.3.4", 0, "tcp", "", ""},
  };
  for (const Case& c : cases) {
    Candidate cand(1, c.protocol, rtc::SocketAddress(c.ip, c.port), 1, "u",
                   "p", LOCAL_PORT_TYPE, 0, "1");
    cand.set_tcptype(c.tcptype);
    std::string error;
    bool ok = transport_->VerifyCandidate(cand, &error);
    // The expected result is derived from the error text, so a row cannot ask for a failure
    // without naming its message.
    EXPECT_EQ(std::string(c.error).empty(), ok) << c.ip << ":" << c.port;
    EXPECT_EQ(c.error, error);
  }
}

TEST_F(TransportTest, ChannelsAreReferenceCounted) {
  TransportChannelImpl* a = transport_->CreateChannel(1);
  // A second create for the same component returns the existing channel and adds a reference, so
  // two destroys are needed below.
  EXPECT_EQ(a, transport_->CreateChannel(1));
  transport_->DestroyChannel(1);
  // The first destroy only drops a reference: the pointer is still registered and the fake has
  // recorded no destruction.
  EXPECT_EQ(a, transport_->GetChannel(1));
  EXPECT_TRUE(transport_->destroyed_components().empty());
  transport_->DestroyChannel(1);
  EXPECT_EQ(nullptr, transport_->GetChannel(1));
  ASSERT_EQ(1u, transport_->destroyed_components().size());
  EXPECT_FALSE(transport_->HasChannels());
}

TEST_F(TransportTest, CandidatesAreHeldUntilConnect) {
  transport_->CreateChannel(1);
  FakeTransportChannel* ch = transport_->fake(1);
  Candidate host(1, "udp", rtc::SocketAddress("1.2.3.4", 5000), 1, "", "",
                 LOCAL_PORT_TYPE, 0, "1");
  Candidate prflx(1, "udp", rtc::SocketAddress("1.2.3.5", 5000), 1, "", "",
                  PRFLX_PORT_TYPE, 0, "2");
  ch->SignalCandidateReady(ch, host);
  ch->SignalCandidateReady(ch, prflx);
  // Running the queue first shows that the candidates are really held back, and not just waiting
  // in an unprocessed message.
  thread_.ProcessMessages(10);
  EXPECT_TRUE(batches_.empty());
  // The capture has to exist before ConnectChannels, which logs while it runs.
  rtc::LogCapture capture(rtc::LS_INFO);
  transport_->ConnectChannels();
  EXPECT_TRUE(capture.Contains("Will generate one."));
  // No local description was set, so connecting had to create one, with a ufrag of 16 characters.
  ASSERT_NE(nullptr, transport_->local_description());
  EXPECT_EQ(16u, transport_->local_description()->ice_ufrag.size());
  thread_.ProcessMessages(10);
  // Two candidates went in, but one batch with only the host candidate comes out.
  ASSERT_EQ(1u, batches_.size());
  ASSERT_EQ(1u, batches_[0].size());  // the prflx one is never signalled
  EXPECT_EQ(host.address(), batches_[0][0].address());
  // After the request every candidate goes at once.
  ch->SignalCandidateReady(ch, host);
  thread_.ProcessMessages(10);
  // The count goes from 1 to 2: the late candidate arrives as its own batch, without another
  // ConnectChannels call.
  EXPECT_EQ(2u, batches_.size());
}

TEST_F(TransportTest, RemoteCandidatesReachTheirComponent) {
  transport_->CreateChannel(1);
  rtc::LogCapture capture(rtc::LS_WARNING);
  // This candidate is for component 2 while only component 1 has a channel, so it must end in a
  // warning and not in channel 1.
  Candidate rtcp(2, "udp", rtc::SocketAddress("1.2.3.4", 5000), 1, "", "",
                 LOCAL_PORT_TYPE, 0, "1");
  transport_->OnRemoteCandidates({rtcp});
  EXPECT_TRUE(capture.Contains("Ignoring candidate for unknown component 2"));
}

TEST_F(TransportTest, StatesCondenseTheChannels) {
  transport_->CreateChannel(1);
  transport_->CreateChannel(2);
  // With two channels the state goes from SOME (1 of 2 writable) to ALL (2 of 2) and back to SOME
  // when channel 1 drops. The queue is run before each read so that pending updates are applied.
  transport_->fake(1)->SetWritable(true);
  thread_.ProcessMessages(10);
  EXPECT_EQ(TRANSPORT_STATE_SOME, transport_->writable());
  transport_->fake(2)->SetWritable(true);
  thread_.ProcessMessages(10);
  EXPECT_EQ(TRANSPORT_STATE_ALL, transport_->writable());
  transport_->fake(1)->SetWritable(false);
  thread_.ProcessMessages(10);
  EXPECT_EQ(TRANSPORT_STATE_SOME, transport_->writable());
  EXPECT_TRUE(transport_->was_writable());
}

TEST_F(TransportTest, LiteRemoteMakesTheControlledSideControlling) {
  // The transport starts as controlled to make the switch visible. A lite agent does not send
  // connectivity checks, so the full side has to take the controlling role; the test looks at the
  // role after both descriptions are set.
  transport_->SetIceRole(ICE_ROLE_CONTROLLED);
  TransportDescription offer = Desc(NS_JINGLE_ICE_UDP);
  offer.ice_mode = ICE_MODE_LITE;
  // The error pointer is null here and in the next call: a caller that does not want the text may
  // leave it out.
  ASSERT_TRUE(transport_->SetRemoteTransportDescription(offer, ACTION_OFFER,
                                                        nullptr));
  ASSERT_TRUE(transport_->SetLocalTransportDescription(
      Desc(NS_JINGLE_ICE_UDP), ACTION_ANSWER, nullptr));
  EXPECT_EQ(ICE_ROLE_CONTROLLING, transport_->ice_role());
  EXPECT_EQ(ICE_MODE_LITE, transport_->remote_ice_mode());
}

// The DTLS layer: fingerprints and setup roles.
class DtlsTransportTest : public TransportTest {
 protected:
  // The identity is generated once, on first use, and shared by the tests that need it. The
  // pointer is borrowed from the static, so callers must not delete it.
  static rtc::SSLIdentity* Identity() {
    static std::unique_ptr<rtc::SSLIdentity> id(
        rtc::SSLIdentity::Generate("t"));
    return id.get();
  }
  // The fingerprint is taken from Identity(), so it matches a DtlsTransport built with that same
  // identity; FingerprintErrors passes another one to break the match. The fingerprint object is
  // freed on return, so this works only while TransportDescription keeps its own copy.
  TransportDescription Secure(ConnectionRole role) {
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create("sha-256", Identity()));
    return TransportDescription(NS_JINGLE_ICE_UDP, {}, kUfrag, kPwd,
                                ICE_MODE_FULL, role, fp.get(), Candidates());
  }
};

TEST_F(DtlsTransportTest, SetupRolesDecideTheDtlsRole) {
  struct Case {
    bool local_offers;
    ConnectionRole offer_role;
    ConnectionRole answer_role;
    bool ok;
    rtc::SSLRole role;
    const char* error;
  };
  // The role column is that of the local transport, and the active side is the DTLS client. If the
  // local side offers actpass and the remote answers active, the remote is the client and the
  // local side the server; if the local side itself answers active, it is the client. In rejected
  // rows the role is a filler that is not compared.
  const Case cases[] = {
      {true, SETUP_ACTPASS, SETUP_ACTIVE, true, rtc::SSL_SERVER, ""},
      {true, SETUP_ACTPASS, SETUP_PASSIVE, true, rtc::SSL_CLIENT, ""},
      {true, SETUP_ACTPASS, SETUP_ACTPASS, false, rtc::SSL_CLIENT,
       "Answerer must use either active or passive value for setup "
       "attribute."},
      {true, SETUP_ACTIVE, SETUP_PASSIVE, false, rtc::SSL_CLIENT,
       "Offerer must use actpass value for setup attribute."},
      {false, SETUP_ACTPASS, SETUP_ACTIVE, true, rtc::SSL_CLIENT, ""},
      {false, SETUP_ACTPASS, SETUP_PASSIVE, true, rtc::SSL_SERVER, ""},
      {false, SETUP_ACTIVE, SETUP_PASSIVE, false, rtc::SSL_CLIENT,
       "Offerer must use actpass value for setup attribute."},
  };
  for (const Case& c : cases) {
    DtlsTransport t(&thread_, &thread_, "video", nullptr, Identity());
    // The channel is created before the descriptions, and its wrapper is inspected once the answer
    // is accepted.
    t.CreateChannel(1);
    std::string error;
    bool ok;
    if (c.local_offers) {
      // An offer with the wrong setup role still passes at this step; its error is expected from
      // the answer, when both roles are known.
      ASSERT_TRUE(t.SetLocalTransportDescription(Secure(c.offer_role),
                                                 ACTION_OFFER, &error))
          << error;
      ok = t.SetRemoteTransportDescription(Secure(c.answer_role),
                                           ACTION_ANSWER, &error);
    } else {
      ASSERT_TRUE(t.SetRemoteTransportDescription(Secure(c.offer_role),
                                                  ACTION_OFFER, &error));
      ok = t.SetLocalTransportDescription(Secure(c.answer_role),
                                          ACTION_ANSWER, &error);
    }
    EXPECT_EQ(c.ok, ok) << c.offer_role << " " << c.answer_role;
    EXPECT_EQ(c.error, error);
    if (c.ok) {
      rtc::SSLRole role;
      ASSERT_TRUE(t.GetSslRole(&role));
      EXPECT_EQ(c.role, role);
      // The cast relies on DtlsTransport handing out wrappers as its channels. DTLS_ACCEPTED is
      // the state after negotiation; no handshake has run in this test.
      auto* wrapper = static_cast<DtlsTransportChannelWrapper*>(t.GetChannel(1));
      EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_ACCEPTED,
                wrapper->dtls_state());
    }
  }
}

TEST_F(DtlsTransportTest, FingerprintErrors) {
  {
    // The last argument is the identity. With null there, the transport has nothing to back the
    // fingerprint in its own description.
    DtlsTransport t(&thread_, &thread_, "video", nullptr, nullptr);
    t.CreateChannel(1);
    std::string error;
    EXPECT_FALSE(t.SetLocalTransportDescription(Secure(SETUP_ACTPASS),
                                                ACTION_OFFER, &error));
    EXPECT_EQ("Local fingerprint provided but no identity available.", error);
  }
  {
    // Declared before the transport so that it is destroyed after it, since channels keep the
    // identity by pointer.
    std::unique_ptr<rtc::SSLIdentity> other(rtc::SSLIdentity::Generate("o"));
    DtlsTransport t(&thread_, &thread_, "video", nullptr, other.get());
    t.CreateChannel(1);
    std::string error;
    EXPECT_FALSE(t.SetLocalTransportDescription(Secure(SETUP_ACTPASS),
                                                ACTION_OFFER, &error));
    // Only the start of the message is compared, because the digests after it depend on freshly
    // generated identities.
    EXPECT_EQ(0u, error.find("Local fingerprint does not match identity. "
                             "Expected: sha-256 "));
  }
  {
    // A local answer with a fingerprint to an offer without one.
    DtlsTransport t(&thread_, &thread_, "video", nullptr, Identity());
    std::string error;
    // The offer without a fingerprint is valid by itself; the answer is what fails, and no channel
    // is needed for that.
    ASSERT_TRUE(t.SetRemoteTransportDescription(Desc(NS_JINGLE_ICE_UDP),
                                                ACTION_OFFER, &error));
    EXPECT_FALSE(t.SetLocalTransportDescription(Secure(SETUP_ACTIVE),
                                                ACTION_ANSWER, &error));
    EXPECT_EQ("Local fingerprint supplied when caller didn't offer DTLS.",
              error);
  }
  {
    // A local offer with a fingerprint answered without one: no DTLS.
    DtlsTransport t(&thread_, &thread_, "video", nullptr, Identity());
    t.CreateChannel(1);
    std::string error;
    ASSERT_TRUE(t.SetLocalTransportDescription(Secure(SETUP_ACTPASS),
                                               ACTION_OFFER, &error));
    EXPECT_TRUE(t.SetRemoteTransportDescription(Desc(NS_JINGLE_ICE_UDP),
                                                ACTION_ANSWER, &error));
    // The answer is accepted, but the channel falls back to running without DTLS although the
    // local offer had a fingerprint.
    EXPECT_FALSE(t.GetChannel(1)->IsDtlsActive());
  }
}

}  // namespace
}  // namespace cricket
