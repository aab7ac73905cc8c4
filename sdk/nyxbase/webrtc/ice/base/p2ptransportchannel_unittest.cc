#include "webrtc/ice/base/p2ptransportchannel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/base/testing/test_stun_server.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace cricket {
namespace {

using testing::TestStunServer;

// The ports speak with the channel's credentials, as negotiated ones do.
const uint32_t kFlags = PORTALLOCATOR_DISABLE_RELAY |
                        PORTALLOCATOR_DISABLE_TCP |
                        PORTALLOCATOR_ENABLE_SHARED_UFRAG;

// One side: its networks, allocator and channel, and what reached it.
struct Endpoint : public sigslot::has_slots<> {
  rtc::FakeNetworkManager network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<P2PTransportChannel> channel;
  std::vector<Candidate> candidates;
  std::vector<std::string> received;
  Endpoint* peer = nullptr;
  bool hold_candidates = false;
  int removed = 0;

  void OnRemoved(TransportChannelImpl*) { ++removed; }

  void OnRequestSignaling(TransportChannelImpl* ch) { ch->OnSignalingReady(); }
  void OnCandidateReady(TransportChannelImpl*, const Candidate& c) {
    candidates.push_back(c);
    if (!hold_candidates && peer && peer->channel)
      peer->channel->OnCandidate(c);
  }
  void OnSocketPacket(rtc::AsyncPacketSocket*,
                      const char* data,
                      size_t len,
                      const rtc::SocketAddress&,
                      const rtc::PacketTime&) {
    received.push_back(std::string(data, len));
  }
  void OnReadPacket(TransportChannel*,
                    const char* data,
                    size_t len,
                    const rtc::PacketTime&,
                    int) {
    received.push_back(std::string(data, len));
  }
};

class P2PTransportChannelTest : public ::testing::Test {
 protected:
  P2PTransportChannelTest()
      : clock_(1000),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        factory_(&thread_),
        stun_(&factory_, rtc::SocketAddress("99.0.0.1", 3478)) {
    a_.peer = &b_;
    b_.peer = &a_;
  }

  void AddInterface(Endpoint* ep, const char* ip) {
    ep->network_manager.AddInterface(rtc::SocketAddress(ip, 0));
  }

  void Create(Endpoint* ep,
              const std::string& ufrag,
              const std::string& pwd,
              IceRole role,
              uint64_t tiebreaker,
              IceProtocolType protocol = ICEPROTO_RFC5245,
              uint32_t flags = kFlags) {
    ServerAddresses stun_servers;
    stun_servers.insert(stun_.address());
    ep->allocator.reset(
        new BasicPortAllocator(&ep->network_manager, &factory_, stun_servers));
    ep->allocator->set_flags(flags);
    ep->allocator->set_step_delay(50);
    ep->channel.reset(
        new P2PTransportChannel("audio", 1, nullptr, ep->allocator.get()));
    P2PTransportChannel* ch = ep->channel.get();
    ch->SignalRequestSignaling.connect(ep, &Endpoint::OnRequestSignaling);
    ch->SignalCandidateReady.connect(ep, &Endpoint::OnCandidateReady);
    ch->SignalReadPacket.connect(ep, &Endpoint::OnReadPacket);
    ch->SetIceRole(role);
    ch->SetIceTiebreaker(tiebreaker);
    ch->SetIceProtocolType(protocol);
    ch->SetIceCredentials(ufrag, pwd);
  }

  void CreatePair(IceProtocolType protocol = ICEPROTO_RFC5245,
                  uint32_t flags = kFlags) {
    Create(&a_, "ufragAAAA", "passwordAAAAAAAAAAAAAAAA", ICE_ROLE_CONTROLLING,
           2, protocol, flags);
    Create(&b_, "ufragBBBB", "passwordBBBBBBBBBBBBBBBB", ICE_ROLE_CONTROLLED,
           1, protocol, flags);
    a_.channel->SetRemoteIceCredentials("ufragBBBB",
                                        "passwordBBBBBBBBBBBBBBBB");
    b_.channel->SetRemoteIceCredentials("ufragAAAA",
                                        "passwordAAAAAAAAAAAAAAAA");
  }

  void Run(int ms) { thread_.ProcessMessages(ms); }

  // Runs in steps of 10 ms until both channels are writable, at most |ms|.
  bool RunUntilWritable(int ms) {
    for (int t = 0; t < ms; t += 10) {
      if (a_.channel->writable() && b_.channel->writable() &&
          b_.channel->best_connection())
        return true;
      Run(10);
    }
    return a_.channel->writable() && b_.channel->writable();
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  TestStunServer stun_;
  Endpoint a_;
  Endpoint b_;
};

TEST_F(P2PTransportChannelTest, EmptyChannelHasFailedAndCannotSend) {
  Create(&a_, "ufragAAAA", "passwordAAAAAAAAAAAAAAAA", ICE_ROLE_CONTROLLING,
         1);
  EXPECT_EQ(STATE_FAILED, a_.channel->GetState());
  rtc::PacketOptions options;
  EXPECT_EQ(-1, a_.channel->SendPacket("x", 1, options, 0));
  EXPECT_EQ(10035, a_.channel->GetError());
  EXPECT_EQ(-1, a_.channel->SendPacket("x", 1, options, 1));
  EXPECT_EQ(22, a_.channel->GetError());
}

TEST_F(P2PTransportChannelTest, ConnectWithoutCredentialsStartsNothing) {
  Create(&a_, "", "", ICE_ROLE_CONTROLLING, 1);
  rtc::LogCapture capture(rtc::LS_ERROR);
  a_.channel->Connect();
  EXPECT_TRUE(capture.Contains("P2PTransportChannel::Connect: The ice_ufrag_ "
                               "and the ice_pwd_ are not set."));
  Run(200);
  EXPECT_TRUE(a_.channel->allocator_sessions().empty());
}

TEST_F(P2PTransportChannelTest, TiebreakerIsFixedOncePortsExist) {
  AddInterface(&a_, "10.0.0.1");
  Create(&a_, "ufragAAAA", "passwordAAAAAAAAAAAAAAAA", ICE_ROLE_CONTROLLING,
         7);
  a_.channel->Connect();
  Run(10);
  ASSERT_FALSE(a_.channel->ports().empty());
  rtc::LogCapture capture(rtc::LS_ERROR);
  a_.channel->SetIceTiebreaker(9);
  EXPECT_TRUE(capture.Contains(
      "Attempt to change tiebreaker after Port has been allocated."));
  EXPECT_EQ(7u, a_.channel->ports()[0]->IceTiebreaker());
}

// Two channels on public addresses or behind each kind of NAT reach a
// writable best pair on both sides and carry packets both ways.
struct NatCase {
  const char* name;
  bool nat;
  rtc::NATType type;
};

class P2PNatTest : public P2PTransportChannelTest,
                   public ::testing::WithParamInterface<NatCase> {};

TEST_P(P2PNatTest, BothSidesBecomeWritableAndExchangePackets) {
  const NatCase& param = GetParam();
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  if (param.nat) {
    rtc::VirtualNat* nat = vss_.AddNat(param.type, rtc::IPAddress(0x01010101));
    nat->AddInternalIP(rtc::IPAddress(0x0A000001));
  }
  CreatePair();
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000)) << param.name;
  EXPECT_TRUE(a_.channel->readable());
  EXPECT_TRUE(b_.channel->readable());
  EXPECT_TRUE(a_.channel->receiving());
  ASSERT_NE(nullptr, a_.channel->best_connection());
  EXPECT_TRUE(a_.channel->best_connection()->writable());

  rtc::PacketOptions options;
  EXPECT_EQ(5, a_.channel->SendPacket("hello", 5, options, 0));
  EXPECT_EQ(5, b_.channel->SendPacket("world", 5, options, 0));
  Run(100);
  ASSERT_EQ(1u, b_.received.size());
  EXPECT_EQ("hello", b_.received[0]);
  ASSERT_EQ(1u, a_.received.size());
  EXPECT_EQ("world", a_.received[0]);

  ConnectionInfos infos;
  ASSERT_TRUE(a_.channel->GetStats(&infos));
  ASSERT_FALSE(infos.empty());
  int best = 0;
  for (const ConnectionInfo& info : infos) {
    best += info.best_connection ? 1 : 0;
    EXPECT_TRUE(info.new_connection);
  }
  EXPECT_EQ(1, best);
  ASSERT_TRUE(a_.channel->GetStats(&infos));
  EXPECT_FALSE(infos[0].new_connection);
}

INSTANTIATE_TEST_SUITE_P(
    Nats,
    P2PNatTest,
    ::testing::Values(NatCase{"open", false, rtc::NAT_OPEN_CONE},
                      NatCase{"open_cone", true, rtc::NAT_OPEN_CONE},
                      NatCase{"addr_restricted", true,
                              rtc::NAT_ADDR_RESTRICTED},
                      NatCase{"port_restricted", true,
                              rtc::NAT_PORT_RESTRICTED},
                      NatCase{"symmetric", true, rtc::NAT_SYMMETRIC}),
    [](const ::testing::TestParamInfo<NatCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(P2PTransportChannelTest, SameCandidateTwiceMakesOneConnectionPerPort) {
  AddInterface(&a_, "10.0.0.1");
  CreatePair();
  a_.channel->Connect();
  Run(10);
  size_t ports = a_.channel->ports().size();
  ASSERT_GT(ports, 0u);
  Candidate remote(1, "udp", rtc::SocketAddress("2.2.2.2", 5000), 100, "", "",
                   LOCAL_PORT_TYPE, 0, "1");
  a_.channel->OnCandidate(remote);
  size_t after_first = a_.channel->connections().size();
  a_.channel->OnCandidate(remote);
  EXPECT_EQ(after_first, a_.channel->connections().size());
  ASSERT_EQ(1u, a_.channel->remote_candidates().size());
  // The empty credentials were filled in from the remote ones.
  EXPECT_EQ("ufragBBBB", a_.channel->remote_candidates()[0].username());
  EXPECT_EQ("passwordBBBBBBBBBBBBBBBB",
            a_.channel->remote_candidates()[0].password());
}

TEST_F(P2PTransportChannelTest, RemoteRestartPrunesOldGenerationCandidates) {
  AddInterface(&a_, "10.0.0.1");
  CreatePair();
  a_.channel->Connect();
  Run(10);
  a_.channel->OnCandidate(Candidate(1, "udp",
                                    rtc::SocketAddress("2.2.2.2", 5000), 100,
                                    "", "", LOCAL_PORT_TYPE, 0, "1"));
  a_.channel->SetRemoteIceCredentials("ufragCCCC", "passwordCCCCCCCCCCCCCCCC");
  EXPECT_EQ(1u, a_.channel->remote_candidate_generation());
  rtc::LogCapture capture(rtc::LS_INFO);
  a_.channel->OnCandidate(Candidate(1, "udp",
                                    rtc::SocketAddress("2.2.2.2", 6000), 100,
                                    "", "", LOCAL_PORT_TYPE, 0, "2"));
  EXPECT_TRUE(capture.Contains("Pruning candidate from old generation: "));
  ASSERT_EQ(1u, a_.channel->remote_candidates().size());
  EXPECT_EQ(1u, a_.channel->remote_candidates()[0].generation());
  EXPECT_EQ("ufragCCCC", a_.channel->remote_candidates()[0].username());
  EXPECT_FALSE(capture.Contains("passwordCCCC"));
}

TEST_F(P2PTransportChannelTest, LocalRestartStartsANewAllocatorSession) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair();
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  ASSERT_EQ(1u, a_.channel->allocator_sessions().size());
  a_.channel->SetIceCredentials("ufragDDDD", "passwordDDDDDDDDDDDDDDDD");
  Run(10);
  ASSERT_EQ(2u, a_.channel->allocator_sessions().size());
  EXPECT_EQ(1u, a_.channel->allocator_sessions()[1]->generation());
  // Only the new session's ports meet candidates from now on.
  for (PortInterface* port : a_.channel->ports())
    EXPECT_EQ(1u, static_cast<Port*>(port)->generation());
  // The old pair keeps carrying media meanwhile.
  rtc::PacketOptions options;
  EXPECT_EQ(3, a_.channel->SendPacket("abc", 3, options, 0));
}

TEST_F(P2PTransportChannelTest, ChecksOfAnUnsignalledPeerPairAsPeerReflexive) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair();
  a_.hold_candidates = true;  // b learns a only from its checks
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  bool prflx = false;
  for (Connection* conn : b_.channel->connections())
    prflx |= conn->remote_candidate().type() == PRFLX_PORT_TYPE;
  EXPECT_TRUE(prflx);
}

TEST_F(P2PTransportChannelTest, DisConnectDestroysConnectionsAndForgets) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair();
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  size_t before = a_.channel->connections().size();
  ASSERT_GT(before, 0u);
  a_.channel->SignalConnectionRemoved.connect(&a_, &Endpoint::OnRemoved);
  a_.channel->DisConnect();
  EXPECT_TRUE(a_.channel->remote_candidates().empty());
  // Every old connection goes; the best one with them.
  Run(1);
  EXPECT_EQ(before, static_cast<size_t>(a_.removed));
  EXPECT_TRUE(a_.channel->connections().empty());
  EXPECT_EQ(nullptr, a_.channel->best_connection());
  EXPECT_FALSE(a_.channel->writable());
  EXPECT_EQ(STATE_FAILED, a_.channel->GetState());
  // The peer's next checks pair again from the unknown address.
  EXPECT_TRUE(RunUntilWritable(5000));
}

// The times of the checks sent on |conn| over |ms| milliseconds.
std::vector<uint32_t> PingTimes(rtc::Thread* thread,
                                Connection* conn,
                                int ms) {
  std::vector<uint32_t> times;
  uint32_t last = conn->last_ping_sent();
  for (int t = 0; t < ms; ++t) {
    thread->ProcessMessages(1);
    if (conn->last_ping_sent() != last) {
      last = conn->last_ping_sent();
      times.push_back(last);
    }
  }
  return times;
}

TEST_F(P2PTransportChannelTest, PingCadenceFollowsTheChannelState) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  // a has b's candidate but b learns nothing and never answers a's checks:
  // a keeps checking its only pair every 100 ms (no best connection)...
  b_.hold_candidates = true;
  vss_.BlockAddress(rtc::SocketAddress("2.2.2.2", 0));
  a_.hold_candidates = true;
  a_.channel->Connect();
  b_.channel->Connect();
  Run(20);
  b_.channel->OnCandidate(a_.candidates.at(0));
  a_.channel->OnCandidate(b_.candidates.at(0));
  ASSERT_EQ(1u, a_.channel->connections().size());
  Connection* conn = a_.channel->connections()[0];
  // The controlling side makes its only pair the best one at once (not yet
  // writable), so the checks come every 1200 ms.
  ASSERT_EQ(conn, a_.channel->best_connection());
  std::vector<uint32_t> times = PingTimes(&thread_, conn, 3000);
  ASSERT_GE(times.size(), 2u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(1200u, times[i] - times[i - 1]) << i;
}

// a hears b's checks before it has b's password: the pair cannot be
// checked yet. Once the password arrives a checks it at once, not a whole
// ping interval later.
TEST_F(P2PTransportChannelTest, ChecksAtOnceWhenThePeersPasswordArrives) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  Create(&a_, "ufragAAAA", "passwordAAAAAAAAAAAAAAAA", ICE_ROLE_CONTROLLING,
         2, ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  Create(&b_, "ufragBBBB", "passwordBBBBBBBBBBBBBBBB", ICE_ROLE_CONTROLLED,
         1, ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  b_.channel->SetRemoteIceCredentials("ufragAAAA",
                                      "passwordAAAAAAAAAAAAAAAA");
  b_.hold_candidates = true;  // a learns b only from b's checks
  a_.channel->Connect();
  b_.channel->Connect();
  for (int t = 0; t < 1000 && a_.channel->connections().empty(); ++t)
    Run(1);
  ASSERT_EQ(1u, a_.channel->connections().size());
  Connection* conn = a_.channel->connections()[0];
  // Past the first rounds of a's ping loop, which found nothing to check.
  Run(300);
  ASSERT_EQ(0u, conn->last_ping_sent());
  ASSERT_FALSE(a_.channel->writable());

  const uint32_t now = rtc::Time();
  a_.channel->SetRemoteIceCredentials("ufragBBBB", "passwordBBBBBBBBBBBBBBBB");
  std::vector<uint32_t> times = PingTimes(&thread_, conn, 5);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(now, times[0]);
  EXPECT_TRUE(RunUntilWritable(1000));
}

TEST_F(P2PTransportChannelTest, WritableChannelChecksEvery2400Ms) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  Run(3000);
  ASSERT_EQ(1u, a_.channel->connections().size());
  std::vector<uint32_t> times =
      PingTimes(&thread_, a_.channel->best_connection(), 10000);
  ASSERT_GE(times.size(), 3u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(2400u, times[i] - times[i - 1]) << i;
}

TEST_F(P2PTransportChannelTest, ControlledSideFollowsUseCandidateOnly) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  rtc::LogCapture capture(rtc::LS_INFO);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  EXPECT_TRUE(capture.Contains("Switching best connection on controlling side"));
  // The controlled side took the pair the controlling side nominated.
  EXPECT_TRUE(capture.Contains("on controlled side"));
  ASSERT_NE(nullptr, b_.channel->best_connection());
  EXPECT_EQ(a_.channel->best_connection()->LocalCandidate().address(),
            b_.channel->best_connection()->remote_candidate().address());
  EXPECT_EQ(STATE_COMPLETED, a_.channel->GetState());
}

TEST_F(P2PTransportChannelTest, HybridSortChoosesNoBestConnection) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_HYBRID, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  Run(3000);
  EXPECT_FALSE(a_.channel->connections().empty());
  EXPECT_EQ(nullptr, a_.channel->best_connection());
  EXPECT_FALSE(a_.channel->writable());
}

TEST_F(P2PTransportChannelTest, ReceivingFollowsTheBestConnectionsTraffic) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  EXPECT_TRUE(a_.channel->receiving());
  // No data byte yet: the flag stays however long nothing arrives.
  Run(4000);
  EXPECT_TRUE(a_.channel->receiving());
  rtc::PacketOptions options;
  b_.channel->SendPacket("data", 4, options, 0);
  Run(100);
  EXPECT_TRUE(a_.channel->receiving());
  // Cut the path: after 2500 ms without anything received the flag drops
  // (the next 250 ms check notices).
  vss_.BlockAddress(rtc::SocketAddress("2.2.2.2", 0));
  Run(2200);
  EXPECT_TRUE(a_.channel->receiving());
  Run(800);
  EXPECT_FALSE(a_.channel->receiving());
}

TEST_F(P2PTransportChannelTest, StandardCheckWithoutPriorityIsRefused) {
  AddInterface(&a_, "10.0.0.1");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  Run(10);
  ASSERT_EQ(1u, a_.channel->ports().size());
  PortInterface* port = a_.channel->ports()[0];
  IceStunMessage request;
  request.SetType(STUN_BINDING_REQUEST);
  request.SetTransactionID("0123456789ab");
  // The sender of the check hears a 400.
  std::unique_ptr<rtc::AsyncPacketSocket> sender(factory_.CreateUdpSocket(
      rtc::SocketAddress("2.2.2.2", 7000), 0, 0));
  ASSERT_TRUE(sender);
  Endpoint heard;
  sender->SignalReadPacket.connect(&heard, &Endpoint::OnSocketPacket);
  rtc::LogCapture capture(rtc::LS_WARNING);
  port->SignalUnknownAddress(port, rtc::SocketAddress("2.2.2.2", 7000),
                             PROTO_UDP, &request, "ufragBBBB", false);
  EXPECT_TRUE(capture.Contains(
      "P2PTransportChannel::OnUnknownAddress - No STUN_ATTR_PRIORITY found in "
      "the stun request message"));
  EXPECT_TRUE(a_.channel->connections().empty());
  Run(50);
  ASSERT_EQ(1u, heard.received.size());
  IceStunMessage answer;
  rtc::ByteBuffer buf(heard.received[0].data(), heard.received[0].size());
  ASSERT_TRUE(answer.Read(&buf));
  EXPECT_EQ(STUN_BINDING_ERROR_RESPONSE, answer.type());
  EXPECT_EQ("0123456789ab", answer.transaction_id());
  ASSERT_NE(nullptr, answer.GetErrorCode());
  EXPECT_EQ(400, answer.GetErrorCode()->code());
  // With PRIORITY the same request makes a peer-reflexive pair.
  request.AddAttribute(new StunUInt32Attribute(STUN_ATTR_PRIORITY, 12345));
  port->SignalUnknownAddress(port, rtc::SocketAddress("2.2.2.2", 7000),
                             PROTO_UDP, &request, "ufragBBBB", false);
  ASSERT_EQ(1u, a_.channel->connections().size());
  const Candidate& remote = a_.channel->connections()[0]->remote_candidate();
  EXPECT_EQ(PRFLX_PORT_TYPE, remote.type());
  EXPECT_EQ(12345u, remote.priority());
  EXPECT_EQ("passwordBBBBBBBBBBBBBBBB", remote.password());
}


// Without a best connection (the controlled side before any nomination)
// every pingable connection is checked every 100 ms.
TEST_F(P2PTransportChannelTest, ChecksEvery100MsWithoutABestConnection) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  // a never hears of b, and b's checks never reach a: b's only pair stays
  // unanswered and un-nominated.
  a_.hold_candidates = true;
  b_.hold_candidates = true;
  vss_.BlockAddress(rtc::SocketAddress("10.0.0.1", 0));
  a_.channel->Connect();
  b_.channel->Connect();
  Run(20);
  b_.channel->OnCandidate(a_.candidates.at(0));
  ASSERT_EQ(1u, b_.channel->connections().size());
  Connection* conn = b_.channel->connections()[0];
  std::vector<uint32_t> times = PingTimes(&thread_, conn, 1000);
  EXPECT_EQ(nullptr, b_.channel->best_connection());
  ASSERT_GE(times.size(), 8u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(100u, times[i] - times[i - 1]) << i;
}

// A pair is checked the moment it exists, whatever the phase of the ping
// loop: on the controlled side with no best connection (next round up to
// 100 ms away) and on the controlling side behind an unwritable best
// connection (next round up to 1200 ms away). A writable channel leaves
// new pairs to its schedule.
TEST_F(P2PTransportChannelTest, NewPairsAreCheckedAtOnceUntilWritable) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  AddInterface(&b_, "2.2.2.3");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.hold_candidates = true;
  b_.hold_candidates = true;
  // Nothing answers: the channels stay unwritable.
  vss_.BlockAddress(rtc::SocketAddress("10.0.0.1", 0));
  vss_.BlockAddress(rtc::SocketAddress("2.2.2.2", 0));
  vss_.BlockAddress(rtc::SocketAddress("2.2.2.3", 0));
  a_.channel->Connect();
  b_.channel->Connect();
  Run(137);
  ASSERT_EQ(2u, b_.candidates.size());

  struct Case {
    const char* what;
    P2PTransportChannel* channel;
    const Candidate* remote;
    size_t connections;
  } cases[] = {
      {"controlled, no best connection", b_.channel.get(),
       &a_.candidates.at(0), 2},
      {"controlling, first pair", a_.channel.get(), &b_.candidates.at(0), 1},
      {"controlling, behind an unwritable best", a_.channel.get(),
       &b_.candidates.at(1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(29);  // off the ping loop's beat
    const uint32_t now = rtc::Time();
    c.channel->OnCandidate(*c.remote);
    ASSERT_EQ(c.connections, c.channel->connections().size());
    for (Connection* conn : c.channel->connections()) {
      if (conn->remote_candidate().address() == c.remote->address()) {
        EXPECT_EQ(now, conn->last_ping_sent()) << conn->ToString();
      }
    }
  }
}

// a on two networks, b with two addresses: four pairs, two per network of
// a. Once writable, each network keeps its best pair and prunes the
// other; the pair on the network without the best connection survives.
TEST_F(P2PTransportChannelTest, PruningStaysWithinEachNetwork) {
  a_.network_manager.AddInterface(rtc::SocketAddress("10.0.0.1", 0), "eth0");
  a_.network_manager.AddInterface(rtc::SocketAddress("10.1.0.1", 0), "wlan0");
  b_.network_manager.AddInterface(rtc::SocketAddress("2.2.2.2", 0), "eth0");
  b_.network_manager.AddInterface(rtc::SocketAddress("2.2.3.2", 0), "eth1");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  Run(3000);
  ASSERT_EQ(4u, a_.channel->connections().size());
  std::map<rtc::Network*, int> kept;
  std::map<rtc::Network*, int> pruned;
  for (Connection* conn : a_.channel->connections()) {
    EXPECT_TRUE(conn->writable() || conn->pruned()) << conn->ToString();
    if (conn->pruned())
      ++pruned[conn->port()->Network()];
    else
      ++kept[conn->port()->Network()];
  }
  ASSERT_EQ(2u, kept.size());
  for (const auto& network : kept) {
    EXPECT_EQ(1, network.second) << network.first->ToString();
    EXPECT_EQ(1, pruned[network.first]) << network.first->ToString();
  }
  EXPECT_FALSE(a_.channel->best_connection()->pruned());
}

// While writable, each check goes to the best connection, due again 900 ms
// after its last one, before any other pair: the writable pair on a's
// other network hears nothing more from a.
TEST_F(P2PTransportChannelTest, WritableChannelChecksTheBestConnectionFirst) {
  a_.network_manager.AddInterface(rtc::SocketAddress("10.0.0.1", 0), "eth0");
  a_.network_manager.AddInterface(rtc::SocketAddress("10.1.0.1", 0), "wlan0");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  Run(3000);
  ASSERT_EQ(2u, a_.channel->connections().size());
  Connection* best = a_.channel->best_connection();
  Connection* other = a_.channel->connections()[0] == best
                          ? a_.channel->connections()[1]
                          : a_.channel->connections()[0];
  ASSERT_TRUE(other->writable());
  const uint32_t other_last = other->last_ping_sent();
  std::vector<uint32_t> times = PingTimes(&thread_, best, 10000);
  ASSERT_GE(times.size(), 4u);
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_EQ(2400u, times[i] - times[i - 1]) << i;
  EXPECT_EQ(other_last, other->last_ping_sent());
}

// The duplicate filter: after a local ICE restart the new port (same
// address) pairs again with the remembered candidate; that pair duplicates
// the writable best connection, so the newcomer is the one destroyed.
TEST_F(P2PTransportChannelTest, DuplicateOfTheBestConnectionIsDestroyed) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  Run(100);
  ASSERT_EQ(1u, a_.channel->connections().size());
  Connection* best = a_.channel->best_connection();
  rtc::LogCapture capture(rtc::LS_INFO);
  a_.channel->SetIceCredentials("ufragDDDD", "passwordDDDDDDDDDDDDDDDD");
  Run(200);
  ASSERT_EQ(2u, a_.channel->allocator_sessions().size());
  EXPECT_TRUE(capture.Contains("P2PTransportChannel::RemoveConnectionAs: "
                               "Password is diff"));
  EXPECT_TRUE(
      capture.Contains("P2PTransportChannel::AddConnection: Destroy connection "
                       "-> "));
  EXPECT_FALSE(capture.Contains("passwordDDDD"));
  EXPECT_FALSE(capture.Contains("passwordAAAA"));
  ASSERT_EQ(1u, a_.channel->connections().size());
  EXPECT_EQ(best, a_.channel->connections()[0]);
  EXPECT_EQ(best, a_.channel->best_connection());
}

// Without the best connection among the candidates for the filter, a
// duplicate that is neither best nor writable gives way to the newcomer:
// the controlled side's unanswered pair is replaced after its restart
// (the old one is destroyed for its other user name first).
TEST_F(P2PTransportChannelTest, StaleDuplicateOfOtherUserNameGivesWay) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.hold_candidates = true;
  b_.hold_candidates = true;
  vss_.BlockAddress(rtc::SocketAddress("10.0.0.1", 0));
  a_.channel->Connect();
  b_.channel->Connect();
  Run(20);
  b_.channel->OnCandidate(a_.candidates.at(0));
  ASSERT_EQ(1u, b_.channel->connections().size());
  Connection* old = b_.channel->connections()[0];
  ASSERT_EQ(nullptr, b_.channel->best_connection());
  rtc::LogCapture capture(rtc::LS_WARNING);
  b_.channel->SetIceCredentials("ufragEEEE", "passwordEEEEEEEEEEEEEEEE");
  Run(200);
  EXPECT_TRUE(capture.Contains(
      "P2PTransportChannel::RemoveConnectionAs: username is diff"));
  ASSERT_EQ(1u, b_.channel->connections().size());
  EXPECT_NE(old, b_.channel->connections()[0]);
  EXPECT_EQ("ufragEEEE",
            b_.channel->connections()[0]->LocalCandidate().username());
}

// The controlled side hears the nomination on a pair it has not checked
// yet (it learns the controlling side only from that check): the pair
// waits as the pending best connection and becomes the best one as soon as
// its own check is answered.
TEST_F(P2PTransportChannelTest, ControlledSideKeepsANominationUntilWritable) {
  AddInterface(&a_, "10.0.0.1");
  AddInterface(&b_, "2.2.2.2");
  CreatePair(ICEPROTO_RFC5245, kFlags | PORTALLOCATOR_DISABLE_STUN);
  a_.hold_candidates = true;
  rtc::LogCapture capture(rtc::LS_INFO);
  a_.channel->Connect();
  b_.channel->Connect();
  ASSERT_TRUE(RunUntilWritable(5000));
  EXPECT_TRUE(capture.Contains(
      "Not switching the best connection on controlled side yet, because "
      "it's not writable: "));
  EXPECT_TRUE(capture.Contains("Switching best connection on controlled side "
                               "because it's now writable: "));
  ASSERT_NE(nullptr, b_.channel->best_connection());
  EXPECT_EQ(PRFLX_PORT_TYPE,
            b_.channel->best_connection()->remote_candidate().type());
}

}  // namespace
}  // namespace cricket
