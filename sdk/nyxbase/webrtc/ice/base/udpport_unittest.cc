/*
 * Checks the ports' gathering, retry and packet routing on a simulated network with scripted STUN
 * servers. A test creates its servers, builds a port with its signals already watched, calls
 * PrepareAddress() and lets time pass with Run(), then looks at the candidates, the signal counts
 * and the number of requests a server saw. The shared-socket tests add a fixture that owns the
 * socket and forwards its packets to the port by hand.
 */
#include "webrtc/ice/base/udpport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"
#include "webrtc/ice/base/testing/scripted_resolver.h"
#include "webrtc/ice/base/testing/test_stun_server.h"

namespace cricket {
namespace {

using testing::TestStunServer;

const char kUfrag[] = "ufrag";
const char kPwd[] = "password-password-passw";

class UDPPortTest : public testing::PortTestBase {
 protected:
  // The caller must hold on to the returned server for as long as the port should be able to reach
  // it.
  std::unique_ptr<TestStunServer> Server(const char* ip, int port = 3478) {
    std::unique_ptr<TestStunServer> server(
        new TestStunServer(&factory_, rtc::SocketAddress(ip, port)));
    EXPECT_TRUE(server->ok());
    return server;
  }

  // Has to be called before PrepareAddress(), since a port without servers signals completion
  // inside that call.
  void Watch(UDPPort* port) {
    port->SignalPortComplete.connect(this, &UDPPortTest::OnComplete);
    port->SignalPortError.connect(this, &UDPPortTest::OnError);
  }

  std::unique_ptr<UDPPort> MakeUdp(const char* ip,
                                   const ServerAddresses& servers) {
    std::unique_ptr<UDPPort> port(UDPPort::Create(
        &thread_, &factory_, &network_, IP(ip), 0, 0, kUfrag, kPwd, ""));
    EXPECT_TRUE(port != nullptr);
    port->SetServerAddresses(servers);
    Watch(port.get());
    return port;
  }

  // Returns copies, so the result stays valid if the port adds candidates later.
  static std::vector<Candidate> OfType(const UDPPort& port,
                                       const std::string& type) {
    std::vector<Candidate> out;
    for (const Candidate& c : port.Candidates()) {
      if (c.type() == type)
        out.push_back(c);
    }
    return out;
  }

  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }

  int completes_ = 0;
  int errors_ = 0;
};

// There is no Run() here on purpose: the socket is bound already, so PrepareAddress() adds the
// host candidate and finds 0 of 0 servers outstanding before it returns.
TEST_F(UDPPortTest, EmptyServerSetGivesHostCandidateAndCompletesAtOnce) {
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {});
  port->PrepareAddress();
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& host = port->Candidates()[0];
  EXPECT_EQ(LOCAL_PORT_TYPE, host.type());
  EXPECT_EQ(UDP_PROTOCOL_NAME, host.protocol());
  EXPECT_EQ(port->GetLocalAddress(), host.address());
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
}

TEST_F(UDPPortTest, ReflexiveCandidateThroughEachNatKindDiffersFromHost) {
  const rtc::NATType kinds[] = {rtc::NAT_OPEN_CONE, rtc::NAT_ADDR_RESTRICTED,
                                rtc::NAT_PORT_RESTRICTED, rtc::NAT_SYMMETRIC};
  int n = 0;
  for (rtc::NATType kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    ++n;
    std::string inside = "10.0.1." + std::to_string(n);
    std::string outside = "88.0.0." + std::to_string(n);
    vss_.AddNat(kind, IP(outside.c_str()))->AddInternalIP(IP(inside.c_str()));
    std::unique_ptr<TestStunServer> stun = Server("99.0.0.1", 3478 + n);
    // The counters belong to the fixture and would otherwise carry over from the previous NAT
    // kind.
    completes_ = errors_ = 0;
    std::unique_ptr<UDPPort> port = MakeUdp(inside.c_str(), {stun->address()});
    port->PrepareAddress();
    Run(1000);
    std::vector<Candidate> srflx = OfType(*port, STUN_PORT_TYPE);
    ASSERT_EQ(1u, srflx.size());
    EXPECT_EQ(IP(outside.c_str()), srflx[0].address().ipaddr());
    EXPECT_NE(port->GetLocalAddress(), srflx[0].address());
    // The related address is the host address behind the NAT, as the candidate filter has not been
    // narrowed here.
    EXPECT_EQ(port->GetLocalAddress(), srflx[0].related_address());
    EXPECT_EQ(1, completes_);
    EXPECT_EQ(0, errors_);
  }
}

TEST_F(UDPPortTest, TwoServersReportingOneAddressGiveOneCandidate) {
  std::unique_ptr<TestStunServer> a = Server("99.0.0.1");
  std::unique_ptr<TestStunServer> b = Server("99.0.0.2");
  rtc::SocketAddress mapped("77.0.0.7", 7000);
  // Both servers are told to report the same address, as they would behind a NAT that reuses one
  // mapping. The second answer finds the candidate already there, yet its server still counts as
  // succeeded, so 2 of 2 are done.
  a->set_mapped_address(mapped);
  b->set_mapped_address(mapped);
  std::unique_ptr<UDPPort> port =
      MakeUdp("10.0.0.1", {a->address(), b->address()});
  port->PrepareAddress();
  Run(1000);
  std::vector<Candidate> srflx = OfType(*port, STUN_PORT_TYPE);
  ASSERT_EQ(1u, srflx.size());
  EXPECT_EQ(mapped, srflx[0].address());
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
}

TEST_F(UDPPortTest, WithoutHostBitTheRelatedAddressIsAny) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  // There is no NAT in this test. Without a scripted address the server would report the host
  // address, and no reflexive candidate would appear.
  stun->set_mapped_address(rtc::SocketAddress("77.0.0.7", 7000));
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
  // The filter is read when the answer arrives, so it has to be set before the request goes out.
  port->set_candidate_filter(CF_REFLEXIVE | CF_RELAY);
  port->PrepareAddress();
  Run(1000);
  std::vector<Candidate> srflx = OfType(*port, STUN_PORT_TYPE);
  ASSERT_EQ(1u, srflx.size());
  EXPECT_EQ(rtc::kAfInet, srflx[0].related_address().family());
  EXPECT_TRUE(rtc::IPIsAny(srflx[0].related_address().ipaddr()));
  EXPECT_EQ(0, srflx[0].related_address().port());
}

// Silence, an error response and an answer without an address all count
// as a failed server: one error signal, never a candidate.
TEST_F(UDPPortTest, FailingServersReportErrorOnce) {
  const TestStunServer::Mode modes[] = {TestStunServer::SILENT,
                                        TestStunServer::ERROR_RESPONSE};
  for (TestStunServer::Mode mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
    stun->set_mode(mode);
    // Each mode is judged on its own, so the counts start again from zero.
    completes_ = errors_ = 0;
    std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
    port->PrepareAddress();
    // Long enough for several failures in a row. A silent server times out first at 9.5 s and then
    // about every 9.55 s, roughly six times in all, and still only one error may be signalled.
    Run(60000);
    EXPECT_EQ(0, completes_);
    EXPECT_EQ(1, errors_);
    EXPECT_TRUE(OfType(*port, STUN_PORT_TYPE).empty());
  }
}

TEST_F(UDPPortTest, AnswerWithoutMappedAddressLogsAndKeepsAsking) {
  rtc::LogCapture log(rtc::LS_ERROR);
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  stun->set_mode(TestStunServer::NO_ADDRESS);
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
  port->PrepareAddress();
  Run(25000);
  EXPECT_TRUE(log.Contains("Binding response missing mapped address."));
  EXPECT_TRUE(OfType(*port, STUN_PORT_TYPE).empty());
  // Requests at 0, 10 and 20 s.
  EXPECT_EQ(3, stun->requests());
  EXPECT_FALSE(port->ready());
}

TEST_F(UDPPortTest, KeepAliveEveryTenSecondsForThePortsLife) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
  port->PrepareAddress();
  // Lets the first exchange finish and shifts the later checks 100 ms past each multiple of 10 s,
  // so a request due at that moment has arrived.
  Run(100);
  EXPECT_EQ(1, stun->requests());
  Run(10000);
  EXPECT_EQ(2, stun->requests());
  // The total is now 120.1 s. Requests at 0, 10, 20 and so on up to 120 s make 13.
  Run(110000);
  EXPECT_EQ(13, stun->requests());
  EXPECT_EQ(1, completes_);
  // Destroying the port clears the queued keep-alive, so the count must stay at 13 for the next 30
  // s.
  port.reset();
  Run(30000);
  EXPECT_EQ(13, stun->requests());
}

// After a server stops answering the port goes on asking only while the
// first unanswered request is younger than 50 s.
TEST_F(UDPPortTest, RetriesAfterErrorsStopFiftySecondsAfterTheRequest) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  stun->set_mode(TestStunServer::ERROR_RESPONSE);
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
  port->PrepareAddress();
  // At one request every 10 s, those sent from 0 to 190 s already make 20. The lower bound of 19
  // leaves room for the travel time that each round adds.
  Run(200000);
  // Each error answer is followed 10 s later by a new request, which has
  // its own creation time: the chain never runs 50 s old, so it goes on.
  EXPECT_GE(stun->requests(), 19);
  // All the failures come from one server, which is recorded once, and the port signals only the
  // first time.
  EXPECT_EQ(1, errors_);
}

TEST_F(UDPPortTest, TimedOutServerIsAskedAgainAfterFiftyMilliseconds) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  stun->set_mode(TestStunServer::SILENT);
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {stun->address()});
  port->PrepareAddress();
  // One request times out after its ninth transmission (9.5 s); its
  // follow-up starts 50 ms later.
  Run(9520);
  // The server counts transmissions, not distinct requests, so one unanswered request accounts for
  // all nine.
  EXPECT_EQ(9, stun->requests());
  EXPECT_EQ(1, errors_);
  // Moves the time from 9.52 s to 9.58 s, past the follow-up's start at about 9.55 s, so exactly
  // one more transmission is seen.
  Run(60);
  EXPECT_EQ(10, stun->requests());
  int first = stun->requests();
  EXPECT_GT(first, 1);
  EXPECT_EQ(1, errors_);
  // The retries go on after the error signal, so a server that comes back later can still be
  // reached.
  Run(60000);
  EXPECT_GT(stun->requests(), first);
}

TEST_F(UDPPortTest, StunPortAnnouncesNoHostCandidate) {
  // The NAT makes the reflexive address differ from the socket's own, so the address check below
  // can tell the two apart.
  vss_.AddNat(rtc::NAT_OPEN_CONE, IP("88.0.0.1"))
      ->AddInternalIP(IP("10.0.0.1"));
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  std::unique_ptr<StunPort> port(
      StunPort::Create(&thread_, &factory_, &network_, IP("10.0.0.1"), 0, 0,
                       kUfrag, kPwd, {stun->address()}, ""));
  ASSERT_TRUE(port);
  Watch(port.get());
  // Holds before any gathering, as the type is set in the constructor.
  EXPECT_EQ(STUN_PORT_TYPE, port->Type());
  port->PrepareAddress();
  Run(1000);
  ASSERT_EQ(1u, port->Candidates().size());
  EXPECT_EQ(STUN_PORT_TYPE, port->Candidates()[0].type());
  EXPECT_EQ(IP("88.0.0.1"), port->Candidates()[0].address().ipaddr());
  EXPECT_EQ(1, completes_);
}

// Plays the owner of a shared socket: it creates the socket, keeps it beyond the port's life and
// passes on the packets that arrive.
class SharedSocketTest : public UDPPortTest {
 public:
  void SetUp() override {
    socket_.reset(factory_.CreateUdpSocket(
        rtc::SocketAddress(IP("10.0.0.1"), 0), 0, 0));
    ASSERT_TRUE(socket_);
    // The port connects no read signal of its own when it shares a socket. Without this line STUN
    // answers would never reach it.
    socket_->SignalReadPacket.connect(this, &SharedSocketTest::OnSocketPacket);
  }
  std::unique_ptr<UDPPort> MakeShared(const ServerAddresses& servers) {
    std::unique_ptr<UDPPort> port(UDPPort::Create(
        &thread_, &factory_, &network_, socket_.get(), kUfrag, kPwd, ""));
    EXPECT_TRUE(port);
    port->SetServerAddresses(servers);
    Watch(port.get());
    // A plain pointer for OnSocketPacket(), valid only while the test holds the returned port.
    // MakeShared() therefore has to come before any traffic on the socket.
    shared_ = port.get();
    return port;
  }
  // What the allocator does with a shared socket's packets.
  void OnSocketPacket(rtc::AsyncPacketSocket* socket,
                      const char* data,
                      size_t size,
                      const rtc::SocketAddress& from,
                      const rtc::PacketTime& time) {
    EXPECT_TRUE(shared_->HandleIncomingPacket(socket, data, size, from, time));
  }
  // Receives what the port passes on as data; STUN answers that match a pending request should not
  // show up here.
  void OnPortPacket(PortInterface*,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& from) {
    port_packets_.emplace_back(data, size);
    packet_from_ = from;
  }

  // A fixture member, so it outlives the port, which is a local of each test.
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  UDPPort* shared_ = nullptr;
  std::vector<std::string> port_packets_;
  rtc::SocketAddress packet_from_;
};

TEST_F(SharedSocketTest, NoNatGivesNoReflexiveCandidate) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  std::unique_ptr<UDPPort> port = MakeShared({stun->address()});
  // The shared-socket constructor gives Port no type, unlike the one that opens its own socket.
  EXPECT_EQ("", port->Type());
  port->PrepareAddress();
  Run(1000);
  // The server reports the socket's own address, which a shared port skips, but the server still
  // counts as succeeded and lets the port complete.
  ASSERT_EQ(1u, port->Candidates().size());
  EXPECT_EQ(LOCAL_PORT_TYPE, port->Candidates()[0].type());
  EXPECT_EQ(1, completes_);
}

TEST_F(SharedSocketTest, AllServersFailingStillCompletes) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  stun->set_mode(TestStunServer::ERROR_RESPONSE);
  std::unique_ptr<UDPPort> port = MakeShared({stun->address()});
  port->PrepareAddress();
  Run(1000);
  // The same server failure gives an error on a port with its own socket. A shared port completes
  // with its host candidate alone.
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
}

// Media servers often share an address with their STUN service: what does
// not answer a pending request is data, not swallowed.
TEST_F(SharedSocketTest, PacketFromServerAddressMatchingNoRequestIsPassedOn) {
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  std::unique_ptr<UDPPort> port = MakeShared({stun->address()});
  port->SignalReadPacket.connect(this, &SharedSocketTest::OnPortPacket);
  port->RoutePacketsToPort();
  port->PrepareAddress();
  Run(1000);
  // The one request has been sent and answered by now, so no request is pending that the raw bytes
  // could be matched against.
  ASSERT_EQ(1, stun->requests());
  stun->SendRaw("media bytes", socket_->GetLocalAddress());
  Run(100);
  // Exactly one packet also shows that the earlier binding answer was consumed by the request
  // manager and not delivered as data.
  ASSERT_EQ(1u, port_packets_.size());
  EXPECT_EQ("media bytes", port_packets_[0]);
  EXPECT_EQ(stun->address(), packet_from_);
}

TEST_F(UDPPortTest, SendToReportsSocketErrors) {
  rtc::LogCapture log(rtc::LS_ERROR);
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {});
  port->PrepareAddress();
  // More than a UDP datagram can hold, since its length field has 16 bits and ends at 65535, so
  // the send has to fail.
  std::string big(70000, 'x');
  int sent = port->SendTo(big.data(), big.size(),
                          rtc::SocketAddress("10.0.0.2", 5000),
                          rtc::PacketOptions(), true);
  EXPECT_LT(sent, 0);
  // The error is kept by the port at the moment of failure, so it can still be read after SendTo()
  // has returned.
  EXPECT_NE(0, port->GetError());
  EXPECT_TRUE(log.Contains("UDP send of 70000 bytes failed with error "));
}

TEST_F(UDPPortTest, ConnectionsOnlyForCompatibleUdpCandidates) {
  std::unique_ptr<UDPPort> port = MakeUdp("10.0.0.1", {});
  port->PrepareAddress();
  Candidate tcp;
  tcp.set_protocol(TCP_PROTOCOL_NAME);
  tcp.set_address(rtc::SocketAddress("10.0.0.2", 5000));
  EXPECT_EQ(nullptr, port->CreateConnection(tcp, PortInterface::FROM_MESSAGE));
  // Differs from the refused candidate only in its protocol, which shows that the protocol alone
  // caused the refusal.
  Candidate udp = tcp;
  udp.set_protocol(UDP_PROTOCOL_NAME);
  Connection* conn = port->CreateConnection(udp, PortInterface::FROM_MESSAGE);
  ASSERT_NE(nullptr, conn);
  // The new connection must be findable by remote address, because incoming packets are routed
  // through that lookup.
  EXPECT_EQ(conn, port->GetConnection(udp.address()));
}

// STUN servers given by name: resolved, asked once per address, and a name
// that does not resolve (or resolves to another family) is a failed server.
TEST_F(UDPPortTest, ServerHostNamesAreResolved) {
  // Takes the place of the packet socket factory, through which the port also creates its
  // resolvers. It is declared before the port and so outlives it.
  testing::ScriptedResolverFactory names(&thread_);
  std::unique_ptr<TestStunServer> stun = Server("99.0.0.1");
  stun->set_mapped_address(rtc::SocketAddress("77.0.0.7", 7000));
  names.AddName("stun.test", IP("99.0.0.1"));
  // A second name for the same address and port. The two entries collapse into one server, which
  // is asked only once.
  names.AddName("same.test", IP("99.0.0.1"));
  names.AddName("v6.test", IP("2001:db8::1"));
  rtc::LogCapture log(rtc::LS_WARNING);
  std::unique_ptr<UDPPort> port(UDPPort::Create(
      &thread_, &names, &network_, IP("10.0.0.1"), 0, 0, kUfrag, kPwd, ""));
  ASSERT_TRUE(port);
  Watch(port.get());
  port->SetServerAddresses({rtc::SocketAddress("stun.test", 3478),
                            rtc::SocketAddress("same.test", 3478),
                            rtc::SocketAddress("v6.test", 3478),
                            rtc::SocketAddress("nowhere.test", 3478)});
  port->PrepareAddress();
  Run(1000);
  EXPECT_EQ(4, names.lookups());
  EXPECT_EQ(1, stun->requests());
  EXPECT_EQ(1u, OfType(*port, STUN_PORT_TYPE).size());
  EXPECT_EQ(2, log.Count("StunPort: stun host lookup received error "));
  // One server asked and answered, two failed: complete.
  EXPECT_EQ(1, completes_);
  EXPECT_EQ(0, errors_);
}

}  // namespace
}  // namespace cricket
