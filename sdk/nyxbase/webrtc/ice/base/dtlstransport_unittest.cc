#include "webrtc/ice/base/dtlstransport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/transportchannelimpl.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace cricket {
namespace {

const char kSrtpProfile[] = "AES_CM_128_HMAC_SHA1_80";

// One side of a call: its network, allocator, identity and transport; the
// candidates it signals go straight to the peer's transport.
struct Peer : public sigslot::has_slots<> {
  rtc::FakeNetworkManager network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::unique_ptr<DtlsTransport> transport;
  Peer* other = nullptr;
  std::vector<std::string> received;
  int completed = 0;

  void OnRequestSignaling(Transport* t) { t->OnSignalingReady(); }
  void OnCandidatesReady(Transport*, const std::vector<Candidate>& c) {
    other->transport->OnRemoteCandidates(c);
  }
  void OnCompleted(Transport*) { ++completed; }
  void OnRead(TransportChannel*,
              const char* data,
              size_t len,
              const rtc::PacketTime&,
              int flags) {
    received.push_back(std::to_string(flags) + ":" + std::string(data, len));
  }
};

class DtlsTransportPairTest : public ::testing::Test {
 protected:
  DtlsTransportPairTest()
      : clock_(1000), vss_(&clock_), thread_(&vss_), current_(&thread_),
        factory_(&thread_) {
    offerer_.other = &answerer_;
    answerer_.other = &offerer_;
    SetUpPeer(&offerer_, "10.0.0.1", "o");
    SetUpPeer(&answerer_, "2.2.2.2", "a");
  }

  void SetUpPeer(Peer* p, const char* ip, const char* name) {
    p->network_manager.AddInterface(rtc::SocketAddress(ip, 0));
    p->allocator.reset(new BasicPortAllocator(&p->network_manager, &factory_,
                                              ServerAddresses()));
    p->allocator->set_flags(PORTALLOCATOR_DISABLE_RELAY |
                            PORTALLOCATOR_DISABLE_TCP |
                            PORTALLOCATOR_DISABLE_STUN |
                            PORTALLOCATOR_ENABLE_SHARED_UFRAG);
    p->identity.reset(rtc::SSLIdentity::Generate(name));
    p->transport.reset(new DtlsTransport(&thread_, &thread_, "video",
                                         p->allocator.get(),
                                         p->identity.get()));
    p->transport->SignalRequestSignaling.connect(p,
                                                 &Peer::OnRequestSignaling);
    p->transport->SignalCandidatesReady.connect(p, &Peer::OnCandidatesReady);
    p->transport->SignalCompleted.connect(p, &Peer::OnCompleted);
  }

  TransportDescription Desc(Peer* p,
                            ConnectionRole role,
                            const std::string& ufrag) {
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create("sha-256", p->identity.get()));
    return TransportDescription(NS_JINGLE_ICE_UDP, {}, ufrag,
                                ufrag + "-password-password", ICE_MODE_FULL,
                                role, fp.get(), Candidates());
  }

  TransportChannelImpl* Channel(Peer* p) {
    return p->transport->GetChannel(1);
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  Peer offerer_;
  Peer answerer_;
};

TEST_F(DtlsTransportPairTest, OfferAndAnswerReachDtlsOverIce) {
  for (Peer* p : {&offerer_, &answerer_}) {
    TransportChannelImpl* ch = p->transport->CreateChannel(1);
    ch->SetSrtpCiphers({kSrtpProfile});
    ch->SignalReadPacket.connect(p, &Peer::OnRead);
  }
  offerer_.transport->SetIceRole(ICE_ROLE_CONTROLLING);
  offerer_.transport->SetIceTiebreaker(2);
  answerer_.transport->SetIceRole(ICE_ROLE_CONTROLLED);
  answerer_.transport->SetIceTiebreaker(1);
  std::string error;
  TransportDescription offer = Desc(&offerer_, SETUP_ACTPASS, "offr");
  TransportDescription answer = Desc(&answerer_, SETUP_ACTIVE, "answ");
  ASSERT_TRUE(offerer_.transport->SetLocalTransportDescription(
      offer, ACTION_OFFER, &error)) << error;
  ASSERT_TRUE(answerer_.transport->SetRemoteTransportDescription(
      offer, ACTION_OFFER, &error)) << error;
  ASSERT_TRUE(answerer_.transport->SetLocalTransportDescription(
      answer, ACTION_ANSWER, &error)) << error;
  ASSERT_TRUE(offerer_.transport->SetRemoteTransportDescription(
      answer, ACTION_ANSWER, &error)) << error;
  offerer_.transport->ConnectChannels();
  answerer_.transport->ConnectChannels();

  for (int t = 0; t < 5000; t += 10) {
    if (offerer_.transport->writable() == TRANSPORT_STATE_ALL &&
        answerer_.transport->writable() == TRANSPORT_STATE_ALL)
      break;
    thread_.ProcessMessages(10);
  }
  ASSERT_EQ(TRANSPORT_STATE_ALL, offerer_.transport->writable());
  ASSERT_EQ(TRANSPORT_STATE_ALL, answerer_.transport->writable());
  // The answerer said "active": it is the DTLS client.
  rtc::SSLRole role;
  ASSERT_TRUE(answerer_.transport->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  ASSERT_TRUE(offerer_.transport->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_SERVER, role);

  std::string cipher;
  ASSERT_TRUE(Channel(&offerer_)->GetSrtpCipher(&cipher));
  EXPECT_EQ(kSrtpProfile, cipher);
  uint8_t ko[60], ka[60];
  ASSERT_TRUE(Channel(&offerer_)->ExportKeyingMaterial(
      "EXTRACTOR-dtls_srtp", nullptr, 0, false, ko, sizeof(ko)));
  ASSERT_TRUE(Channel(&answerer_)->ExportKeyingMaterial(
      "EXTRACTOR-dtls_srtp", nullptr, 0, false, ka, sizeof(ka)));
  EXPECT_EQ(0, memcmp(ko, ka, sizeof(ko)));

  std::string rtp(30, '\x22');
  rtp[0] = '\x80';
  rtc::PacketOptions options;
  EXPECT_EQ(30, Channel(&offerer_)->SendPacket(rtp.data(), rtp.size(),
                                               options, PF_SRTP_BYPASS));
  EXPECT_EQ(4, Channel(&answerer_)->SendPacket("data", 4, options, 0));
  thread_.ProcessMessages(100);
  ASSERT_EQ(1u, answerer_.received.size());
  EXPECT_EQ("1:" + rtp, answerer_.received[0]);
  ASSERT_EQ(1u, offerer_.received.size());
  EXPECT_EQ("0:data", offerer_.received[0]);

  // Only the controlling side reports completion, once gathering is over.
  thread_.ProcessMessages(3000);
  EXPECT_GE(offerer_.completed, 1);
  EXPECT_EQ(0, answerer_.completed);

  TransportStats stats;
  ASSERT_TRUE(offerer_.transport->GetStats(&stats));
  ASSERT_EQ(1u, stats.channel_stats.size());
  EXPECT_EQ(kSrtpProfile, stats.channel_stats[0].srtp_cipher);
  EXPECT_FALSE(stats.channel_stats[0].connection_infos.empty());
}

}  // namespace
}  // namespace cricket
