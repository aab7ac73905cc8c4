#include "webrtc/ice/base/connection.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/port.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"

namespace cricket {
namespace {

const char kLocalUfrag[] = "lfrag";
const char kLocalPwd[] = "lpassword-lpassword-lpas";
const char kRemoteUfrag[] = "rfrag";
const char kRemotePwd[] = "rpassword-rpassword-rpas";

class ConnectionTest : public testing::PortTestBase {
 protected:
  ConnectionTest() : remote_addr_("10.0.0.2", 5000) {}

  void SetUp() override {
    port_.reset(MakePort("10.0.0.1", kLocalUfrag, kLocalPwd, ICEPROTO_RFC5245));
    port_->SetIceRole(ICE_ROLE_CONTROLLING);
    port_->SetIceTiebreaker(1000);
    port_->SignalRoleConflict.connect(this, &ConnectionTest::OnRoleConflict);
    conn_ = Connect(port_.get(), remote_addr_);
  }

  Connection* Connect(TestPort* port, const rtc::SocketAddress& addr) {
    Candidate remote(1, "udp", addr, 0x64000000, kRemoteUfrag, kRemotePwd,
                     "local", 0, "1");
    Connection* conn =
        port->CreateConnection(remote, PortInterface::FROM_OTHER_PORT);
    conn->SignalStateChange.connect(this, &ConnectionTest::OnStateChange);
    conn->SignalDestroyed.connect(this, &ConnectionTest::OnDestroyed);
    conn->SignalReadPacket.connect(this, &ConnectionTest::OnReadPacket);
    return conn;
  }

  void OnRoleConflict(PortInterface*) { ++role_conflicts_; }
  void OnStateChange(Connection*) { ++state_changes_; }
  void OnDestroyed(Connection* conn) {
    ++destroyed_;
    if (conn == conn_)
      conn_ = nullptr;
  }
  void OnReadPacket(Connection*, const char* data, size_t size,
                    const rtc::PacketTime&) {
    data_.emplace_back(data, size);
  }

  // The checks the port sent, in order, parsed.
  std::unique_ptr<IceStunMessage> LastCheck() { return port_->last_stun_msg(); }

  // An answer to the check |id| from the peer.
  std::string Answer(const std::string& id,
                     int type = STUN_BINDING_RESPONSE,
                     const std::string& pwd = kRemotePwd,
                     const rtc::SocketAddress& mapped = rtc::SocketAddress(
                         "10.0.0.1", 0),
                     int error_code = 0) {
    rtc::SocketAddress m = mapped;
    if (m.port() == 0)
      m.SetPort(port_->local_address().port());
    return Build(type, "", pwd, true,
                 [&](StunMessage* msg) {
                   if (type == STUN_BINDING_RESPONSE) {
                     msg->AddAttribute(new StunXorAddressAttribute(
                         STUN_ATTR_XOR_MAPPED_ADDRESS, m));
                   } else if (error_code != 0) {
                     msg->AddAttribute(new StunErrorCodeAttribute(
                         STUN_ATTR_ERROR_CODE, error_code, "x"));
                   }
                 },
                 id);
  }

  void Deliver(const std::string& bytes) {
    conn_->OnReadPacket(bytes.data(), bytes.size(), rtc::PacketTime());
  }

  // Pings and answers the first check: the connection is writable.
  void MakeWritable() {
    conn_->Ping(rtc::Time());
    Deliver(Answer(conn_->pings_since_last_response()[0].id));
    ASSERT_TRUE(conn_->writable());
  }

  std::unique_ptr<TestPort> port_;
  Connection* conn_ = nullptr;
  rtc::SocketAddress remote_addr_;
  int role_conflicts_ = 0;
  int state_changes_ = 0;
  int destroyed_ = 0;
  std::vector<std::string> data_;
};

TEST_F(ConnectionTest, FirstPingSendsThreeChecks) {
  uint32_t start = rtc::Time();
  conn_->Ping(start);
  EXPECT_EQ(Connection::STATE_INPROGRESS, conn_->state());
  EXPECT_EQ(1, port_->sent_packets());
  ASSERT_EQ(3u, conn_->pings_since_last_response().size());
  EXPECT_EQ(start, conn_->pings_since_last_response()[0].sent_time);
  EXPECT_EQ(start + 37, conn_->pings_since_last_response()[1].sent_time);
  EXPECT_EQ(start + 111, conn_->pings_since_last_response()[2].sent_time);
  // A message due exactly at the end of a run waits for the next one.
  Run(36);
  EXPECT_EQ(1, port_->sent_packets());
  Run(2);
  EXPECT_EQ(2, port_->sent_packets());
  Run(72);
  EXPECT_EQ(2, port_->sent_packets());
  Run(2);
  EXPECT_EQ(3, port_->sent_packets());
  // Three different transaction ids.
  const auto& pings = conn_->pings_since_last_response();
  EXPECT_NE(pings[0].id, pings[1].id);
  EXPECT_NE(pings[1].id, pings[2].id);
  EXPECT_EQ(pings[2].id, LastCheck()->transaction_id());

  // Once writable, one check per ping.
  Deliver(Answer(pings[0].id));
  ASSERT_TRUE(conn_->writable());
  EXPECT_TRUE(conn_->pings_since_last_response().empty());
  port_->ClearSent();
  conn_->Ping(rtc::Time());
  Run(200);
  EXPECT_EQ(1, port_->sent_packets());
  EXPECT_EQ(1u, conn_->pings_since_last_response().size());
}

TEST_F(ConnectionTest, ChecksCarryTheStandardAttributes) {
  port_->set_send_retransmit_count_attribute(true);
  conn_->SetUseCandidateAttr(true);
  conn_->Ping(rtc::Time());
  std::unique_ptr<IceStunMessage> check = LastCheck();
  ASSERT_TRUE(check);
  const std::string& bytes = port_->last_packet();
  EXPECT_EQ(STUN_BINDING_REQUEST, check->type());
  EXPECT_EQ("rfrag:lfrag", check->GetByteString(STUN_ATTR_USERNAME)->GetString());
  EXPECT_EQ(1000u, check->GetUInt64(STUN_ATTR_ICE_CONTROLLING)->value());
  EXPECT_NE(nullptr, check->GetByteString(STUN_ATTR_USE_CANDIDATE));
  EXPECT_EQ(0u, check->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());
  EXPECT_EQ((conn_->LocalCandidate().priority() & 0x00FFFFFF) | (110u << 24),
            check->GetUInt32(STUN_ATTR_PRIORITY)->value());
  EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(bytes.data(), bytes.size(),
                                                    kRemotePwd));
  EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
  EXPECT_EQ(remote_addr_, port_->last_destination());
  Run(112);
  // The third check counts the two before it.
  EXPECT_EQ(2u, LastCheck()->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());

  port_->SetIceRole(ICE_ROLE_CONTROLLED);
  conn_->Ping(rtc::Time());
  check = LastCheck();
  EXPECT_EQ(1000u, check->GetUInt64(STUN_ATTR_ICE_CONTROLLED)->value());
  EXPECT_EQ(nullptr, check->GetUInt64(STUN_ATTR_ICE_CONTROLLING));
}

TEST_F(ConnectionTest, RttIsSmoothedFrom3000) {
  EXPECT_EQ(3000u, conn_->rtt());
  conn_->Ping(rtc::Time());
  clock_.AdvanceMs(100);
  Deliver(Answer(conn_->pings_since_last_response()[0].id));
  EXPECT_EQ(2275u, conn_->rtt());
  conn_->Ping(rtc::Time());
  clock_.AdvanceMs(100);
  Deliver(Answer(conn_->pings_since_last_response()[0].id));
  EXPECT_EQ(1731u, conn_->rtt());
  EXPECT_EQ(Connection::STATE_SUCCEEDED, conn_->state());
  EXPECT_NE(std::string::npos, conn_->ToString().find("|1731]"));
}

TEST_F(ConnectionTest, UnreliableAfterFivePingsAndFiveSeconds) {
  struct Case {
    uint32_t first_age;  // ms between the first pending ping and now
    bool unreliable;
  } cases[] = {{5001, true}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_age);
    SetUp();
    MakeWritable();
    // The RTT is still large: the clamped estimate is 3000 ms.
    uint32_t t = rtc::Time();
    for (uint32_t i = 0; i < 5; ++i)
      conn_->Ping(t + i);
    ASSERT_EQ(5u, conn_->pings_since_last_response().size());
    conn_->UpdateState(t + c.first_age);
    EXPECT_EQ(c.unreliable ? Connection::STATE_WRITE_UNRELIABLE
                           : Connection::STATE_WRITABLE,
              conn_->write_state());
  }
  // Four pending pings are never enough.
  SetUp();
  MakeWritable();
  uint32_t t = rtc::Time();
  for (uint32_t i = 0; i < 4; ++i)
    conn_->Ping(t);
  conn_->UpdateState(t + 20000);
  EXPECT_EQ(Connection::STATE_WRITABLE, conn_->write_state());
}

TEST_F(ConnectionTest, FifthPingMustBeOlderThanTheRtt) {
  MakeWritable();
  uint32_t t = rtc::Time();
  for (uint32_t i = 0; i < 4; ++i)
    conn_->Ping(t);
  conn_->Ping(t + 4000);
  // 4000 + 3000 is not before 6000.
  conn_->UpdateState(t + 6000);
  EXPECT_EQ(Connection::STATE_WRITABLE, conn_->write_state());
  conn_->UpdateState(t + 7001);
  EXPECT_EQ(Connection::STATE_WRITE_UNRELIABLE, conn_->write_state());
}

TEST_F(ConnectionTest, TimesOutAfter15sAndDeletesItself) {
  rtc::LogCapture log(rtc::LS_INFO);
  uint32_t t = rtc::Time();
  conn_->Ping(t);
  conn_->UpdateState(t + 15000);
  EXPECT_EQ(Connection::STATE_WRITE_INIT, conn_->write_state());
  conn_->UpdateState(t + 15001);
  EXPECT_EQ(Connection::STATE_WRITE_TIMEOUT, conn_->write_state());
  EXPECT_TRUE(log.Contains("Timed out after 15001 ms without a response"));
  // Deletion is deferred to a message.
  EXPECT_EQ(0, destroyed_);
  EXPECT_EQ(conn_, port_->GetConnection(remote_addr_));
  Run(1);
  EXPECT_EQ(1, destroyed_);
  EXPECT_EQ(nullptr, port_->GetConnection(remote_addr_));
  EXPECT_TRUE(log.Contains("Connection deleted due to read or write timeout"));
}

TEST_F(ConnectionTest, UnreliableConnectionTimesOutToo) {
  MakeWritable();
  conn_->ReceivedPing();  // readable: it stays after the time-out
  uint32_t t = rtc::Time();
  for (uint32_t i = 0; i < 5; ++i)
    conn_->Ping(t);
  conn_->UpdateState(t + 15001);
  EXPECT_EQ(Connection::STATE_WRITE_TIMEOUT, conn_->write_state());
  Run(1);
  EXPECT_EQ(0, destroyed_);
}

TEST_F(ConnectionTest, OnlyTheLegacyDialectTimesOutReading) {
  for (IceProtocolType protocol : {ICEPROTO_RFC5245, ICEPROTO_LEGACY}) {
    SCOPED_TRACE(protocol);
    SetUp();
    port_->SetIceProtocolType(protocol);
    conn_->ReceivedPing();
    uint32_t t = rtc::Time();
    conn_->UpdateState(t + 29999);
    EXPECT_EQ(Connection::STATE_READABLE, conn_->read_state());
    conn_->UpdateState(t + 30000);
    EXPECT_EQ(protocol == ICEPROTO_LEGACY ? Connection::STATE_READ_TIMEOUT
                                          : Connection::STATE_READABLE,
              conn_->read_state());
  }
}

TEST_F(ConnectionTest, SendIsRefusedUntilWritable) {
  rtc::PacketOptions options;
  EXPECT_EQ(-1, conn_->Send("data", 4, options));
  EXPECT_EQ(rtc::kWsaEWouldBlock, conn_->GetError());
  EXPECT_EQ(0u, conn_->sent_total_packets());
  MakeWritable();
  port_->ClearSent();
  EXPECT_EQ(4, conn_->Send("data", 4, options));
  EXPECT_EQ("data", port_->last_packet());
  EXPECT_EQ(1u, conn_->sent_total_packets());
  EXPECT_EQ(4u, conn_->sent_total_bytes());
  port_->set_send_error(rtc::kWsaEHostUnreach);
  EXPECT_EQ(-1, conn_->Send("data", 4, options));
  EXPECT_EQ(rtc::kWsaEHostUnreach, conn_->GetError());
  EXPECT_EQ(1u, conn_->sent_discarded_packets());
  port_->set_send_error(0);
  conn_->ReceivedPing();  // readable, so pruning does not delete it
  conn_->Prune();
  EXPECT_EQ(Connection::STATE_WRITE_TIMEOUT, conn_->write_state());
  EXPECT_EQ(-1, conn_->Send("data", 4, options));
  EXPECT_EQ(rtc::kWsaEWouldBlock, conn_->GetError());
}

TEST_F(ConnectionTest, LearnsPeerReflexiveCandidate) {
  size_t before = port_->Candidates().size();
  rtc::SocketAddress mapped("192.0.2.7", 40000);
  conn_->Ping(rtc::Time());
  int changes = state_changes_;
  std::unique_ptr<IceStunMessage> check = LastCheck();
  Deliver(Answer(check->transaction_id(), STUN_BINDING_RESPONSE, kRemotePwd,
                 mapped));
  ASSERT_EQ(before + 1, port_->Candidates().size());
  const Candidate& prflx = conn_->LocalCandidate();
  const Candidate& host = port_->Candidates()[0];
  EXPECT_EQ(&port_->Candidates().back(), &prflx);
  EXPECT_EQ("prflx", prflx.type());
  EXPECT_EQ(mapped, prflx.address());
  EXPECT_EQ(check->GetUInt32(STUN_ATTR_PRIORITY)->value(), prflx.priority());
  EXPECT_EQ(host.address(), prflx.related_address());
  EXPECT_EQ(host.username(), prflx.username());
  EXPECT_EQ(Port::ComputeFoundation("prflx", "udp", host.address()),
            prflx.foundation());
  EXPECT_GT(state_changes_, changes + 1);  // writable, then the candidate

  // An address the port has already: nothing new.
  conn_->Ping(rtc::Time());
  Deliver(Answer(LastCheck()->transaction_id(), STUN_BINDING_RESPONSE,
                 kRemotePwd, mapped));
  EXPECT_EQ(before + 1, port_->Candidates().size());
}

TEST_F(ConnectionTest, ErrorResponses) {
  // An error response without ERROR-CODE never gets past the port.
  struct Case {
    int code;  // -1: no ERROR-CODE
    bool killed;
    int role_conflicts;
  } cases[] = {
      {401, false, 0}, {420, false, 0}, {430, false, 0}, {500, false, 0},
      {487, false, 1}, {400, true, 0},  {600, true, 0},  {-1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SetUp();
    role_conflicts_ = 0;
    conn_->Ping(rtc::Time());
    std::string id = conn_->pings_since_last_response()[0].id;
    Deliver(Answer(id, STUN_BINDING_ERROR_RESPONSE, kRemotePwd,
                   rtc::SocketAddress(), c.code > 0 ? c.code : 0));
    EXPECT_EQ(c.role_conflicts, role_conflicts_);
    EXPECT_EQ(c.killed ? Connection::STATE_WRITE_TIMEOUT
                       : Connection::STATE_WRITE_INIT,
              conn_->write_state());
    EXPECT_EQ(c.killed ? Connection::STATE_FAILED : Connection::STATE_INPROGRESS,
              conn_->state());
  }
}

TEST_F(ConnectionTest, ResponsesWithoutTheRightIntegrityAreDropped) {
  conn_->Ping(rtc::Time());
  std::string id = conn_->pings_since_last_response()[0].id;
  Deliver(Answer(id, STUN_BINDING_RESPONSE, "not-the-password"));
  EXPECT_EQ(Connection::STATE_WRITE_INIT, conn_->write_state());
  // A legacy port has no integrity to check.
  port_->SetIceProtocolType(ICEPROTO_LEGACY);
  std::string legacy = Build(STUN_BINDING_RESPONSE, "", "", false, nullptr, id);
  Deliver(legacy);
  EXPECT_TRUE(conn_->writable());
}

TEST_F(ConnectionTest, UnansweredCheckEndsAfterFiveSeconds) {
  rtc::LogCapture log(rtc::LS_VERBOSE);
  MakeWritable();
  conn_->Ping(rtc::Time());
  std::string id = conn_->pings_since_last_response()[0].id;
  Run(4999);
  EXPECT_FALSE(log.Contains("Timing-out STUN ping "));
  Run(2);
  EXPECT_TRUE(log.Contains("Timing-out STUN ping "));
  // The record stays, and a late answer no longer matches a request.
  EXPECT_EQ(1u, conn_->pings_since_last_response().size());
  Deliver(Answer(id));
  EXPECT_EQ(1u, conn_->pings_since_last_response().size());
}

TEST_F(ConnectionTest, DataNeedsAReadableConnection) {
  rtc::LogCapture log(rtc::LS_WARNING);
  Deliver("media");
  EXPECT_TRUE(data_.empty());
  EXPECT_TRUE(
      log.Contains("Received non-STUN packet from an unreadable connection."));
  EXPECT_EQ(Connection::STATE_WRITE_INIT, conn_->write_state());
  conn_->ReceivedPing();
  Deliver("media");
  ASSERT_EQ(1u, data_.size());
  EXPECT_EQ(5u, conn_->recv_total_bytes());
  // Data brings a timed-out connection back to checking.
  MakeWritable();
  uint32_t t = rtc::Time();
  for (int i = 0; i < 5; ++i)
    conn_->Ping(t);
  conn_->UpdateState(t + 15001);
  ASSERT_EQ(Connection::STATE_WRITE_TIMEOUT, conn_->write_state());
  Deliver("media");
  EXPECT_EQ(Connection::STATE_WRITE_INIT, conn_->write_state());
  EXPECT_TRUE(log.Contains("Received a data packet on a timed-out Connection. "
                           "Resetting state to STATE_WRITE_INIT."));
}

TEST_F(ConnectionTest, IndicationsKeepAReadableConnectionAlive) {
  rtc::LogCapture log(rtc::LS_WARNING);
  std::string indication = Build(STUN_BINDING_INDICATION, "", "", true);
  Deliver(indication);
  EXPECT_EQ(Connection::STATE_READ_INIT, conn_->read_state());
  EXPECT_TRUE(log.Contains("Received STUN binding indication "
                           "from an unreadable connection."));
  conn_->ReceivedPing();
  uint32_t first = conn_->last_ping_received();
  clock_.AdvanceMs(500);
  Deliver(indication);
  EXPECT_EQ(first + 500, conn_->last_ping_received());
  EXPECT_EQ(first + 500, conn_->LastReceived());
}

TEST_F(ConnectionTest, ReadyToSendOnlyWhenWritable) {
  int ready = 0;
  struct Counter : public sigslot::has_slots<> {
    void On(Connection*) { ++*count; }
    int* count;
  } counter;
  counter.count = &ready;
  conn_->SignalReadyToSend.connect(&counter, &Counter::On);
  port_->OnReadyToSend();
  EXPECT_EQ(0, ready);
  MakeWritable();
  port_->OnReadyToSend();
  EXPECT_EQ(1, ready);
}

TEST_F(ConnectionTest, ChecksFromThePeerAreAnswered) {
  // A check with the right fragments gets a response and makes the pair
  // readable; a wrong remote fragment gets 401.
  std::string check = Build(STUN_BINDING_REQUEST, "lfrag:rfrag", kLocalPwd,
                            true, [](StunMessage* m) {
                              m->AddAttribute(new StunUInt64Attribute(
                                  STUN_ATTR_ICE_CONTROLLED, 1));
                            });
  Deliver(check);
  EXPECT_TRUE(conn_->readable());
  std::unique_ptr<IceStunMessage> answer = port_->last_stun_msg();
  ASSERT_TRUE(answer);
  EXPECT_EQ(STUN_BINDING_RESPONSE, answer->type());
  EXPECT_EQ(remote_addr_, port_->last_destination());
  std::string stranger = Build(STUN_BINDING_REQUEST, "lfrag:other", kLocalPwd,
                               true);
  Deliver(stranger);
  answer = port_->last_stun_msg();
  ASSERT_TRUE(answer);
  EXPECT_EQ(401, answer->GetErrorCode()->code());
  // A peer-reflexive remote candidate takes its signalled form; the
  // password arrives once.
  conn_->UpdateRemotePassword(kRemoteUfrag, "other");
  EXPECT_EQ(kRemotePwd, conn_->remote_candidate().password());
}

TEST_F(ConnectionTest, PeerReflexiveRemoteLearnsItsSignalledForm) {
  Candidate prflx(1, "udp", rtc::SocketAddress("10.0.0.7", 7), 5,
                  kRemoteUfrag, "", "prflx", 0, "");
  Connection* conn =
      port_->CreateConnection(prflx, PortInterface::FROM_MESSAGE);
  conn->UpdateRemotePassword("wrong", kRemotePwd);
  EXPECT_EQ("", conn->remote_candidate().password());
  conn->UpdateRemotePassword(kRemoteUfrag, kRemotePwd);
  EXPECT_EQ(kRemotePwd, conn->remote_candidate().password());
  Candidate signalled = conn->remote_candidate();
  signalled.set_type("local");
  signalled.set_priority(99);
  signalled.set_foundation("f");
  Candidate other_generation = signalled;
  other_generation.set_generation(1);
  conn->ReplacePeerReflexiveRemote(other_generation);
  EXPECT_EQ("prflx", conn->remote_candidate().type());
  conn->ReplacePeerReflexiveRemote(signalled);
  EXPECT_EQ("local", conn->remote_candidate().type());
  EXPECT_EQ(99u, conn->remote_candidate().priority());
}

TEST_F(ConnectionTest, PairPriority) {
  std::unique_ptr<TestPort> port(
      TestPort::Create(&thread_, &factory_, &network_, IP("10.0.0.1"),
                       kLocalUfrag, kLocalPwd));
  // An unspecified address has precedence 0: priority 0x7E0000FF.
  port->AddAddress(rtc::SocketAddress(), rtc::SocketAddress(),
                   rtc::SocketAddress(), "udp", "", "local", 126, 0, false);
  ASSERT_EQ(0x7E0000FFu, port->Candidates()[0].priority());
  Candidate remote(1, "udp", remote_addr_, 0x640000FF, kRemoteUfrag,
                   kRemotePwd, "local", 0, "1");
  Connection* conn =
      port->CreateConnection(remote, PortInterface::FROM_OTHER_PORT);
  EXPECT_EQ(0u, conn->PairPriority());
  port->SetIceRole(ICE_ROLE_CONTROLLING);
  EXPECT_EQ(0x640000FFFC0001FFull, conn->PairPriority());
  port->SetIceRole(ICE_ROLE_CONTROLLED);
  EXPECT_EQ(0x640000FFFC0001FEull, conn->PairPriority());
}

TEST_F(ConnectionTest, DescriptionText) {
  std::string text = conn_->ToString();
  EXPECT_EQ(0u, text.find("Conn["));
  EXPECT_NE(std::string::npos, text.find("|C--W|"));
  EXPECT_EQ("-]", text.substr(text.size() - 2));
  // Addresses in their log form.
  EXPECT_EQ(std::string::npos, text.find("10.0.0.2:5000"));
  MakeWritable();
  EXPECT_NE(std::string::npos, conn_->ToString().find("|C-WS|"));
  conn_->ReceivedPing();
  EXPECT_NE(std::string::npos, conn_->ToString().find("|CRWS|"));
}

// Two ports on the virtual network check each other.
TEST_F(ConnectionTest, TwoPortsBecomeWritableAndReadable) {
  vss_.set_delay(20, 0);
  std::unique_ptr<TestPort> peer(
      MakePort("10.0.0.2", kRemoteUfrag, kRemotePwd, ICEPROTO_RFC5245));
  peer->SetIceRole(ICE_ROLE_CONTROLLED);
  peer->SetIceTiebreaker(5);
  Connection* peer_conn = nullptr;
  struct Acceptor : public sigslot::has_slots<> {
    void OnUnknown(PortInterface* port, const rtc::SocketAddress& addr,
                   ProtocolType, IceStunMessage* msg,
                   const std::string& remote_ufrag, bool) {
      Candidate c(1, "udp", addr, 0, remote_ufrag, kLocalPwd, "prflx", 0, "");
      *conn = port->CreateConnection(c, PortInterface::FROM_MESSAGE);
      static_cast<Port*>(port)->SendBindingResponse(msg, addr);
    }
    void OnUseCandidate(Connection*) { ++use_candidate; }
    Connection** conn;
    int use_candidate = 0;
  } acceptor;
  acceptor.conn = &peer_conn;
  peer->SignalUnknownAddress.connect(&acceptor, &Acceptor::OnUnknown);

  Candidate remote = peer->Candidates()[0];
  Connection* conn =
      port_->CreateConnection(remote, PortInterface::FROM_OTHER_PORT);
  conn->SetUseCandidateAttr(true);
  conn->Ping(rtc::Time());
  Run(45);
  ASSERT_TRUE(peer_conn);
  peer_conn->SignalUseCandidate.connect(&acceptor, &Acceptor::OnUseCandidate);
  EXPECT_TRUE(peer_conn->readable());
  EXPECT_TRUE(conn->writable());
  EXPECT_EQ(Connection::STATE_SUCCEEDED, conn->state());
  // The later checks of the burst reach the connection itself.
  Run(200);
  EXPECT_EQ(2, acceptor.use_candidate);
  // The controlled side checks back.
  peer_conn->Ping(rtc::Time());
  Run(45);
  EXPECT_TRUE(peer_conn->writable());
  EXPECT_TRUE(conn->readable());
  // Media flows both ways.
  rtc::PacketOptions options;
  EXPECT_EQ(5, conn->Send("hello", 5, options));
  Run(25);
  EXPECT_EQ(5u, peer_conn->recv_total_bytes());
}

}  // namespace
}  // namespace cricket
