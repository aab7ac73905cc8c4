#include "webrtc/ice/client/basicportallocator.h"

#include <string.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/helpers.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/fake_network.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/testing/fake_packet_socket_factory.h"
#include "webrtc/ice/base/testing/scripted_turn_server.h"
#include "webrtc/ice/base/testing/test_stun_server.h"
#include "webrtc/ice/base/turnport.h"
#include "webrtc/ice/client/allocationsequence.h"

namespace cricket {
namespace {

using testing::ScriptedTurnServer;
using testing::TestStunServer;

const char kUfrag[] = "sessionufrag";
const char kPwd[] = "sessionpassword-sessionp";

class BasicPortAllocatorTest : public ::testing::Test,
                               public sigslot::has_slots<> {
 public:
  void OnPortReady(PortAllocatorSession*, PortInterface* port) {
    ready_ports_.push_back(port);
  }
  void OnCandidatesReady(PortAllocatorSession*,
                         const std::vector<Candidate>& candidates) {
    for (const Candidate& c : candidates)
      candidates_.push_back(c);
  }
  void OnDone(PortAllocatorSession*) { ++done_; }

 protected:
  BasicPortAllocatorTest()
      : clock_(0x7FFFF000u),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        factory_(&thread_),
        stun_(&factory_, rtc::SocketAddress("99.0.0.1", 3478)),
        turn_(&factory_, rtc::SocketAddress("99.0.0.2", 3478)) {
    network_manager_.AddInterface(rtc::SocketAddress("10.0.0.1", 0));
    MakeAllocator({stun_.address()});
  }

  // An allocator with |stun_servers|, the UDP TURN server and a 50 ms step.
  void MakeAllocator(const ServerAddresses& stun_servers) {
    allocator_.reset(
        new BasicPortAllocator(&network_manager_, &factory_, stun_servers));
    allocator_->set_step_delay(50);
    RelayServerConfig relay(RELAY_TURN);
    relay.ports.push_back(ProtocolAddress(turn_.address(), PROTO_UDP));
    relay.credentials = RelayCredentials(turn_.username(), turn_.password());
    allocator_->AddRelay(relay);
  }

  BasicPortAllocatorSession* Start(uint32_t flags) {
    allocator_->set_flags(flags);
    session_.reset(static_cast<BasicPortAllocatorSession*>(
        allocator_->CreateSession("sid", "audio", 1, kUfrag, kPwd)));
    session_->SignalPortReady.connect(this,
                                      &BasicPortAllocatorTest::OnPortReady);
    session_->SignalCandidatesReady.connect(
        this, &BasicPortAllocatorTest::OnCandidatesReady);
    session_->SignalCandidatesAllocationDone.connect(
        this, &BasicPortAllocatorTest::OnDone);
    session_->StartGettingPorts();
    return session_.get();
  }

  void Run(int ms) { thread_.ProcessMessages(ms); }

  int CountCandidates(const std::string& type, const std::string& proto) {
    int n = 0;
    for (const Candidate& c : candidates_)
      n += (c.type() == type && c.protocol() == proto) ? 1 : 0;
    return n;
  }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  rtc::FakeNetworkManager network_manager_;
  TestStunServer stun_;
  ScriptedTurnServer turn_;
  std::unique_ptr<BasicPortAllocator> allocator_;
  std::unique_ptr<BasicPortAllocatorSession> session_;
  std::vector<PortInterface*> ready_ports_;
  std::vector<Candidate> candidates_;
  int done_ = 0;
};

TEST_F(BasicPortAllocatorTest, PhasesFollowEachOtherAtTheStepDelay) {
  Start(0);
  Run(1);
  ASSERT_EQ(1u, session_->sequences().size());
  AllocationSequence* seq = session_->sequences().front();
  // UDP phase at once: a UDP port and a STUN port.
  EXPECT_EQ(2u, session_->ports().size());
  EXPECT_EQ(1, seq->phase());
  Run(50);
  EXPECT_EQ(3u, session_->ports().size());  // the TURN port
  Run(50);
  EXPECT_EQ(4u, session_->ports().size());  // the TCP port
  EXPECT_EQ(AllocationSequence::kRunning, seq->state());
  Run(50);
  EXPECT_EQ(AllocationSequence::kCompleted, seq->state());
  Run(1000);
  EXPECT_EQ(1, done_);
  EXPECT_EQ(1, CountCandidates(LOCAL_PORT_TYPE, UDP_PROTOCOL_NAME));
  EXPECT_EQ(1, CountCandidates(RELAY_PORT_TYPE, UDP_PROTOCOL_NAME));
  EXPECT_EQ(1, CountCandidates(LOCAL_PORT_TYPE, TCP_PROTOCOL_NAME));
  // The session's credentials are the ports' (shared ufrag is off: their own).
  for (const Candidate& c : candidates_)
    EXPECT_NE(kUfrag, c.username());
}

// A phase with nothing to create or release waits for no step: the
// session is done as soon as the last phase with work has run.
TEST_F(BasicPortAllocatorTest, PhasesWithNothingToDoCostNoStep) {
  struct Case {
    uint32_t flags;
    int done_by_ms;  // when the sequence completes
  } cases[] = {
      {0, 150},  // UDP, relay, TCP, SSL-TCP
      // Relay at once after UDP, SSL-TCP (with no relay port to release
      // candidates of) at once after TCP.
      {PORTALLOCATOR_DISABLE_RELAY, 50},
      {PORTALLOCATOR_DISABLE_TCP, 100},  // SSL-TCP may release relay ones
      {PORTALLOCATOR_DISABLE_RELAY | PORTALLOCATOR_DISABLE_TCP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // No STUN server, so the UDP port is done with its host candidate.
    MakeAllocator({});
    Start(c.flags);
    if (c.done_by_ms > 0) {
      Run(c.done_by_ms - 1);
      EXPECT_EQ(AllocationSequence::kRunning,
                session_->sequences().front()->state());
    }
    Run(2);
    EXPECT_EQ(AllocationSequence::kCompleted,
              session_->sequences().front()->state());
    if (!(c.flags & PORTALLOCATOR_DISABLE_RELAY) || c.done_by_ms == 0)
      Run(1000);  // the TURN allocation's answer
    EXPECT_EQ(1, done_);
    session_.reset();
    done_ = 0;
  }
}

TEST_F(BasicPortAllocatorTest, FlagsDecideWhichPortsAreMade) {
  struct Case {
    uint32_t flags;
    size_t ports;
    int relays;
    int tcp;
  } cases[] = {
      {0, 4, 1, 1},
      {PORTALLOCATOR_DISABLE_UDP, 3, 1, 1},
      {PORTALLOCATOR_DISABLE_STUN, 3, 1, 1},
      {PORTALLOCATOR_DISABLE_RELAY, 3, 0, 1},
      {PORTALLOCATOR_DISABLE_TCP, 3, 1, 0},
      {PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_STUN |
           PORTALLOCATOR_DISABLE_RELAY,
       1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    candidates_.clear();
    done_ = 0;
    Start(c.flags);
    Run(2000);
    EXPECT_EQ(c.ports, session_->ports().size());
    EXPECT_EQ(c.relays, CountCandidates(RELAY_PORT_TYPE, UDP_PROTOCOL_NAME));
    EXPECT_EQ(c.tcp, CountCandidates(LOCAL_PORT_TYPE, TCP_PROTOCOL_NAME));
    EXPECT_EQ(1, done_);
    session_.reset();
  }
}

TEST_F(BasicPortAllocatorTest, AllPhasesDisabledCreatesNothingAndIsDone) {
  Start(kDisableAllPhases);
  Run(100);
  EXPECT_TRUE(session_->sequences().empty());
  EXPECT_EQ(1, done_);
}

TEST_F(BasicPortAllocatorTest, NoNetworksIsDoneWithAWarning) {
  network_manager_.RemoveInterface(rtc::SocketAddress("10.0.0.1", 0));
  rtc::LogCapture log(rtc::LS_WARNING);
  Start(0);
  Run(100);
  EXPECT_EQ(1, done_);
  EXPECT_TRUE(
      log.Contains("Machine has no networks; no ports will be allocated"));
}

TEST_F(BasicPortAllocatorTest, Ipv6NetworkNeedsTheFlag) {
  network_manager_.RemoveInterface(rtc::SocketAddress("10.0.0.1", 0));
  network_manager_.AddInterface(rtc::SocketAddress("2001:db8::1", 0));
  Start(0);
  Run(100);
  EXPECT_TRUE(session_->sequences().empty());
  Start(PORTALLOCATOR_ENABLE_IPV6 | PORTALLOCATOR_DISABLE_RELAY);
  Run(100);
  EXPECT_EQ(1u, session_->sequences().size());
}

// A network change allocates on new networks only; the network already
// covered keeps its one sequence.
TEST_F(BasicPortAllocatorTest, NetworkChangeSkipsEquivalentPhases) {
  Start(0);
  Run(500);
  ASSERT_EQ(1u, session_->sequences().size());
  const size_t ports = session_->ports().size();
  network_manager_.AddInterface(rtc::SocketAddress("10.0.0.2", 0));
  network_manager_.RefreshNetworks();
  Run(500);
  EXPECT_EQ(2u, session_->sequences().size());
  EXPECT_EQ(2 * ports, session_->ports().size());
}

TEST_F(BasicPortAllocatorTest, EquivalentPhasesOfOneNetwork) {
  Start(0);
  Run(500);
  AllocationSequence* seq = session_->sequences().front();
  PortConfiguration same({stun_.address()}, "", "");
  PortConfiguration other({rtc::SocketAddress("99.0.0.9", 3478)}, "", "");
  struct Case {
    PortConfiguration* config;
    uint32_t expected;
  } cases[] = {
      {nullptr, PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP},
      {&same, PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP |
                  PORTALLOCATOR_DISABLE_STUN | PORTALLOCATOR_DISABLE_RELAY},
      {&other, PORTALLOCATOR_DISABLE_UDP | PORTALLOCATOR_DISABLE_TCP |
                   PORTALLOCATOR_DISABLE_RELAY},
  };
  for (const Case& c : cases) {
    uint32_t flags = 0;
    seq->DisableEquivalentPhases(seq->network(), c.config, &flags);
    EXPECT_EQ(c.expected, flags);
  }
}

TEST_F(BasicPortAllocatorTest, CandidateFilterTable) {
  Start(0);
  auto make = [](const char* type, const char* ip) {
    Candidate c;
    c.set_type(type);
    c.set_protocol(UDP_PROTOCOL_NAME);
    c.set_address(rtc::SocketAddress(ip, 1000));
    return c;
  };
  struct Case {
    uint32_t filter;
    Candidate c;
    bool allowed;
  } cases[] = {
      {CF_ALL, make(LOCAL_PORT_TYPE, "10.0.0.1"), true},
      {CF_ALL, make(LOCAL_PORT_TYPE, "0.0.0.0"), false},
      {CF_RELAY, make(LOCAL_PORT_TYPE, "10.0.0.1"), false},
      {CF_RELAY, make(STUN_PORT_TYPE, "77.0.0.1"), false},
      {CF_RELAY, make(RELAY_PORT_TYPE, "77.0.0.1"), true},
      {CF_REFLEXIVE, make(STUN_PORT_TYPE, "77.0.0.1"), true},
      // A public host address doubles as the reflexive one.
      {CF_REFLEXIVE, make(LOCAL_PORT_TYPE, "77.0.0.1"), true},
      {CF_REFLEXIVE, make(LOCAL_PORT_TYPE, "10.0.0.1"), false},
      {CF_HOST, make(STUN_PORT_TYPE, "77.0.0.1"), false},
      {CF_ALL, make(PRFLX_PORT_TYPE, "77.0.0.1"), false},
  };
  for (const Case& c : cases) {
    allocator_->set_candidate_filter(c.filter);
    EXPECT_EQ(c.allowed, session_->CheckCandidateFilter(c.c))
        << c.filter << " " << c.c.type() << " " << c.c.address().ToString();
  }
}

TEST_F(BasicPortAllocatorTest, HiddenAdaptersRefuseHostAddresses) {
  rtc::LogCapture log(rtc::LS_WARNING);
  session_.reset(static_cast<BasicPortAllocatorSession*>(
      allocator_->CreateSession("sid", "audio", 1, kUfrag, kPwd)));
  session_->set_flags(PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION);
  Candidate host;
  host.set_type(LOCAL_PORT_TYPE);
  host.set_address(rtc::SocketAddress("10.0.0.1", 1000));
  EXPECT_FALSE(session_->CheckCandidateFilter(host));
  EXPECT_TRUE(log.Contains("Received non-0 host address: "));
}

// The TCP port's candidate is known before its phase enables "tcp"; it is
// sent once, when the protocol is enabled.
TEST_F(BasicPortAllocatorTest, CandidatesWaitForTheirProtocol) {
  Start(PORTALLOCATOR_DISABLE_RELAY);
  Run(1000);
  EXPECT_EQ(1, CountCandidates(LOCAL_PORT_TYPE, TCP_PROTOCOL_NAME));
  // UDP, STUN and TCP ports each announced once.
  EXPECT_EQ(3u, ready_ports_.size());
}

TEST_F(BasicPortAllocatorTest, StopDuringTheRelayPhaseFinishesGathering) {
  turn_.QueueSilence(TURN_ALLOCATE_REQUEST);
  Start(0);
  Run(60);  // the relay phase has started the TURN port
  EXPECT_EQ(0, done_);
  session_->StopGettingPorts();
  Run(10);
  EXPECT_FALSE(session_->IsGettingPorts());
  EXPECT_EQ(AllocationSequence::kStopped,
            session_->sequences().front()->state());
  EXPECT_EQ(1, done_);
  for (const auto& data : session_->ports()) {
    EXPECT_TRUE(data.state == BasicPortAllocatorSession::STATE_COMPLETE ||
                data.state == BasicPortAllocatorSession::STATE_ERROR);
  }
}

TEST_F(BasicPortAllocatorTest, SharedSocketNeedsSharedUfrag) {
  rtc::LogCapture log(rtc::LS_ERROR);
  Start(PORTALLOCATOR_ENABLE_SHARED_SOCKET);
  Run(100);
  EXPECT_TRUE(session_->sequences().empty());
  EXPECT_TRUE(log.Contains("Shared socket option can't be set without"));
}

// One UDP socket serves the host candidate and the TURN allocation; with no
// STUN server, the TURN server is asked for the reflexive address, and its
// packets reach both ports.
TEST_F(BasicPortAllocatorTest, SharedSocketCarriesUdpAndTurn) {
  MakeAllocator({});
  Start(PORTALLOCATOR_ENABLE_SHARED_SOCKET | PORTALLOCATOR_ENABLE_SHARED_UFRAG |
        PORTALLOCATOR_DISABLE_TCP);
  Run(2000);
  ASSERT_EQ(1u, session_->sequences().size());
  rtc::AsyncPacketSocket* shared = session_->sequences().front()->udp_socket();
  ASSERT_TRUE(shared);
  ASSERT_EQ(2u, session_->ports().size());
  TurnPort* turn = nullptr;
  for (const auto& data : session_->ports()) {
    if (TurnPort* t = dynamic_cast<TurnPort*>(data.port))
      turn = t;
  }
  ASSERT_TRUE(turn);
  EXPECT_TRUE(turn->connected());
  EXPECT_EQ(shared, turn->socket());
  // The UDP port asked the TURN server for its binding (an answer it did
  // not get: a shared port still completes).
  EXPECT_EQ(1, turn_.Count(STUN_BINDING_REQUEST));
  EXPECT_EQ(1, done_);
  // Shared ufrag: the ports speak with the channel's credentials.
  for (const Candidate& c : candidates_)
    EXPECT_EQ(kUfrag, c.username());
}

// Ports whose sockets cannot be made are skipped; the phases go on and the
// session is still done.
TEST_F(BasicPortAllocatorTest, PortsWithoutSocketsAreSkipped) {
  testing::FakePacketSocketFactory no_sockets;
  allocator_.reset(
      new BasicPortAllocator(&network_manager_, &no_sockets, {stun_.address()}));
  allocator_->set_step_delay(50);
  Start(PORTALLOCATOR_DISABLE_RELAY);
  Run(1000);
  EXPECT_TRUE(session_->ports().empty());
  EXPECT_EQ(AllocationSequence::kCompleted,
            session_->sequences().front()->state());
  EXPECT_EQ(1, done_);
  // UDP, STUN, and the TCP listener were asked for, in phase order.
  ASSERT_EQ(3u, no_sockets.requests().size());
  EXPECT_EQ(testing::FakePacketSocketFactory::UDP, no_sockets.requests()[0].kind);
  EXPECT_EQ(testing::FakePacketSocketFactory::UDP, no_sockets.requests()[1].kind);
  EXPECT_EQ(testing::FakePacketSocketFactory::SERVER_TCP,
            no_sockets.requests()[2].kind);
}

// Hands out 35000 for every 32-bit id, so that each shake period is
// 45000 + 35000 % 45001 = 80000 ms; longer requests get distinct bytes.
class FixedIdGenerator : public rtc::RandomGenerator {
 public:
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    uint8_t* out = static_cast<uint8_t*>(buf);
    if (len == sizeof(uint32_t)) {
      const uint32_t id = 35000;
      memcpy(out, &id, sizeof(id));
      return true;
    }
    for (size_t i = 0; i < len; ++i)
      out[i] = static_cast<uint8_t>(next_++);
    return true;
  }

 private:
  uint32_t next_ = 0;
};

TEST_F(BasicPortAllocatorTest, ShakerKeepsReArming) {
  // The period is drawn at random between 45 and 90 s: fix it, or the count
  // of shakes by a given time depends on the draw.
  FixedIdGenerator fixed;
  rtc::RandomGenerator* previous = rtc::SetRandomGeneratorForTesting(&fixed);
  struct Restore {
    rtc::RandomGenerator* generator;
    ~Restore() { rtc::SetRandomGeneratorForTesting(generator); }
  } restore{previous};
  rtc::LogCapture log(rtc::LS_INFO);
  Start(PORTALLOCATOR_ENABLE_SHAKER | PORTALLOCATOR_DISABLE_RELAY);
  Run(44000);
  EXPECT_EQ(0, log.Count(">>>>> SHAKE <<<<<"));
  Run(46001);
  EXPECT_EQ(1, log.Count(">>>>> SHAKE <<<<< >>>>> SHAKE"));
  Run(90000);
  EXPECT_EQ(2, log.Count(">>>>> SHAKE <<<<< >>>>> SHAKE"));
  EXPECT_TRUE(log.Contains(">>>>> Destroying "));
}

}  // namespace
}  // namespace cricket
