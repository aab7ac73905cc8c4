#include "webrtc/base/sslsocketfactory.h"

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

using testing::TestCertificateAuthority;
using testing::TestCredentials;
using testing::TlsTestServer;

const char kAgent[] = "test agent";

class EventRecorder : public sigslot::has_slots<> {
 public:
  void Listen(AsyncSocket* socket) {
    socket->SignalConnectEvent.connect(this, &EventRecorder::OnConnect);
    socket->SignalReadEvent.connect(this, &EventRecorder::OnRead);
    socket->SignalCloseEvent.connect(this, &EventRecorder::OnClose);
  }
  void OnConnect(AsyncSocket*) { ++connects; }
  void OnRead(AsyncSocket* socket) {
    char buf[1024];
    int n;
    while ((n = socket->Recv(buf, sizeof(buf))) > 0)
      data.append(buf, n);
  }
  void OnClose(AsyncSocket*, int error) {
    ++closes;
    close_error = error;
  }

  int connects = 0;
  int closes = 0;
  int close_error = 0;
  std::string data;
};

// The proxy variables of the environment, cleared for a test and put back.
class ScopedProxyEnvironment {
 public:
  ScopedProxyEnvironment() {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::make_pair(true, std::string(value))
                             : std::make_pair(false, std::string()));
      unsetenv(name);
    }
  }
  ~ScopedProxyEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i].first)
        setenv(kNames[i], saved_[i].second.c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy",  "HTTP_PROXY",
                                           "https_proxy", "HTTPS_PROXY",
                                           "no_proxy",    "NO_PROXY"};
  std::vector<std::pair<bool, std::string>> saved_;
};

class SslSocketFactoryTest : public ::testing::Test {
 protected:
  SslSocketFactoryTest()
      : thread_(&ss_), ca_("Test Root CA"), factory_(&ss_, kAgent) {
    EXPECT_TRUE(InitializeSSL());
    char path[] = "/tmp/nyx_tls_rootXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    root_file_ = path;
    EXPECT_TRUE(ca_.WriteCertificatePem(root_file_));
    factory_.SetRootCertificateFile(root_file_);
    creds_ = ca_.Issue("server", {"localhost"});
  }
  ~SslSocketFactoryTest() override {
    socket_.reset();
    server_.reset();
    unlink(root_file_.c_str());
  }

  void StartServer(bool secure, TlsTestServer::Tunnel tunnel) {
    TlsTestServer::Options options;
    if (secure) {
      options.key = creds_.key.get();
      options.cert = creds_.cert.get();
    }
    options.tunnel = tunnel;
    server_ = std::make_unique<TlsTestServer>(&ss_, options);
  }

  void Adopt(AsyncSocket* socket) {
    socket_.reset(socket);
    if (socket)
      events_.Listen(socket);
  }

  bool Wait(const std::function<bool()>& done) {
    return testing::WaitFor(&thread_, done);
  }

  TlsTestServer::Connection* server_connection() {
    return server_->connection_count() ? server_->connection(0) : nullptr;
  }

  // Sends "ping" up and "pong" down over the connected socket.
  void ExchangeData() {
    ASSERT_EQ(4, socket_->Send("ping", 4));
    ASSERT_TRUE(
        Wait([&] { return server_connection()->received() == "ping"; }));
    server_connection()->Send("pong");
    ASSERT_TRUE(Wait([&] { return events_.data == "pong"; }));
    // Connected once, when the whole stack was ready.
    EXPECT_EQ(1, events_.connects);
    EXPECT_EQ(0, events_.closes);
  }

  PhysicalSocketServer ss_;
  AutoThread thread_;
  ScopedCurrentThread current_{&thread_};
  TestCertificateAuthority ca_;
  TestCredentials creds_;
  std::string root_file_;
  SslSocketFactory factory_;
  std::unique_ptr<TlsTestServer> server_;
  std::unique_ptr<AsyncSocket> socket_;
  EventRecorder events_;
};

// Which layers the factory stacks, seen from the server: the proxy
// handshake it receives, whether TLS follows, and the data.
struct StackCase {
  const char* name;
  ProxyType proxy;
  bool secure;
  bool force_connect;
  uint16_t port;  // the destination's port behind a proxy
  TlsTestServer::Tunnel tunnel;
  std::string tunnel_request;  // what the server must have seen first
};

class SslSocketFactoryStackTest
    : public SslSocketFactoryTest,
      public ::testing::WithParamInterface<StackCase> {};

TEST_P(SslSocketFactoryStackTest, StacksTheLayersTheSettingsAskFor) {
  const StackCase& c = GetParam();
  StartServer(c.secure, c.tunnel);
  ProxyInfo proxy;
  proxy.type = c.proxy;
  proxy.address = server_->address();
  factory_.SetProxy(proxy);
  EXPECT_FALSE(factory_.autodetect_proxy());
  factory_.SetForceConnect(c.force_connect);
  if (c.secure)
    factory_.UseSSL("localhost");

  Adopt(factory_.CreateAsyncSocket(kSockStream));
  ASSERT_TRUE(socket_);
  EXPECT_EQ(c.secure, dynamic_cast<SSLAdapter*>(socket_.get()) != nullptr);
  const SocketAddress dest = c.proxy == PROXY_NONE
                                 ? server_->address()
                                 : SocketAddress("dest.example", c.port);
  const int result = socket_->Connect(dest);
  EXPECT_TRUE(result == 0 || socket_->IsBlocking());
  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  ASSERT_EQ(1, events_.connects);
  EXPECT_EQ(Socket::CS_CONNECTED, socket_->GetState());

  ASSERT_TRUE(server_connection());
  if (c.secure) {
    EXPECT_TRUE(Wait([&] { return server_connection()->handshake_done(); }));
  }
  EXPECT_EQ(c.tunnel_request, server_connection()->tunnel_request().substr(
                                  0, c.tunnel_request.size()));
  ExchangeData();
}

const std::string kSocksHello("\x05\x01\x00", 3);
std::string SocksConnect(const std::string& host, uint16_t port) {
  return std::string("\x05\x01\x00\x03", 4) + static_cast<char>(host.size()) +
         host + static_cast<char>(port >> 8) + static_cast<char>(port & 0xff);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SslSocketFactoryStackTest,
    ::testing::Values(
        StackCase{"DirectPlain", PROXY_NONE, false, false, 0,
                  TlsTestServer::Tunnel::kNone, ""},
        StackCase{"DirectSecure", PROXY_NONE, true, false, 0,
                  TlsTestServer::Tunnel::kNone, ""},
        StackCase{"HttpsProxyPlain", PROXY_HTTPS, false, false, 5000,
                  TlsTestServer::Tunnel::kHttpConnect,
                  "CONNECT dest.example:5000 HTTP/1.0\r\n"
                  "User-Agent: test agent\r\n"},
        // TLS needs the tunnel even to port 80.
        StackCase{"HttpsProxySecurePort80", PROXY_HTTPS, true, false, 80,
                  TlsTestServer::Tunnel::kHttpConnect,
                  "CONNECT dest.example:80 HTTP/1.0\r\n"},
        // Plain HTTP to port 80 goes through the proxy without CONNECT...
        StackCase{"HttpsProxyPlainPort80", PROXY_HTTPS, false, false, 80,
                  TlsTestServer::Tunnel::kNone, ""},
        // ... unless the factory forces it.
        StackCase{"HttpsProxyForcedPort80", PROXY_HTTPS, false, true, 80,
                  TlsTestServer::Tunnel::kHttpConnect,
                  "CONNECT dest.example:80 HTTP/1.0\r\n"},
        // A proxy of unknown kind is tried as an HTTPS proxy.
        StackCase{"UnknownProxyAsHttps", PROXY_UNKNOWN, true, false, 443,
                  TlsTestServer::Tunnel::kHttpConnect,
                  "CONNECT dest.example:443 HTTP/1.0\r\n"},
        StackCase{"Socks5Plain", PROXY_SOCKS5, false, false, 5000,
                  TlsTestServer::Tunnel::kSocks5,
                  kSocksHello + SocksConnect("dest.example", 5000)},
        StackCase{"Socks5Secure", PROXY_SOCKS5, true, false, 443,
                  TlsTestServer::Tunnel::kSocks5,
                  kSocksHello + SocksConnect("dest.example", 443)}),
    [](const ::testing::TestParamInfo<StackCase>& info) {
      return std::string(info.param.name);
    });

// Text logging sits above TLS (clear text); binary logging at the bottom
// (the bytes on the wire).
TEST_F(SslSocketFactoryTest, LoggingSeesClearTextOrWireBytes) {
  const struct {
    bool binary;
    bool sees_clear_text;
  } kCases[] = {{false, true}, {true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.binary);
    StartServer(true, TlsTestServer::Tunnel::kNone);
    factory_.SetProxy(ProxyInfo());
    factory_.UseSSL("localhost");
    factory_.SetLogging(LS_INFO, "tls", c.binary);
    LogCapture log(LS_INFO);
    EventRecorder events;
    std::unique_ptr<AsyncSocket> socket(
        factory_.CreateAsyncSocket(kSockStream));
    events.Listen(socket.get());
    socket->Connect(server_->address());
    ASSERT_TRUE(Wait([&] { return events.connects == 1; }));
    ASSERT_TRUE(Wait([&] { return server_connection()->handshake_done(); }));
    ASSERT_EQ(11, socket->Send("marker-4c1e", 11));
    ASSERT_TRUE(
        Wait([&] { return server_connection()->received() == "marker-4c1e"; }));
    EXPECT_TRUE(log.Contains("[tls]"));
    EXPECT_EQ(c.sees_clear_text, log.Contains("marker-4c1e"));
  }
}

TEST_F(SslSocketFactoryTest, UntrustedServerFailsTheConnection) {
  creds_ = TestCertificateAuthority("Other CA").Issue("server", {"localhost"});
  StartServer(true, TlsTestServer::Tunnel::kNone);
  factory_.SetProxy(ProxyInfo());
  factory_.UseSSL("localhost");
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  socket_->Connect(server_->address());
  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  EXPECT_EQ(0, events_.connects);
  EXPECT_EQ(1, events_.closes);
}

TEST_F(SslSocketFactoryTest, IgnoreCertErrorsReachesTheAdapter) {
  creds_ = TestCertificateAuthority::SelfSigned("server", {"localhost"});
  StartServer(true, TlsTestServer::Tunnel::kNone);
  factory_.SetProxy(ProxyInfo());
  factory_.UseSSL("localhost");
  factory_.SetIgnoreCertErrors(true);
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  socket_->Connect(server_->address());
  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  EXPECT_EQ(1, events_.connects);
}

TEST_F(SslSocketFactoryTest, DisableSslMakesPlainSockets) {
  factory_.SetProxy(ProxyInfo());
  factory_.UseSSL("localhost");
  factory_.DisableSSL();
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  EXPECT_EQ(nullptr, dynamic_cast<SSLAdapter*>(socket_.get()));
  // Plain sockets of the factory never carry layers.
  std::unique_ptr<Socket> plain(factory_.CreateSocket(kSockStream));
  EXPECT_NE(nullptr, plain);
}

// With auto-detection on, the socket detects when it is connected, stores
// the result in the factory and then connects through it.
TEST_F(SslSocketFactoryTest, AutoDetectsOnceThenBuildsTheStack) {
  ScopedProxyEnvironment no_proxy;
  StartServer(true, TlsTestServer::Tunnel::kNone);
  factory_.UseSSL("localhost");
  ASSERT_TRUE(factory_.autodetect_proxy());

  Adopt(factory_.CreateAsyncSocket(kSockStream));
  ASSERT_TRUE(dynamic_cast<ProxySocketAdapter*>(socket_.get()));
  EXPECT_EQ(Socket::CS_CLOSED, socket_->GetState());
  EXPECT_EQ(kWsaEAddrNotAvail, socket_->GetError());

  EXPECT_EQ(0, socket_->Connect(server_->address()));
  EXPECT_EQ(Socket::CS_CONNECTING, socket_->GetState());
  EXPECT_EQ(kWsaEWouldBlock, socket_->GetError());
  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  ASSERT_EQ(1, events_.connects);
  EXPECT_FALSE(factory_.autodetect_proxy());
  EXPECT_EQ(PROXY_NONE, factory_.proxy().type);
  ASSERT_TRUE(Wait([&] { return server_connection()->handshake_done(); }));
  ExchangeData();

  // The next socket uses the stored result without detecting.
  std::unique_ptr<AsyncSocket> next(factory_.CreateAsyncSocket(kSockStream));
  EXPECT_EQ(nullptr, dynamic_cast<ProxySocketAdapter*>(next.get()));
  EXPECT_NE(nullptr, dynamic_cast<SSLAdapter*>(next.get()));
}

TEST_F(SslSocketFactoryTest, AutoDetectedProxyCarriesTheConnection) {
  ScopedProxyEnvironment env;
  StartServer(true, TlsTestServer::Tunnel::kHttpConnect);
  setenv("https_proxy", ("http://" + server_->address().ToString()).c_str(), 1);
  factory_.UseSSL("localhost");
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  EXPECT_EQ(0, socket_->Connect(SocketAddress("dest.example", 443)));
  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  ASSERT_EQ(1, events_.connects);
  EXPECT_EQ(PROXY_HTTPS, factory_.proxy().type);
  EXPECT_EQ(server_->address(), factory_.proxy().address);
  EXPECT_EQ(0u, server_connection()->tunnel_request().find(
                    "CONNECT dest.example:443 HTTP/1.0\r\n"))
      << server_connection()->tunnel_request();
  ASSERT_TRUE(Wait([&] { return server_connection()->handshake_done(); }));
  ExchangeData();
}

TEST_F(SslSocketFactoryTest, ProxySocketRefusesAnEmptyAddress) {
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  LogCapture log;
  EXPECT_EQ(-1, socket_->Connect(SocketAddress(0u, 443)));
  EXPECT_TRUE(
      log.Contains(": rtc::ProxySocketAdapter::Connect: Empty address"));
  EXPECT_EQ(Socket::CS_CLOSED, socket_->GetState());
}

TEST_F(SslSocketFactoryTest, ClosingDuringDetectionEndsIt) {
  ScopedProxyEnvironment no_proxy;
  StartServer(false, TlsTestServer::Tunnel::kNone);
  Adopt(factory_.CreateAsyncSocket(kSockStream));
  EXPECT_EQ(0, socket_->Connect(server_->address()));
  EXPECT_EQ(0, socket_->Close());
  EXPECT_EQ(Socket::CS_CLOSED, socket_->GetState());
  EXPECT_EQ(kWsaEAddrNotAvail, socket_->GetError());
  // The abandoned detection reports nothing and stores nothing.
  thread_.ProcessMessages(50);
  EXPECT_EQ(0, events_.connects + events_.closes);
  EXPECT_TRUE(factory_.autodetect_proxy());
  EXPECT_EQ(0u, server_->connection_count());
}

}  // namespace
}  // namespace rtc
