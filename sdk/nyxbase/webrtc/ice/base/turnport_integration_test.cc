// The TURN port against coturn on 127.0.0.1 with long-term credentials:
// allocations over UDP, TCP and TLS after the 401 challenge, permissions,
// data between two of our ports through the relay (send indications, then
// ChannelData), an echo through turnutils_peer, a stale nonce, a redirection
// and the release on destruction. The datagrams of one run go to a pcap
// that tshark dissects.

#include <stdio.h>
#include <unistd.h>

#include <openssl/pem.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/network.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/testing/outside_process.h"
#include "webrtc/ice/base/testing/recording_socket_factory.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"
#include "webrtc/ice/base/turnentry.h"
#include "webrtc/ice/base/turnport.h"

namespace cricket {
namespace {

using testing::OutsideProcess;
using testing::TurnServerLauncher;
using testing::PcapHolder;
using testing::RecordingFactory;

// Collects the command's standard output up to its end. A popen that fails gives an empty string,
// and the exit status that pclose returns is not passed on, so a caller has to judge by the text
// alone.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// The signal handlers only record what happened. A test acts on a port, pumps thread_ through
// RunUntil or ProcessMessages, and then compares the records, so nothing arrives between two
// statements that do not pump.
class TurnCoturnTest : public ::testing::Test, public sigslot::has_slots<> {
 public:
  // Members are built in the order of their declaration, and this list depends on it: thread_
  // takes pss_, pcap_ needs dir_ for its path, and factory_ takes the addresses of thread_ and
  // pcap_.
  TurnCoturnTest()
      : thread_(&pss_),
        current_(&thread_),
        dir_(MakeDir()),
        pcap_(new rtc::testing::PcapWriter(dir_ + "/turn.pcap")),
        factory_(&thread_, &pcap_),
        network_("lo", "Loopback", rtc::IPAddress(INADDR_LOOPBACK), 8) {}
  // A file that a test did not create just makes its unlink fail, which is ignored. rmdir needs an
  // empty directory, so a test that writes any other file there has to delete it itself, as the
  // echo test does with peer.log.
  ~TurnCoturnTest() override {
    for (const char* f : {"/turn.pcap", "/ca.pem", "/turn.key", "/turn.crt"})
      unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }

  void SetUp() override {
    NYX_REQUIRE_TOOL(TurnServerLauncher::Available(), "coturn");
  }

  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }
  // Code 0 is what the tests expect for a granted permission. A 438 that the port answers with a
  // retry is not reported here: StaleNonceIsRenewed finds 0 in the first slot.
  void OnPermission(TurnPort*, const rtc::SocketAddress&, int code) {
    permission_codes_.push_back(code);
  }
  void OnConnPacket(Connection*,
                    const char* data,
                    size_t size,
                    const rtc::PacketTime&) {
    received_.emplace_back(data, size);
  }

 protected:
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array. If it
  // fails, the files go directly into /tmp.
  static std::string MakeDir() {
    char dir[] = "/tmp/nyx-turnport-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
  }

  // Signs with the account in turn_.options(). The signals are connected before the caller can run
  // PrepareAddress, so no completion or error is missed. The caller owns the port and keeps it in
  // a local, which ends before the fixture's thread and factory do.
  std::unique_ptr<TurnPort> MakePort(const ProtocolAddress& server) {
    std::unique_ptr<TurnPort> port(TurnPort::Create(
        &thread_, &factory_, &network_, rtc::IPAddress(INADDR_LOOPBACK), 0, 0,
        "ufrag", "password-password-passw", server,
        RelayCredentials(turn_.options().username, turn_.options().password),
        0, ""));
    port->SignalPortComplete.connect(this, &TurnCoturnTest::OnComplete);
    port->SignalPortError.connect(this, &TurnCoturnTest::OnError);
    port->SignalCreatePermissionResult.connect(this,
                                               &TurnCoturnTest::OnPermission);
    return port;
  }

  bool RunUntil(std::function<bool()> done, int timeout_ms = 5000) {
    return rtc::testing::WaitFor(&thread_, done, timeout_ms);
  }

  // Prepares |port| and waits for its relay candidate.
  void Allocate(TurnPort* port) {
    // Measured from the current total, so a second port in one test waits for its own signal: with
    // one completion already counted, it waits for 2. An error ends the wait too, instead of
    // letting it time out, and connected() then tells the two outcomes apart.
    int before = completes_ + errors_;
    port->PrepareAddress();
    ASSERT_TRUE(RunUntil([&] { return completes_ + errors_ > before; }))
        << turn_.Log();
    ASSERT_TRUE(port->connected()) << turn_.Log();
  }

  static Candidate PeerCandidate(const rtc::SocketAddress& addr) {
    Candidate c;
    c.set_protocol(UDP_PROTOCOL_NAME);
    c.set_address(addr);
    return c;
  }

  // Writes a TLS certificate for 127.0.0.1 and trusts its authority.
  void MakeTlsOptions(TurnServerLauncher::Options* options) {
    ASSERT_TRUE(rtc::InitializeSSL());
    rtc::testing::TestCertificateAuthority ca("Corvala TURN Test CA");
    rtc::testing::TestCredentials creds =
        ca.Issue("127.0.0.1", {"127.0.0.1", "localhost"});
    options->tls_key_file = dir_ + "/turn.key";
    options->tls_cert_file = dir_ + "/turn.crt";
    FILE* key_out = fopen(options->tls_key_file.c_str(), "w");
    FILE* cert_out = fopen(options->tls_cert_file.c_str(), "w");
    ASSERT_TRUE(key_out && cert_out);
    // With no cipher and no passphrase callback the key is written unencrypted, so coturn can load
    // it without being asked for a passphrase.
    ASSERT_EQ(1, PEM_write_PrivateKey(key_out, creds.key.get(), nullptr,
                                      nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(1, PEM_write_X509(cert_out, creds.cert.get()));
    // Closing flushes the buffered PEM text; coturn, a separate process, reads both files when it
    // is started after this helper.
    fclose(key_out);
    fclose(cert_out);
    ASSERT_TRUE(ca.WriteCertificatePem(dir_ + "/ca.pem"));
    // A static setting that outlives the fixture, whereas the file is deleted with it. The secure
    // case therefore sets it again at its end.
    rtc::SSLAdapter::SetTrustedRootCertificateFile(dir_ + "/ca.pem");
  }

  rtc::PhysicalSocketServer pss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  std::string dir_;
  PcapHolder pcap_;
  RecordingFactory factory_;
  rtc::Network network_;
  TurnServerLauncher turn_;
  int completes_ = 0;
  int errors_ = 0;
  std::vector<int> permission_codes_;
  // Payloads in order of arrival. Several connections may feed this one list, which does not say
  // which of them a payload came from.
  std::vector<std::string> received_;
};

struct TransportCase {
  const char* name;
  ProtocolType proto;
  bool secure;
  // Expected in the top 8 bits of the relay candidate's priority: 2 for UDP, 1 for TCP and 0 for
  // TLS, so a cheaper transport ranks higher.
  int type_preference;
};

class TurnTransportTest : public TurnCoturnTest,
                          public ::testing::WithParamInterface<TransportCase> {
};

TEST_P(TurnTransportTest, AllocatesAfterTheChallenge) {
  const TransportCase& c = GetParam();
  TurnServerLauncher::Options options;
  if (c.secure)
    MakeTlsOptions(&options);
  ASSERT_TRUE(turn_.Start(options)) << turn_.Log();
  // Plain TCP uses the same address as UDP; only TLS has a listener of its own.
  rtc::SocketAddress server =
      c.secure ? turn_.tls_address() : turn_.udp_address();
  rtc::LogCapture log(rtc::LS_INFO);
  std::unique_ptr<TurnPort> port =
      MakePort(ProtocolAddress(server, c.proto, c.secure));
  Allocate(port.get());
  EXPECT_EQ(0, errors_);
  // Exactly one error: the first allocate goes out unsigned, the 401 brings realm and nonce, and
  // the signed second one succeeds. Another error line would mean that the signed request was
  // refused as well.
  EXPECT_EQ(1, log.Count("Received TURN allocate error response, id="));
  EXPECT_TRUE(log.Contains(", code=401"));
  EXPECT_EQ(turn_.options().realm, port->realm());
  ASSERT_EQ(1u, port->Candidates().size());
  const Candidate& relay = port->Candidates()[0];
  EXPECT_EQ(RELAY_PORT_TYPE, relay.type());
  EXPECT_EQ(rtc::IPAddress(INADDR_LOOPBACK), relay.address().ipaddr());
  // Server and relay share the loopback IP, so only the port number tells the two addresses apart.
  EXPECT_NE(server.port(), relay.address().port());
  EXPECT_EQ(static_cast<uint32_t>(c.type_preference), relay.priority() >> 24);
  // No secret in any line.
  EXPECT_FALSE(log.Contains(turn_.options().password));
  if (c.secure)
    rtc::SSLAdapter::SetTrustedRootCertificateFile("");
}

INSTANTIATE_TEST_SUITE_P(
    Transports,
    TurnTransportTest,
    ::testing::Values(TransportCase{"udp", PROTO_UDP, false, 2},
                      TransportCase{"tcp", PROTO_TCP, false, 1},
                      TransportCase{"tls", PROTO_TCP, true, 0}),
    [](const ::testing::TestParamInfo<TransportCase>& info) {
      // Becomes the last part of the test's name, as in
      // Transports/TurnTransportTest.AllocatesAfterTheChallenge/udp. gtest accepts only letters,
      // digits and underscores here, and each name has to be unique.
      return std::string(info.param.name);
    });

// Two of our ports exchange data through their relays: send indications
// until the channel is bound, ChannelData after. tshark reads the capture.
TEST_F(TurnCoturnTest, DataBetweenTwoPortsThroughTheRelay) {
  ASSERT_TRUE(turn_.Start(TurnServerLauncher::Options())) << turn_.Log();
  std::unique_ptr<TurnPort> a =
      MakePort(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
  std::unique_ptr<TurnPort> b =
      MakePort(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
  Allocate(a.get());
  Allocate(b.get());
  const rtc::SocketAddress relay_a = a->Candidates()[0].address();
  const rtc::SocketAddress relay_b = b->Candidates()[0].address();
  // Each port names the other's relay address as its peer, so a payload from a travels through
  // relay_a and relay_b to b.
  Connection* ab = a->CreateConnection(PeerCandidate(relay_b),
                                       PortInterface::FROM_MESSAGE);
  Connection* ba = b->CreateConnection(PeerCandidate(relay_a),
                                       PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(ab && ba);
  // Each CreateConnection asks its relay for a permission for the other side. Data sent before
  // both are granted would be dropped by the relay without an error.
  ASSERT_TRUE(RunUntil([&] { return permission_codes_.size() == 2; }));
  EXPECT_EQ(std::vector<int>({0, 0}), permission_codes_);
  // No real pings are exchanged here. The connections are made readable by hand, since received
  // data is passed up only on a readable connection.
  ab->ReceivedPing();
  ba->ReceivedPing();
  ab->SignalReadPacket.connect(this, &TurnCoturnTest::OnConnPacket);
  ba->SignalReadPacket.connect(this, &TurnCoturnTest::OnConnPacket);

  // The first packet goes as an indication and starts the binding.
  EXPECT_EQ(5, a->SendTo("first", 5, relay_b, rtc::PacketOptions(), true));
  // The payload and the answer to the binding are separate datagrams with no fixed order, so the
  // wait covers both.
  ASSERT_TRUE(RunUntil([&] {
    return received_.size() == 1 &&
           a->FindEntry(relay_b)->state() == TurnEntry::STATE_BOUND;
  })) << turn_.Log();
  EXPECT_EQ("first", received_[0]);
  // Bound: ChannelData both ways.
  EXPECT_EQ(6, a->SendTo("second", 6, relay_b, rtc::PacketOptions(), true));
  EXPECT_EQ(5, b->SendTo("reply", 5, relay_a, rtc::PacketOptions(), true));
  ASSERT_TRUE(RunUntil([&] { return received_.size() == 3; }));
  // The two directions race.
  std::sort(received_.begin() + 1, received_.end());
  EXPECT_EQ("reply", received_[1]);
  EXPECT_EQ("second", received_[2]);
  // Destruction releases both allocations.
  a.reset();
  b.reset();
  // Gives the releases time to reach coturn and its answers time to return, so that they are in
  // the capture before it is closed.
  thread_.ProcessMessages(200);
  ASSERT_GT(pcap_->packets(), 10);
  // Ends the capture, so that tshark, another process, reads a complete file.
  pcap_.reset();

  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/tshark"), "tshark");
  const std::string port = std::to_string(turn_.udp_address().port());
  // One line per datagram with six comma-separated columns; a field that the datagram lacks leaves
  // its column empty. The ChannelData for "second" has no type and no lifetime, so its line is
  // ",,0x4000,6,18,". The -d option is needed because coturn's port need not be one that tshark
  // takes for STUN.
  std::string fields = RunCommand(
      "tshark -r " + dir_ + "/turn.pcap -d udp.port==" + port +
      ",stun -T fields -E separator=, -e _ws.expert.message -e stun.type "
      "-e stun.channel -e stun.length -e udp.length -e stun.att.lifetime "
      "2>/dev/null");
  EXPECT_EQ(std::string::npos, fields.find("Malformed")) << fields;
  // ChannelData of 6 and 5 bytes: the length field is the payload's, in a
  // 10- or 9-byte datagram (4-byte header, no padding), UDP length 18 / 17.
  EXPECT_NE(std::string::npos, fields.find(",0x4000,6,18,")) << fields;
  EXPECT_NE(std::string::npos, fields.find(",0x4000,5,17,")) << fields;
  // Two releases: refresh requests with lifetime 0.
  size_t releases = 0;
  for (size_t pos = 0; (pos = fields.find(",0x0004,", pos)) !=
                       std::string::npos;
       ++pos) {
    // Lifetime is the last column, so a release ends in ",0". An ordinary refresh of 600 would end
    // in "00" and is not counted.
    size_t end = fields.find('\n', pos);
    if (fields.compare(end - 2, 2, ",0") == 0)
      ++releases;
  }
  EXPECT_EQ(2u, releases) << fields;
}

TEST_F(TurnCoturnTest, EchoThroughTurnutilsPeer) {
  ASSERT_TRUE(turn_.Start(TurnServerLauncher::Options())) << turn_.Log();
  // Held while the peer starts, so that no parallel test gets it.
  rtc::PortReservation reservation;
  const int peer_port = reservation.port();
  ASSERT_GT(peer_port, 0);
  OutsideProcess peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/turnutils_peer", "-L", "127.0.0.1", "-p",
                          std::to_string(peer_port)},
                         dir_ + "/peer.log"));
  std::unique_ptr<TurnPort> port =
      MakePort(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
  Allocate(port.get());
  const rtc::SocketAddress peer_addr("127.0.0.1", peer_port);
  Connection* conn = port->CreateConnection(PeerCandidate(peer_addr),
                                            PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(conn);
  conn->ReceivedPing();
  conn->SignalReadPacket.connect(this, &TurnCoturnTest::OnConnPacket);
  ASSERT_TRUE(RunUntil([&] { return permission_codes_.size() == 1; }));
  // turnutils_peer may still be starting: send until an echo comes.
  for (int i = 0; i < 20 && received_.empty(); ++i) {
    port->SendTo("echo-me", 7, peer_addr, rtc::PacketOptions(), true);
    // The result is ignored on purpose: a timeout just leads to the next send. 20 rounds of 250 ms
    // give the peer up to 5 s to start.
    RunUntil([&] { return !received_.empty(); }, 250);
  }
  ASSERT_FALSE(received_.empty()) << turn_.Log();
  EXPECT_EQ("echo-me", received_[0]);
  // And through the channel once bound.
  ASSERT_TRUE(RunUntil([&] {
    // The first SendTo in the loop already began this binding, so there is only its answer to wait
    // for.
    return port->FindEntry(peer_addr)->state() == TurnEntry::STATE_BOUND;
  }));
  received_.clear();
  port->SendTo("channel", 7, peer_addr, rtc::PacketOptions(), true);
  ASSERT_TRUE(RunUntil([&] { return !received_.empty(); }));
  EXPECT_EQ("channel", received_[0]);
  peer.Stop();
  unlink((dir_ + "/peer.log").c_str());
}

// A nonce of 1 s: the permission asked after it expired gets 438 and is
// asked again with the new nonce.
TEST_F(TurnCoturnTest, StaleNonceIsRenewed) {
  TurnServerLauncher::Options options;
  options.extra_args = {"--stale-nonce=1"};
  ASSERT_TRUE(turn_.Start(options)) << turn_.Log();
  std::unique_ptr<TurnPort> port =
      MakePort(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
  Allocate(port.get());
  const std::string first_nonce = port->nonce();
  // Opened after the allocation, so that a 438 found in it belongs to the permission request.
  rtc::LogCapture log(rtc::LS_WARNING);
  // The nonce ages on coturn's clock.
  usleep(2100 * 1000);
  // The connection itself is not used; creating it is what sends the permission request with the
  // aged nonce.
  port->CreateConnection(PeerCandidate(rtc::SocketAddress("127.0.0.1", 9)),
                         PortInterface::FROM_MESSAGE);
  ASSERT_TRUE(RunUntil([&] { return !permission_codes_.empty(); }))
      << turn_.Log();
  // The retry stays inside the port: the first result it reports is already the success.
  EXPECT_EQ(0, permission_codes_[0]);
  EXPECT_TRUE(log.Contains("code=438")) << turn_.Log();
  EXPECT_NE(first_nonce, port->nonce());
}

// The server by name: the system resolver's worker finds localhost.
TEST_F(TurnCoturnTest, AllocatesOnAServerGivenByName) {
  ASSERT_TRUE(turn_.Start(TurnServerLauncher::Options())) << turn_.Log();
  std::unique_ptr<TurnPort> port = MakePort(ProtocolAddress(
      rtc::SocketAddress("localhost", turn_.udp_address().port()), PROTO_UDP));
  Allocate(port.get());
  // The port replaces the name by the address it resolved to, and keeps the port number.
  EXPECT_EQ(turn_.udp_address(), port->server_address().address);
  // And a name that cannot resolve fails the port, after the lookup.
  errors_ = 0;
  std::unique_ptr<TurnPort> lost = MakePort(
      ProtocolAddress(rtc::SocketAddress("nowhere.invalid", 3478), PROTO_UDP));
  // Allocate() cannot be used here, since it asserts that the port gets connected. The .invalid
  // domain is reserved and does not resolve.
  lost->PrepareAddress();
  ASSERT_TRUE(RunUntil([&] { return errors_ > 0; }, 10000));
  EXPECT_FALSE(lost->connected());
}

TEST_F(TurnCoturnTest, TryAlternateReachesTheOtherServer) {
  TurnServerLauncher other;
  // Started first, because its address is an argument of the server that redirects to it. The port
  // signs with turn_'s account at both, so both have to accept the same credentials.
  ASSERT_TRUE(other.Start(TurnServerLauncher::Options())) << other.Log();
  TurnServerLauncher::Options options;
  options.extra_args = {"--alternate-server",
                        other.udp_address().ToString()};
  ASSERT_TRUE(turn_.Start(options)) << turn_.Log();
  rtc::LogCapture log(rtc::LS_INFO);
  std::unique_ptr<TurnPort> port =
      MakePort(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
  Allocate(port.get());
  EXPECT_TRUE(log.Contains("code=300"));
  EXPECT_EQ(other.udp_address(), port->server_address().address);
  // Following a redirection is part of a normal allocation and raises no error signal.
  EXPECT_EQ(0, errors_);
}

}  // namespace
}  // namespace cricket
