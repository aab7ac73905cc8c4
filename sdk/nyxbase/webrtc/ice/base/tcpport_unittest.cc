/*
 * Drives TCP ports over the fixture's sockets, with Run() letting time pass between steps. Most
 * tests build a port with Make(), call PrepareAddress() and, where a listener is involved, run
 * briefly so that its real address is in the candidate before anything uses it. Two-sided tests
 * pair a listening server with a client that cannot listen, so the stream can only be opened from
 * the client. Received data lands in one vector for the port and another for the connection, and
 * which of them grows shows who holds the accepted socket.
 */
#include "webrtc/ice/base/tcpport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"

namespace cricket {
namespace {

const char kPwd[] = "password-password-passw";

class TCPPortTest : public testing::PortTestBase {
 public:
  void OnPortPacket(PortInterface*,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& from) {
    port_packets_.emplace_back(data, size);
    port_packet_from_ = from;
  }
  void OnConnPacket(Connection*,
                    const char* data,
                    size_t size,
                    const rtc::PacketTime&) {
    conn_packets_.emplace_back(data, size);
  }

 protected:
  // Passing 0 for both ends of the port range asks for no particular port. A failed creation is
  // only recorded by EXPECT_TRUE, so the caller would still get the null pointer back.
  std::unique_ptr<TCPPort> Make(const char* ip, bool listen) {
    std::unique_ptr<TCPPort> port(TCPPort::Create(
        &thread_, &factory_, &network_, IP(ip), 0, 0, "ufrag", kPwd, listen));
    EXPECT_TRUE(port);
    return port;
  }
  // Sets only what decides whether a connection is made. An empty |tcptype| leaves the candidate
  // without a type, which is treated differently from "active" in the tests below.
  static Candidate Remote(const char* proto,
                          const char* tcptype,
                          const rtc::SocketAddress& addr) {
    Candidate c;
    c.set_protocol(proto);
    c.set_tcptype(tcptype);
    c.set_address(addr);
    return c;
  }

  std::vector<std::string> port_packets_;
  // Sender of the latest packet only; each packet overwrites it, while the vectors keep them all.
  rtc::SocketAddress port_packet_from_;
  std::vector<std::string> conn_packets_;
};

TEST_F(TCPPortTest, WithoutListeningTheCandidateIsActiveWithPortZero) {
  std::unique_ptr<TCPPort> port = Make("10.0.0.1", false);
  int completes = 0;
  struct Watch : sigslot::has_slots<> {
    int* n;
    void On(Port*) { ++*n; }
  } watch;
  watch.n = &completes;
  port->SignalPortComplete.connect(&watch, &Watch::On);
  // The watcher has to be connected first: completion is signalled inside this call, with no Run()
  // in between.
  port->PrepareAddress();
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& c = port->Candidates()[0];
  EXPECT_EQ(TCPTYPE_ACTIVE_STR, c.tcptype());
  EXPECT_EQ(TCP_PROTOCOL_NAME, c.protocol());
  EXPECT_EQ(rtc::SocketAddress(IP("10.0.0.1"), 0), c.address());
  // The top byte of an ICE priority is the type preference, so this checks that 90 was used and
  // ignores the local preference and component below it.
  EXPECT_EQ(90u, c.priority() >> 24);
  EXPECT_EQ(1, completes);
}

TEST_F(TCPPortTest, ListeningGivesThePassiveCandidate) {
  std::unique_ptr<TCPPort> port = Make("10.0.0.1", true);
  port->PrepareAddress();
  // The candidate is added once the listening socket reports its address, which may take a turn of
  // the thread.
  Run(10);
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& c = port->Candidates()[0];
  EXPECT_EQ(TCPTYPE_PASSIVE_STR, c.tcptype());
  EXPECT_EQ(port->listen_socket()->GetLocalAddress(), c.address());
  EXPECT_NE(0, c.address().port());
}

TEST_F(TCPPortTest, RemoteCandidatesThatGetNoConnection) {
  std::unique_ptr<TCPPort> port = Make("10.0.0.1", false);
  port->PrepareAddress();
  const rtc::SocketAddress addr("10.0.0.2", 4000);
  // Each case has one property that rules it out, while the rest would be acceptable, so a failure
  // points at a single rule.
  struct Case {
    const char* name;
    Candidate c;
    PortInterface::CandidateOrigin origin;
  } cases[] = {
      {"udp", Remote(UDP_PROTOCOL_NAME, "", addr), PortInterface::FROM_MESSAGE},
      {"active", Remote(TCP_PROTOCOL_NAME, TCPTYPE_ACTIVE_STR, addr),
       PortInterface::FROM_MESSAGE},
      {"no type, port 0",
       Remote(TCP_PROTOCOL_NAME, "", rtc::SocketAddress("10.0.0.2", 0)),
       PortInterface::FROM_MESSAGE},
      {"other port", Remote(TCP_PROTOCOL_NAME, TCPTYPE_PASSIVE_STR, addr),
       PortInterface::FROM_OTHER_PORT},
      {"ssltcp from this port", Remote(SSLTCP_PROTOCOL_NAME, "", addr),
       PortInterface::FROM_THIS_PORT},
      {"other family",
       Remote(TCP_PROTOCOL_NAME, TCPTYPE_PASSIVE_STR,
              rtc::SocketAddress("2001:db8::2", 4000)),
       PortInterface::FROM_MESSAGE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nullptr, port->CreateConnection(c.c, c.origin)) << c.name;
  // The counterparts of two refusals above: ssltcp is accepted when it was signalled, and a
  // missing type is accepted when the port is not 0. The second uses another address, so it cannot
  // meet the connection just made.
  EXPECT_NE(nullptr, port->CreateConnection(
                         Remote(SSLTCP_PROTOCOL_NAME, "", addr),
                         PortInterface::FROM_MESSAGE));
  EXPECT_NE(nullptr,
            port->CreateConnection(
                Remote(TCP_PROTOCOL_NAME, "", rtc::SocketAddress("10.0.0.3", 1)),
                PortInterface::FROM_THIS_PORT));
}

// The listener's accepted socket feeds the port until a connection for its
// address takes it over.
TEST_F(TCPPortTest, AcceptedSocketIsAdoptedByItsConnection) {
  std::unique_ptr<TCPPort> server = Make("10.0.0.1", true);
  std::unique_ptr<TCPPort> client = Make("10.0.0.2", false);
  server->PrepareAddress();
  client->PrepareAddress();
  Run(10);
  server->SignalReadPacket.connect(this, &TCPPortTest::OnPortPacket);
  server->RoutePacketsToPort();
  Connection* out = client->CreateConnection(
      Remote(TCP_PROTOCOL_NAME, TCPTYPE_PASSIVE_STR,
             server->Candidates()[0].address()),
      PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(out);
  Run(100);
  ASSERT_TRUE(out->connected());
  // No connection exists on the server for this peer yet, so the accepted socket waits in the
  // port's list.
  ASSERT_EQ(1u, server->incoming_count());
  // The client's candidate advertises port 0, so its real port can only be read from the connected
  // socket. The server knows the accepted socket by this address, and the steps below use it as
  // the key.
  const rtc::SocketAddress from =
      static_cast<TCPConnection*>(out)->socket()->GetLocalAddress();
  // The client port finds its connection by the destination address and sends through that; the
  // result is the byte count.
  EXPECT_EQ(4, client->SendTo("one!", 4, server->Candidates()[0].address(),
                              rtc::PacketOptions(), true));
  Run(100);
  ASSERT_EQ(1u, port_packets_.size());
  EXPECT_EQ("one!", port_packets_[0]);
  EXPECT_EQ(from, port_packet_from_);
  // The server can answer on the accepted socket before any connection.
  EXPECT_EQ(3, server->SendTo("hey", 3, from, rtc::PacketOptions(), true));

  Connection* in = server->CreateConnection(
      Remote(TCP_PROTOCOL_NAME, TCPTYPE_ACTIVE_STR, from),
      PortInterface::FROM_MESSAGE);
  EXPECT_EQ(nullptr, in);  // an active candidate is never connected to
  in = server->CreateConnection(Remote(TCP_PROTOCOL_NAME, "", from),
                                PortInterface::FROM_THIS_PORT);
  ASSERT_TRUE(in);
  // The list went from 1 to 0: the socket was moved to the connection, so it has one owner again.
  EXPECT_EQ(0u, server->incoming_count());
  in->ReceivedPing();
  in->SignalReadPacket.connect(this, &TCPPortTest::OnConnPacket);
  client->SendTo("two!", 4, server->Candidates()[0].address(),
                 rtc::PacketOptions(), true);
  Run(100);
  // Still 1, from "one!": the port no longer hears this socket after the handover.
  EXPECT_EQ(1u, port_packets_.size());
  ASSERT_EQ(1u, conn_packets_.size());
  EXPECT_EQ("two!", conn_packets_[0]);
}

TEST_F(TCPPortTest, ClosedConnectionPretendsThenReconnectsOnSend) {
  std::unique_ptr<TCPPort> server = Make("10.0.0.1", true);
  std::unique_ptr<TCPPort> client = Make("10.0.0.2", false);
  server->PrepareAddress();
  client->PrepareAddress();
  Run(10);
  TCPConnection* conn = static_cast<TCPConnection*>(client->CreateConnection(
      Remote(TCP_PROTOCOL_NAME, TCPTYPE_PASSIVE_STR,
             server->Candidates()[0].address()),
      PortInterface::FROM_MESSAGE));
  ASSERT_TRUE(conn);
  Run(100);
  ASSERT_TRUE(conn->connected());
  // Capturing starts once the first connect is over, so only messages from the loss onwards are
  // counted.
  rtc::LogCapture log(rtc::LS_INFO);
  // The far end goes: the accepted socket closes with the server port.
  server.reset();
  Run(100);
  // The two views differ on purpose here: the socket is gone, yet the write state has not timed
  // out, so the connection is not dropped at once.
  EXPECT_FALSE(conn->connected());
  EXPECT_TRUE(conn->pretending_to_be_writable());
  EXPECT_NE(Connection::STATE_WRITE_TIMEOUT, conn->write_state());

  // This send starts the reconnect but still fails, as the new socket is not connected yet. The
  // next one finds the attempt pending and starts no other, hence a single log line after two
  // sends.
  EXPECT_EQ(-1, conn->Send("x", 1, rtc::PacketOptions()));
  EXPECT_EQ(32, conn->GetError());
  EXPECT_TRUE(conn->connection_pending());
  EXPECT_EQ(-1, conn->Send("x", 1, rtc::PacketOptions()));
  EXPECT_EQ(1, log.Count("trying to reconnect"));

  // After 5 s the pretence ends: the write state times out (and the
  // connection, unreadable, then deletes itself).
  std::vector<Connection::WriteState> states;
  // The results live in the test's own variables because |conn| is deleted during the second Run()
  // below and must not be touched after it. The state is read inside the signal, while the
  // connection still exists.
  bool destroyed = false;
  struct Watch : sigslot::has_slots<> {
    std::vector<Connection::WriteState>* states;
    bool* destroyed;
    void OnState(Connection* c) { states->push_back(c->write_state()); }
    void OnDestroyed(Connection*) { *destroyed = true; }
  } watch;
  watch.states = &states;
  watch.destroyed = &destroyed;
  conn->SignalStateChange.connect(&watch, &Watch::OnState);
  conn->SignalDestroyed.connect(&watch, &Watch::OnDestroyed);
  // With the 100 ms run after the server went, this makes 5000 ms, not yet past the 5 s counted
  // from the close. The next 200 ms bring it to 5200 and past the limit.
  Run(4900);
  EXPECT_TRUE(states.empty());
  Run(200);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(Connection::STATE_WRITE_TIMEOUT, states.back());
  EXPECT_TRUE(destroyed);
}

TEST_F(TCPPortTest, SendToUnknownDestinationFails) {
  std::unique_ptr<TCPPort> port = Make("10.0.0.1", true);
  rtc::LogCapture log(rtc::LS_ERROR);
  // Neither a connection nor an accepted socket matches this address. The port's own error stays
  // 0, so -1 and the log line are the only signs of this failure.
  EXPECT_EQ(-1, port->SendTo("x", 1, rtc::SocketAddress("10.0.0.9", 9),
                             rtc::PacketOptions(), true));
  EXPECT_TRUE(log.Contains("Attempted to send to an unknown destination, "));
  EXPECT_EQ(0, port->GetError());
}

}  // namespace
}  // namespace cricket
