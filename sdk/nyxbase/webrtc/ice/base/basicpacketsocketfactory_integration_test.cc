// Client stacks of the packet socket factory against real peers on
// 127.0.0.1: TLS (verification on, the test authority as the operator's
// root) with STUN framing to a TLS test server, directly, through tinyproxy
// (HTTPS CONNECT) and through microsocks (SOCKS5). Each proxy is started and
// stopped by its test.

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/testing/outside_process.h"

namespace rtc {
namespace {

using cricket::testing::OutsideProcess;

// A STUN binding request of |body| bytes of SOFTWARE.
std::string StunMessageBytes(char type_low, const std::string& software) {
  // The attribute header: type 0x8022, then a two-byte length whose high byte is fixed at 0. The
  // length counts the text without its padding, so "corvala" gives 7. The one-byte lengths limit
  // |software| to 248 bytes.
  std::string attr = {static_cast<char>(0x80), 0x22, 0x00,
                      static_cast<char>(software.size())};
  // Pads to a multiple of four. The outer remainder turns a pad of 4 into 0: 7 bytes get one zero,
  // 8 bytes get none.
  attr += software + std::string((4 - software.size() % 4) % 4, '\0');
  // The message length leaves out the 20-byte header: "corvala" makes a 12-byte attribute and a
  // message of 32 bytes. The last four bytes here are the fixed STUN magic cookie.
  std::string m = {0x00, type_low, 0x00, static_cast<char>(attr.size()),
                   0x21, 0x12, static_cast<char>(0xA4), 0x42};
  return m + "corvala-id12" + attr;
}

enum class Via { kDirect, kTinyproxy, kMicrosocks };

struct StackCase {
  const char* name;
  Via via;
  const char* host;  // what the client connects to
  bool handshake_ok;
};

// gtest finds this by argument-dependent lookup and prints the case name in place of the raw bytes
// of the struct.
void PrintTo(const StackCase& c, std::ostream* os) {
  *os << c.name;
}

// Holds what a stack needs around it: a temporary directory with the root certificate, an optional
// proxy process and a thread over real sockets. The slots record what the client signals, and the
// test waits on those records.
class ClientStackTest : public ::testing::TestWithParam<StackCase>,
                        public sigslot::has_slots<> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/nyx-psf-XXXXXX";
    // mkdtemp fills in the X characters in place, so |dir| has to be a writable array.
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    ASSERT_TRUE(InitializeSSL());
    testing::TestCertificateAuthority ca("Corvala Test CA");
    creds_ = ca.Issue("localhost", {"localhost"});
    ASSERT_TRUE(ca.WriteCertificatePem(dir_ + "/ca.pem"));
    // A static setting, not tied to one socket: it has to be in place before the client is
    // created, and it would outlast this test if TearDown did not replace it.
    SSLAdapter::SetTrustedRootCertificateFile(dir_ + "/ca.pem");
  }
  void TearDown() override {
    proxy_.Stop();
    SSLAdapter::SetTrustedRootCertificateFile("");
    // Results are ignored because the two proxy files exist only in some cases. rmdir takes only
    // an empty directory, so a new file in |dir_| needs an entry in this list.
    for (const char* f : {"/ca.pem", "/proxy.conf", "/proxy.log"})
      unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }

  // Starts the proxy; its address, or nil.
  SocketAddress StartProxy(Via via, int target_port) {
    // Held until the proxy listens, so that no parallel test gets it.
    PortReservation reservation;
    const int port = reservation.port();
    const std::string log = dir_ + "/proxy.log";
    bool started = false;
    if (via == Via::kTinyproxy) {
      std::ofstream conf(dir_ + "/proxy.conf");
      conf << "Port " << port << "\nListen 127.0.0.1\nAllow 127.0.0.1\n"
           << "ConnectPort " << target_port << "\nTimeout 30\nMaxClients 4\n";
      // Closing flushes the text before tinyproxy reads the file.
      conf.close();
      started = proxy_.Start(
          {"tinyproxy", "-d", "-c", dir_ + "/proxy.conf"}, log);
    } else {
      started = proxy_.Start(
          {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)}, log);
    }
    if (!started)
      return SocketAddress();
    // Ready once it accepts connections.
    for (int i = 0; i < 500; ++i) {
      // Each attempt takes a fresh socket and a failed one is followed by a 10 ms sleep, so the
      // wait ends after 500 attempts, about 5 seconds.
      std::unique_ptr<Socket> probe(ss_.CreateSocket(kAfInet, kSockStream));
      if (probe->Connect(SocketAddress("127.0.0.1", port)) == 0)
        return SocketAddress("127.0.0.1", port);
      OutsideProcess::Sleep(10);
    }
    return SocketAddress();
  }

 public:
  // These slots are public because the test body is a class derived from this fixture, and C++
  // lets it form &ClientStackTest::OnConnect only for a public member.
  void OnConnect(AsyncPacketSocket*) { connected_ = true; }
  void OnClose(AsyncPacketSocket*, int) { closed_ = true; }
  void OnPacket(AsyncPacketSocket*, const char* data, size_t size,
                const SocketAddress&, const PacketTime&) {
    packets_.emplace_back(data, size);
  }

 protected:
  std::string dir_;
  testing::TestCredentials creds_;
  OutsideProcess proxy_;
  // The order matters: the thread is built on the socket server and made current by |current_|,
  // and destruction runs the other way.
  PhysicalSocketServer ss_;
  AutoThread thread_{&ss_};
  ScopedCurrentThread current_{&thread_};
  bool connected_ = false;
  bool closed_ = false;
  std::vector<std::string> packets_;
};

TEST_P(ClientStackTest, TlsWithStunFramingReachesTheServer) {
  const StackCase& c = GetParam();
  const char* program = c.via == Via::kTinyproxy    ? "/usr/bin/tinyproxy"
                        : c.via == Via::kMicrosocks ? "/usr/bin/microsocks"
                                                    : nullptr;
  if (program) {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(program), program);
  }

  testing::TlsTestServer::Options options;
  options.key = creds_.key.get();
  options.cert = creds_.cert.get();
  testing::TlsTestServer server(&ss_, options);
  const int server_port = server.address().port();

  ProxyInfo proxy;
  if (c.via != Via::kDirect) {
    proxy.type = c.via == Via::kTinyproxy ? PROXY_HTTPS : PROXY_SOCKS5;
    proxy.address = StartProxy(c.via, server_port);
    ASSERT_FALSE(proxy.address.IsNil()) << proxy_.Output();
  }

  BasicPacketSocketFactory factory(&thread_);
  std::unique_ptr<AsyncPacketSocket> client(factory.CreateClientTcpSocket(
      SocketAddress("127.0.0.1", 0), SocketAddress(c.host, server_port), proxy,
      "corvala-test",
      PacketSocketFactory::OPT_TLS | PacketSocketFactory::OPT_STUN));
  ASSERT_TRUE(client);
  client->SignalConnect.connect(this, &ClientStackTest::OnConnect);
  client->SignalClose.connect(this, &ClientStackTest::OnClose);
  client->SignalReadPacket.connect(this, &ClientStackTest::OnPacket);

  // Waiting for either event lets the wrong-name case end at the close, not at the time-out.
  ASSERT_TRUE(testing::WaitFor(&thread_, [&] { return connected_ || closed_; },
                               10000))
      << proxy_.Output();
  if (!c.handshake_ok) {
    EXPECT_FALSE(connected_);
    EXPECT_TRUE(closed_);
    return;
  }
  ASSERT_TRUE(connected_);
  const std::string request = StunMessageBytes(0x01, "corvala");
  PacketOptions packet_options;
  EXPECT_EQ(static_cast<int>(request.size()),
            client->Send(request.data(), request.size(), packet_options));
  ASSERT_TRUE(testing::WaitFor(
      &thread_,
      [&] {
        // The connection is null until the server has accepted. Waiting for at least the full size
        // allows for a request that arrives in pieces.
        return server.connection(0) &&
               server.connection(0)->received().size() >= request.size();
      },
      10000));
  EXPECT_EQ(request, server.connection(0)->received());
  // Two answers in one write come back as two packets.
  const std::string a = StunMessageBytes(0x01, "one");
  const std::string b = StunMessageBytes(0x01, "second");
  // 28 bytes for "one" and 32 for "second" leave as one block of 60. The client has to cut it by
  // the length in each STUN header, as the stream keeps no message borders.
  server.connection(0)->Send(a + b);
  ASSERT_TRUE(
      testing::WaitFor(&thread_, [&] { return packets_.size() >= 2; }, 10000));
  EXPECT_EQ(a, packets_[0]);
  EXPECT_EQ(b, packets_[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Stacks,
    ClientStackTest,
    ::testing::Values(
        StackCase{"Direct", Via::kDirect, "localhost", true},
        StackCase{"HttpsProxy", Via::kTinyproxy, "localhost", true},
        StackCase{"Socks5", Via::kMicrosocks, "localhost", true},
        // The certificate names "localhost", not the address.
        StackCase{"WrongName", Via::kDirect, "127.0.0.1", false}),
    [](const ::testing::TestParamInfo<StackCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtc
