/*
 * Drives TurnPort against a scripted TURN server in the same process, on simulated sockets and a
 * fake clock, so that hours of refreshes pass at once. A test queues special answers on the
 * server, starts the port, lets time pass with Run, and then compares the requests the server
 * recorded with the port's state and signals. A queued answer serves one request of its type, in
 * the order of queuing; once the queue is empty the server answers normally. Answers therefore
 * have to be queued before the Run in which their request arrives. The fixture's handlers only
 * count or store what the signals bring.
 */
#include "webrtc/ice/base/turnport.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"
#include "webrtc/ice/base/testing/scripted_resolver.h"
#include "webrtc/ice/base/testing/scripted_turn_server.h"
#include "webrtc/ice/base/turnentry.h"

namespace cricket {
namespace {

using testing::ScriptedTurnServer;

const char kUfrag[] = "ufrag";
const char kPwd[] = "password-password-passw";

// Holds one port at a time. Replacing it destroys the old one, whose release can still reach its
// server during the next Run, so a test that counts refreshes over several ports gives each port a
// server of its own.
class TurnPortTest : public testing::PortTestBase {
 public:
  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  void OnPermission(TurnPort*, const rtc::SocketAddress& peer, int code) {
    permission_results_.push_back(code);
    permission_peer_ = peer;
  }
  // Receives packets that belong to no Connection; those from a connected peer go to OnConnPacket
  // instead. ReceivedChannelDataAndIndications relies on this split.
  void OnPortPacket(PortInterface*,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& from) {
    packets_.emplace_back(data, size);
    packet_from_ = from;
  }

  void OnConnPacket(Connection*,
                    const char* data,
                    size_t size,
                    const rtc::PacketTime&) {
    conn_packets_.emplace_back(data, size);
  }
  // The pointer is kept only to compare identities. The connection is being destroyed, so it must
  // not be dereferenced later.
  void OnConnDestroyed(Connection* conn) { destroyed_.push_back(conn); }

 protected:
  TurnPortTest() : server_(&factory_, rtc::SocketAddress("99.0.0.1", 3478)) {}

  TurnPort* MakePort(const rtc::SocketAddress& server,
                     const RelayCredentials& creds) {
    // The new port is created before reset() destroys the old one, so both exist for a moment.
    // port_ keeps the ownership and the returned pointer is borrowed: it is valid until the next
    // MakePort or reset.
    port_.reset(TurnPort::Create(&thread_, &factory_, &network_,
                                 IP("10.0.0.1"), 0, 0, kUfrag, kPwd,
                                 ProtocolAddress(server, PROTO_UDP), creds, 7,
                                 ""));
    port_->SignalPortComplete.connect(this, &TurnPortTest::OnComplete);
    port_->SignalPortError.connect(this, &TurnPortTest::OnError);
    port_->SignalCreatePermissionResult.connect(this,
                                                &TurnPortTest::OnPermission);
    port_->SignalReadPacket.connect(this, &TurnPortTest::OnPortPacket);
    port_->RoutePacketsToPort();
    return port_.get();
  }
  TurnPort* MakePort() {
    return MakePort(server_.address(),
                    RelayCredentials(server_.username(), server_.password()));
  }
  // An allocated port.
  TurnPort* Allocated() {
    MakePort()->PrepareAddress();
    Run(500);
    // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions that
    // return void.
    EXPECT_TRUE(port_->connected());
    return port_.get();
  }
  static Candidate Peer(const char* ip, int port) {
    Candidate c;
    c.set_protocol(UDP_PROTOCOL_NAME);
    c.set_address(rtc::SocketAddress(ip, port));
    return c;
  }

  // Declared before port_ and therefore destroyed after it: the port sends its release while it is
  // being destroyed, when the server still has to exist.
  ScriptedTurnServer server_;
  std::unique_ptr<TurnPort> port_;
  int completes_ = 0;
  int errors_ = 0;
  std::vector<int> permission_results_;
  rtc::SocketAddress permission_peer_;
  std::vector<std::string> packets_;
  std::vector<std::string> conn_packets_;
  std::vector<Connection*> destroyed_;
  rtc::SocketAddress packet_from_;
};

TEST_F(TurnPortTest, MissingCredentialsFailWithoutTraffic) {
  const RelayCredentials cases[] = {{"", "secret"}, {"user", ""}};
  for (const RelayCredentials& creds : cases) {
    errors_ = 0;
    MakePort(server_.address(), creds)->PrepareAddress();
    // Never raised from inside PrepareAddress.
    EXPECT_EQ(0, errors_);
    // The failure is delivered only when the thread runs, so a caller can finish its own setup
    // after PrepareAddress before it hears of the error.
    Run(100);
    EXPECT_EQ(1, errors_);
  }
  // Checked once for both ports, since the server keeps its list across them. The port gives up
  // before sending even the unsigned first allocate.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(TurnPortTest, ChallengeThenAuthenticatedAllocationGivesRelayCandidate) {
  // Port 0 in the server address makes the port use the TURN default, which is checked below as
  // 3478.
  MakePort(rtc::SocketAddress("99.0.0.1", 0),
           RelayCredentials(server_.username(), server_.password()))
      ->PrepareAddress();
  Run(500);
  // The first request is unsigned and serves to fetch realm and nonce; the second is signed with
  // them.
  ASSERT_EQ(2u, server_.requests().size());
  EXPECT_FALSE(server_.requests()[0].authenticated);
  EXPECT_TRUE(server_.requests()[1].authenticated);
  EXPECT_EQ(3478, port_->server_address().address.port());
  ASSERT_EQ(1u, port_->Candidates().size());
  const Candidate& c = port_->Candidates()[0];
  EXPECT_EQ(RELAY_PORT_TYPE, c.type());
  EXPECT_EQ(UDP_PROTOCOL_NAME, c.protocol());
  EXPECT_EQ(rtc::SocketAddress("99.0.0.1", 49152), c.address());
  EXPECT_EQ(port_->socket()->GetLocalAddress(), c.related_address());
  // Type preference 2 for a UDP server.
  EXPECT_EQ(2u, c.priority() >> 24);
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
  EXPECT_EQ(server_.realm(), port_->realm());
}

TEST_F(TurnPortTest, SecondChallengeAfterCredentialsIsAnError) {
  // The first 401 is the normal challenge to the unsigned request. The second one answers a signed
  // request, so the credentials themselves were refused; asking again would go round in circles,
  // and the port stops after 2 requests with one error.
  server_.QueueError(TURN_ALLOCATE_REQUEST, STUN_ERROR_UNAUTHORIZED);
  server_.QueueError(TURN_ALLOCATE_REQUEST, STUN_ERROR_UNAUTHORIZED);
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_EQ(2, server_.Count(TURN_ALLOCATE_REQUEST));
  EXPECT_EQ(1, errors_);
  EXPECT_TRUE(port_->Candidates().empty());
}

TEST_F(TurnPortTest, TryAlternateMovesToTheOtherServer) {
  ScriptedTurnServer other(&factory_, rtc::SocketAddress("99.0.0.2", 3478));
  // Meets the first, unsigned allocate, so the port leaves this server without ever having signed
  // a request to it.
  server_.QueueAnswer(TURN_ALLOCATE_REQUEST,
                      {STUN_ERROR_TRY_ALTERNATE, true, other.address()});
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_EQ(other.address(), port_->server_address().address);
  // The redirection brought realm and nonce: signed at once.
  ASSERT_EQ(1, other.Count(TURN_ALLOCATE_REQUEST));
  EXPECT_TRUE(other.requests()[0].authenticated);
  EXPECT_TRUE(port_->connected());
  EXPECT_EQ(1, completes_);
}

TEST_F(TurnPortTest, RedirectionLoopEndsAtTheSecondRedirection) {
  ScriptedTurnServer other(&factory_, rtc::SocketAddress("99.0.0.2", 3478));
  server_.QueueAnswer(TURN_ALLOCATE_REQUEST,
                      {STUN_ERROR_TRY_ALTERNATE, true, other.address()});
  other.QueueAnswer(TURN_ALLOCATE_REQUEST,
                    {STUN_ERROR_TRY_ALTERNATE, true, server_.address()});
  rtc::LogCapture log(rtc::LS_WARNING);
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_EQ(1, errors_);
  EXPECT_TRUE(log.Contains("Redirection to [99.0.0.1:3478] ignored"));
}

TEST_F(TurnPortTest, AllocationMismatchIsRetriedTwiceOnFreshSockets) {
  // One first attempt and two retries use up the three errors. The third mismatch is final, which
  // gives 3 requests but a single error signal.
  for (int i = 0; i < 3; ++i)
    server_.QueueError(TURN_ALLOCATE_REQUEST, STUN_ERROR_ALLOCATION_MISMATCH);
  MakePort()->PrepareAddress();
  Run(1000);
  EXPECT_EQ(3, server_.Count(TURN_ALLOCATE_REQUEST));
  EXPECT_EQ(1, errors_);
}

TEST_F(TurnPortTest, MismatchThenSuccessAllocates) {
  server_.QueueError(TURN_ALLOCATE_REQUEST, STUN_ERROR_ALLOCATION_MISMATCH);
  MakePort()->PrepareAddress();
  Run(1000);
  EXPECT_TRUE(port_->connected());
  EXPECT_EQ(1u, port_->Candidates().size());
  // A mismatch that a retry overcomes stays inside the port and is not signalled.
  EXPECT_EQ(0, errors_);
}

// The refresh falls due 60 s before the lifetime ends; lifetimes beyond
// 32-bit milliseconds neither overflow into an immediate refresh nor
// overflow the message delay.
TEST_F(TurnPortTest, RefreshDelayByLifetime) {
  // A delay of -1 means that no refresh is scheduled. The shortest lifetime that gets one is 120
  // s, with 120 - 60 = 60 s to wait. The value 2147484 is the first whole number of seconds that
  // exceeds 2^31 milliseconds.
  struct Case {
    uint32_t lifetime;
    int64_t delay_ms;
  } cases[] = {
      {0, -1},
      {119, -1},
      {120, 60000},
      {600, 540000},
      {3600, 3540000},
      {2147484, 2147424000},
      {4294967295u, 1 << 30},
  };
  for (const Case& c : cases) {
    // The delay is capped at 2^30 = 1073741824 ms, about 12.4 days. For 2147484 s the table holds
    // the uncapped (2147484 - 60) * 1000 = 2147424000, which this line reduces to the cap.
    const int64_t expected =
        c.delay_ms > (1 << 30) ? (1 << 30) : c.delay_ms;
    EXPECT_EQ(expected, TurnPort::RefreshDelayMs(c.lifetime)) << c.lifetime;
  }
}

TEST_F(TurnPortTest, RefreshesOnTheFakeClock) {
  const uint32_t lifetimes[] = {600, 3600, 4294967295u};
  int n = 0;
  for (uint32_t lifetime : lifetimes) {
    SCOPED_TRACE(lifetime);
    // A server of its own each: the release of the last port is on its way.
    ScriptedTurnServer turn(&factory_,
                            rtc::SocketAddress("99.0.0.3", 3478 + n++));
    turn.set_lifetime(lifetime);
    MakePort(turn.address(),
             RelayCredentials(turn.username(), turn.password()))
        ->PrepareAddress();
    Run(500);
    ASSERT_TRUE(port_->connected());
    // The last request so far is the signed allocate, and the refresh delay is measured from it.
    const uint32_t allocated = turn.requests().back().time;
    const int64_t delay = TurnPort::RefreshDelayMs(lifetime);
    // Stops short of the due time and the next Run passes it. For 600 s the delay is 540000 ms:
    // counted from the start of the port, the clock is at 539500 here and at 541500 after the next
    // Run, while the refresh falls due between 540000 and 540500.
    Run(static_cast<int>(delay) - 1000);
    EXPECT_EQ(0, turn.Count(TURN_REFRESH_REQUEST));
    Run(2000);
    ASSERT_EQ(1, turn.Count(TURN_REFRESH_REQUEST));
    const ScriptedTurnServer::Request& refresh = turn.requests().back();
    EXPECT_EQ(delay, static_cast<int64_t>(refresh.time - allocated));
    EXPECT_TRUE(refresh.authenticated);
    // Different from the 0 that marks a release, as in DestroyReleasesTheAllocationOnce.
    EXPECT_EQ(-1, refresh.lifetime);
    // Destroyed while its server is still in scope; turn ends with this round of the loop.
    port_.reset();
  }
}

TEST_F(TurnPortTest, ShortLifetimeGivesCandidateButNoRefresh) {
  // One second below the shortest lifetime that is refreshed. The allocation itself still counts
  // as a success, so the candidate is offered.
  server_.set_lifetime(119);
  rtc::LogCapture log(rtc::LS_WARNING);
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_EQ(1u, port_->Candidates().size());
  // Ten minutes, far beyond the 119 s, to show that no refresh comes late either.
  Run(600000);
  EXPECT_EQ(0, server_.Count(TURN_REFRESH_REQUEST));
  EXPECT_TRUE(log.Contains("too short, lifetime=119"));
}

TEST_F(TurnPortTest, StaleNonceOnRefreshRetriesWithTheNewNonce) {
  Allocated();
  // Changes the nonce the server hands out from now on. The queued 438 delivers it to the port,
  // which must take it over and sign the refresh again.
  server_.set_nonce("nonce-2");
  server_.QueueError(TURN_REFRESH_REQUEST, STUN_ERROR_STALE_NONCE);
  // With a lifetime of 600 s the refresh falls due after 540 s, so 541 s covers it and its
  // immediate retry but not a further refresh.
  Run(541000);
  EXPECT_EQ(2, server_.Count(TURN_REFRESH_REQUEST));
  EXPECT_EQ("nonce-2", port_->nonce());
  EXPECT_TRUE(server_.requests().back().authenticated);
}

// Error answers without ERROR-CODE are failures of their kind.
TEST_F(TurnPortTest, ErrorResponsesWithoutErrorCode) {
  server_.QueueError(TURN_ALLOCATE_REQUEST, 500, false);
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_EQ(1, errors_);

  ScriptedTurnServer turn(&factory_, rtc::SocketAddress("99.0.0.4", 3478));
  MakePort(turn.address(), RelayCredentials(turn.username(), turn.password()))
      ->PrepareAddress();
  Run(500);
  ASSERT_TRUE(port_->connected());
  // Queues are kept per request type, so these three do not have to be met in this order:
  // permission comes first, then the binding, and the refresh only in the long Run at the end.
  turn.QueueError(TURN_REFRESH_REQUEST, 500, false);
  turn.QueueError(TURN_CREATE_PERMISSION_REQUEST, 500, false);
  turn.QueueError(TURN_CHANNEL_BIND_REQUEST, 500, false);
  port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  Run(100);
  ASSERT_EQ(1u, permission_results_.size());
  // The answer holds no code to pass on, so the port reports this one in its place.
  EXPECT_EQ(STUN_ERROR_GLOBAL_FAILURE, permission_results_[0]);
  port_->SendTo("x", 1, rtc::SocketAddress("55.0.0.1", 5000),
                rtc::PacketOptions(), true);
  Run(100);
  // The failed binding leaves the entry in BINDING; it neither becomes bound nor disappears.
  EXPECT_EQ(TurnEntry::STATE_BINDING,
            port_->FindEntry(rtc::SocketAddress("55.0.0.1", 5000))->state());
  // Twenty minutes hold room for several refreshes, yet the count stays at 1: after a failed
  // refresh the port schedules no other.
  Run(1200000);
  EXPECT_EQ(1, turn.Count(TURN_REFRESH_REQUEST));
}

TEST_F(TurnPortTest, UnsignedSuccessIsDroppedAndTheAllocateTimesOut) {
  // The server answers the signed allocate with a success that lacks the signature. The port
  // treats it as if nothing had arrived, so neither a candidate nor an error appears after 500 ms.
  server_.set_unsigned_success(true);
  MakePort()->PrepareAddress();
  Run(500);
  EXPECT_TRUE(port_->Candidates().empty());
  EXPECT_EQ(0, errors_);
  // The error comes from the timeout of the unanswered request, hence the long Run.
  Run(10000);
  EXPECT_EQ(1, errors_);
}

TEST_F(TurnPortTest, DestroyReleasesTheAllocationOnce) {
  Allocated();
  port_.reset();
  // Much longer than the release needs. With the port gone nothing is left to repeat it, and the
  // count stays at 1.
  Run(10000);
  ASSERT_EQ(1, server_.Count(TURN_REFRESH_REQUEST));
  // In TURN a refresh with lifetime 0 asks the server to delete the allocation.
  EXPECT_EQ(0, server_.requests().back().lifetime);
  EXPECT_TRUE(server_.requests().back().authenticated);
}

TEST_F(TurnPortTest, ChannelNumbersGrowAndAreNeverReused) {
  Allocated();
  Connection* a =
      port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(a);
  EXPECT_EQ(0x4000, port_->FindEntry(rtc::SocketAddress("55.0.0.1", 5000))
                        ->channel_id());
  // The connection and its entry go away only once the thread runs, so the entry count is read
  // after the Run.
  a->Destroy();
  Run(10);
  EXPECT_EQ(0u, port_->entry_count());
  port_->CreateConnection(Peer("55.0.0.2", 5000), PortInterface::FROM_MESSAGE);
  // The number 0x4000 is not given out again although its entry is gone: the server may still hold
  // that channel for the first peer, and a TURN channel cannot be bound to another peer while its
  // binding lives.
  EXPECT_EQ(0x4001, port_->FindEntry(rtc::SocketAddress("55.0.0.2", 5000))
                        ->channel_id());
}

TEST_F(TurnPortTest, SecondConnectionToOnePeerReusesItsEntry) {
  Allocated();
  Candidate peer = Peer("55.0.0.1", 5000);
  Connection* first =
      port_->CreateConnection(peer, PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(first);
  // Connected before the second connection is created, because that call is what replaces the
  // first.
  first->SignalDestroyed.connect(this, &TurnPortTest::OnConnDestroyed);
  Connection* second =
      port_->CreateConnection(peer, PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(second);
  Run(100);
  // The first is replaced and freed, not left out of the port's reach; the
  // peer's entry stays with the second.
  EXPECT_EQ((std::vector<Connection*>{first}), destroyed_);
  EXPECT_EQ(second, port_->GetConnection(peer.address()));
  EXPECT_EQ(1u, port_->entry_count());
  // The permission belongs to the peer's entry and not to a connection, so the second connection
  // sends no request of its own.
  EXPECT_EQ(1, server_.Count(TURN_CREATE_PERMISSION_REQUEST));
}

TEST_F(TurnPortTest, ConnectionBeforeAllocationIsNullButAsksPermission) {
  MakePort()->PrepareAddress();
  // There is no relay address yet, so the caller gets null and has to cope with it. The entry is
  // kept all the same, and its permission request goes out without waiting for the allocation.
  EXPECT_EQ(nullptr, port_->CreateConnection(Peer("55.0.0.1", 5000),
                                             PortInterface::FROM_MESSAGE));
  EXPECT_EQ(1u, port_->entry_count());
  Run(100);
  EXPECT_EQ(1, server_.Count(TURN_CREATE_PERMISSION_REQUEST));
}

TEST_F(TurnPortTest, PermissionAskedBeforeTheFirstSocketGoesOutLater) {
  rtc::LogCapture log(rtc::LS_ERROR);
  MakePort();
  // PrepareAddress has not run, so there is no socket and the permission request cannot leave. The
  // failed send is logged, but the request is not lost.
  EXPECT_EQ(nullptr, port_->CreateConnection(Peer("55.0.0.1", 5000),
                                             PortInterface::FROM_MESSAGE));
  EXPECT_TRUE(log.Contains("Failed to send TURN message"));
  port_->PrepareAddress();
  Run(2000);
  EXPECT_TRUE(port_->connected());
  // At least one and not exactly one: the request is repeated until it is answered, and the number
  // of repeats does not matter here.
  EXPECT_LE(1, server_.Count(TURN_CREATE_PERMISSION_REQUEST));
}

TEST_F(TurnPortTest, ChannelNumbersRunningOutFailTheNewEntryCleanly) {
  Allocated();
  // Leaves two numbers, 0x7FFE and 0x7FFF. The latter is the last one the port gives out, so the
  // third peer finds none.
  port_->set_next_channel_number_for_testing(0x7FFE);
  ASSERT_TRUE(port_->CreateConnection(Peer("55.0.0.1", 5000),
                                      PortInterface::FROM_MESSAGE));
  ASSERT_TRUE(port_->CreateConnection(Peer("55.0.0.2", 5000),
                                      PortInterface::FROM_MESSAGE));
  EXPECT_EQ(0x7FFF, port_->FindEntry(rtc::SocketAddress("55.0.0.2", 5000))
                        ->channel_id());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(nullptr, port_->CreateConnection(Peer("56.0.0.1", 5000),
                                             PortInterface::FROM_MESSAGE));
  // The refused peer leaves no half-made entry behind.
  EXPECT_EQ(2u, port_->entry_count());
  // The peers that have a channel keep working.
  Run(100);
  // One request for each of the two peers with a channel; none was sent for the refused one.
  EXPECT_EQ(2, server_.Count(TURN_CREATE_PERMISSION_REQUEST));
  EXPECT_TRUE(log.Contains("No TURN channel number left"));
}

TEST_F(TurnPortTest, PingsUseIndicationsAndDataBindsTheChannel) {
  Allocated();
  const rtc::SocketAddress peer("55.0.0.1", 5000);
  port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  // Waits for the permission before anything is sent to the peer.
  Run(100);
  // A ping: an indication, no binding.
  EXPECT_EQ(4, port_->SendTo("ping", 4, peer, rtc::PacketOptions(), false));
  Run(100);
  // The last argument of SendTo decides: false marks a ping and leaves the channel alone, true
  // marks data and starts a binding when there is none.
  EXPECT_EQ(0, server_.Count(TURN_CHANNEL_BIND_REQUEST));
  // Data while the binding is pending: still indications.
  server_.QueueSilence(TURN_CHANNEL_BIND_REQUEST);
  EXPECT_EQ(5, port_->SendTo("data1", 5, peer, rtc::PacketOptions(), true));
  EXPECT_EQ(5, port_->SendTo("data2", 5, peer, rtc::PacketOptions(), true));
  Run(50);
  // The server swallowed the first binding request, so 50 ms later the entry is still waiting, and
  // both packets had to go as indications.
  EXPECT_EQ(TurnEntry::STATE_BINDING, port_->FindEntry(peer)->state());
  // The retransmitted binding is answered.
  Run(500);
  EXPECT_EQ(TurnEntry::STATE_BOUND, port_->FindEntry(peer)->state());
  EXPECT_EQ(5, port_->SendTo("data3", 5, peer, rtc::PacketOptions(), true));
  Run(100);
  const std::vector<ScriptedTurnServer::Data>& data = server_.data();
  ASSERT_EQ(4u, data.size());
  // The entries are ping, data1, data2 and data3. The first three came as indications, recorded
  // with channel -1 and an explicit peer address.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(-1, data[i].channel);
    EXPECT_EQ(peer, data[i].peer);
  }
  EXPECT_EQ("ping", data[0].bytes);
  EXPECT_EQ(0x4000, data[3].channel);
  EXPECT_EQ("data3", data[3].bytes);
  // Bound again every 4 minutes.
  int binds = server_.Count(TURN_CHANNEL_BIND_REQUEST);
  // A TURN channel binding lapses after 10 minutes and a permission after 5, so renewing at 4
  // minutes keeps both alive.
  Run(240000);
  EXPECT_EQ(binds + 1, server_.Count(TURN_CHANNEL_BIND_REQUEST));
}

TEST_F(TurnPortTest, SendToWithoutEntryOrAllocation) {
  MakePort();
  const rtc::SocketAddress peer("55.0.0.1", 5000);
  // No entry exists for this peer, and the result is 0 bytes sent, not -1.
  EXPECT_EQ(0, port_->SendTo("x", 1, peer, rtc::PacketOptions(), true));
  port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  // CreateConnection returned null but left an entry, so this call gets further and fails for want
  // of an allocation. Then the result is -1 and GetError() holds the reason.
  EXPECT_EQ(-1, port_->SendTo("x", 1, peer, rtc::PacketOptions(), true));
  EXPECT_EQ(10035, port_->GetError());
}

TEST_F(TurnPortTest, ReceivedChannelDataAndIndications) {
  Allocated();
  Connection* conn = port_->CreateConnection(Peer("55.0.0.1", 5000),
                                             PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(conn);
  conn->SignalReadPacket.connect(this, &TurnPortTest::OnConnPacket);
  conn->ReceivedPing();  // readable: data goes up
  // Dropped: a length beyond the bytes, an unknown channel, an IP without
  // permission.
  server_.SendRaw(std::string("\x40\x00\x00\x09", 4) + "short");
  // The raw frame before this one announces 9 bytes but brings the 5 of "short". This one is well
  // formed, but the only peer was given 0x4000, so 0x4001 belongs to nobody.
  server_.SendChannelData(0x4001, "other", 0);
  server_.SendDataIndication(rtc::SocketAddress("66.0.0.1", 5000), "nope");
  Run(100);
  EXPECT_TRUE(packets_.empty());
  EXPECT_TRUE(conn_packets_.empty());
  // Accepted: padding after the frame (to the peer's connection), and an
  // indication from the peer's IP on another port (to the port).
  server_.SendChannelData(0x4000, "hello", 3);
  server_.SendDataIndication(rtc::SocketAddress("55.0.0.1", 6000), "world");
  Run(100);
  ASSERT_EQ(1u, conn_packets_.size());
  EXPECT_EQ("hello", conn_packets_[0]);
  ASSERT_EQ(1u, packets_.size());
  EXPECT_EQ("world", packets_[0]);
  EXPECT_EQ(rtc::SocketAddress("55.0.0.1", 6000), packet_from_);
}

TEST_F(TurnPortTest, PacketsFromElsewhereAreDiscarded) {
  Allocated();
  port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  // Only lends its address; it takes no part in the exchange.
  ScriptedTurnServer stranger(&factory_, rtc::SocketAddress("99.0.0.9", 3478));
  rtc::LogCapture log(rtc::LS_WARNING);
  // The length 4 is given explicitly because the header holds zero bytes, at which a plain C
  // string would end. The frame is valid, with channel 0x4000, length 2 and payload "hi", so the
  // sender's address is the only ground for dropping it.
  std::string frame = std::string("\x40\x00\x00\x02", 4) + "hi";
  port_->OnReadPacket(nullptr, frame.data(), frame.size(),
                      stranger.address(), rtc::PacketTime());
  EXPECT_TRUE(packets_.empty());
  EXPECT_TRUE(log.Contains("Discarding TURN message from unknown address:"));
}

TEST_F(TurnPortTest, StaleNonceOnChannelBindRetriesTheBinding) {
  Allocated();
  const rtc::SocketAddress peer("55.0.0.1", 5000);
  port_->CreateConnection(Peer("55.0.0.1", 5000), PortInterface::FROM_MESSAGE);
  Run(100);
  server_.set_nonce("nonce-3");
  server_.QueueError(TURN_CHANNEL_BIND_REQUEST, STUN_ERROR_STALE_NONCE);
  // Sent as data, so it starts the binding. The 438 makes the port adopt nonce-3 and ask again,
  // which gives 2 requests before the entry is bound.
  port_->SendTo("data", 4, peer, rtc::PacketOptions(), true);
  Run(100);
  EXPECT_EQ(2, server_.Count(TURN_CHANNEL_BIND_REQUEST));
  EXPECT_EQ(TurnEntry::STATE_BOUND, port_->FindEntry(peer)->state());
  EXPECT_EQ("nonce-3", port_->nonce());
}

// A challenge without realm or nonce leaves the port waiting: no second
// allocate, no error, until the first request times out.
TEST_F(TurnPortTest, ChallengeWithoutRealmOrNonceWaits) {
  ScriptedTurnServer bare(&factory_, rtc::SocketAddress("99.0.0.5", 3478));
  // An error answer of the scripted server carries realm and nonce; a
  // hand-made 401 carries neither.
  MakePort(bare.address(), RelayCredentials(bare.username(), bare.password()));
  // The server records the request but does not answer it, which leaves the hand-made 401 as the
  // only reply.
  bare.QueueSilence(TURN_ALLOCATE_REQUEST);
  rtc::LogCapture log(rtc::LS_WARNING);
  port_->PrepareAddress();
  // Long enough for the request to arrive. Its transaction id is needed below, since a response
  // with any other id would match no pending request.
  Run(10);
  TurnMessage challenge;
  challenge.SetType(GetStunErrorResponseType(TURN_ALLOCATE_REQUEST));
  challenge.SetTransactionID(bare.last_transaction_id());
  challenge.AddAttribute(new StunErrorCodeAttribute(
      STUN_ATTR_ERROR_CODE, STUN_ERROR_UNAUTHORIZED, "Unauthorized"));
  rtc::ByteBuffer buf;
  challenge.Write(&buf);
  bare.SendRaw(std::string(buf.Data(), buf.Length()));
  Run(100);
  EXPECT_TRUE(log.Contains("Missing STUN_ATTR_REALM attribute in "
                           "allocate unauthorized response."));
  // Still the first allocate: without a realm the port cannot sign a second one.
  EXPECT_EQ(1, bare.Count(TURN_ALLOCATE_REQUEST));
  EXPECT_EQ(0, errors_);
}

// On a shared socket the binding answers belong to the UDP port.
TEST_F(TurnPortTest, SharedSocketIgnoresBindingResponses) {
  std::unique_ptr<rtc::AsyncPacketSocket> shared(
      factory_.CreateUdpSocket(rtc::SocketAddress(IP("10.0.0.1"), 0), 0, 0));
  port_.reset(TurnPort::Create(
      &thread_, &factory_, &network_, shared.get(), kUfrag, kPwd,
      ProtocolAddress(server_.address(), PROTO_UDP),
      RelayCredentials(server_.username(), server_.password()), 0, ""));
  EXPECT_EQ("", port_->Type());
  rtc::LogCapture log(rtc::LS_VERBOSE);
  StunMessage binding;
  binding.SetType(STUN_BINDING_RESPONSE);
  // A STUN transaction id has 12 bytes, and this text has exactly 12 characters.
  binding.SetTransactionID("binding-resp");
  rtc::ByteBuffer buf;
  binding.Write(&buf);
  // The result is true although the message is ignored, so the return value does not tell the two
  // apart; the log line does.
  EXPECT_TRUE(port_->HandleIncomingPacket(shared.get(), buf.Data(),
                                          buf.Length(), server_.address(),
                                          rtc::PacketTime()));
  EXPECT_TRUE(
      log.Contains("Ignoring STUN binding response message on shared socket."));
}

TEST_F(TurnPortTest, ServerNameIsResolvedFirst) {
  testing::ScriptedResolverFactory names(&thread_);
  // Only this name is known to the resolver, so the lookup of the second case fails.
  names.AddName("turn.test", IP("99.0.0.1"));
  struct Case {
    const char* name;
    bool resolves;
  } cases[] = {{"turn.test", true}, {"nowhere.test", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_ = completes_ = 0;
    // Built here and not through MakePort, which would pass factory_ in place of the resolving
    // factory.
    port_.reset(TurnPort::Create(
        &thread_, &names, &network_, IP("10.0.0.1"), 0, 0, kUfrag, kPwd,
        ProtocolAddress(rtc::SocketAddress(c.name, 0), PROTO_UDP),
        RelayCredentials(server_.username(), server_.password()), 0, ""));
    port_->SignalPortComplete.connect(this, &TurnPortTest::OnComplete);
    port_->SignalPortError.connect(this, &TurnPortTest::OnError);
    port_->PrepareAddress();
    Run(500);
    EXPECT_EQ(c.resolves, port_->connected());
    EXPECT_EQ(c.resolves ? 0 : 1, errors_);
    if (c.resolves) {
      EXPECT_EQ(server_.address(), port_->server_address().address);
    }
  }
}

}  // namespace
}  // namespace cricket
