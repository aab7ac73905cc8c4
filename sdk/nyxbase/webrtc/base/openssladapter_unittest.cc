#include "webrtc/base/openssladapter.h"

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

using testing::TestCertificateAuthority;
using testing::TestCredentials;
using testing::TlsTestServer;

// Records an adapter's events; a test may act inside the read slot.
class EventRecorder : public sigslot::has_slots<> {
 public:
  void Listen(AsyncSocket* socket) {
    socket->SignalConnectEvent.connect(this, &EventRecorder::OnConnect);
    socket->SignalReadEvent.connect(this, &EventRecorder::OnRead);
    socket->SignalCloseEvent.connect(this, &EventRecorder::OnClose);
  }
  void Reset() {
    connects = reads = closes = close_error = 0;
    on_read = nullptr;
  }
  void OnConnect(AsyncSocket*) { ++connects; }
  void OnRead(AsyncSocket* socket) {
    ++reads;
    if (on_read)
      on_read(socket);
  }
  void OnClose(AsyncSocket*, int error) {
    ++closes;
    close_error = error;
  }

  int connects = 0;
  int reads = 0;
  int closes = 0;
  int close_error = 0;
  std::function<void(AsyncSocket*)> on_read;
};

// Reads everything the adapter has into |data|; keeps the last failure.
struct Reader {
  void operator()(AsyncSocket* socket) {
    char buf[1024];
    int n;
    while ((n = socket->Recv(buf, sizeof(buf))) > 0)
      data.append(buf, n);
    last_result = n;
    last_error = socket->GetError();
    ++calls;
  }
  std::string data;
  int last_result = 0;
  int last_error = 0;
  int calls = 0;
};

class OpenSSLAdapterTest : public ::testing::Test {
 protected:
  OpenSSLAdapterTest() : thread_(&ss_), ca_("Test Root CA") {
    EXPECT_TRUE(InitializeSSL());
    char path[] = "/tmp/nyx_tls_rootXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    root_file_ = path;
    EXPECT_TRUE(ca_.WriteCertificatePem(root_file_));
  }
  ~OpenSSLAdapterTest() override {
    adapter_.reset();
    server_.reset();
    unlink(root_file_.c_str());
  }

  void StartServer(const TestCredentials& creds, int max_version = 0) {
    TlsTestServer::Options options;
    options.key = creds.key.get();
    options.cert = creds.cert.get();
    options.max_version = max_version;
    server_ = std::make_unique<TlsTestServer>(&ss_, options);
  }

  // A new adapter over a fresh TCP socket, trusting the test CA.
  void MakeAdapter(AsyncSocket* tcp = nullptr) {
    if (!tcp)
      tcp = ss_.CreateAsyncSocket(kAfInet, kSockStream);
    adapter_ = std::make_unique<OpenSSLAdapter>(tcp);
    adapter_->set_root_certificate_file(root_file_);
    events_.Listen(adapter_.get());
  }

  // Connects the adapter with TLS towards |host| and waits for the outcome:
  // true when connected, false when closed.
  bool Handshake(const std::string& host) {
    EXPECT_EQ(0, adapter_->StartSSL(host.c_str(), false));
    Connect();
    EXPECT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
    if (events_.connects != 1 || events_.closes != 0)
      return false;
    // With TLS 1.3 the client is done first; the server needs the client's
    // last flight before it can send.
    EXPECT_TRUE(WaitForServerHandshake());
    return true;
  }

  bool WaitForServerHandshake() {
    return Wait([&] { return server_connection()->handshake_done(); });
  }

  void Connect() {
    const int result = adapter_->Connect(server_->address());
    EXPECT_TRUE(result == 0 || adapter_->IsBlocking()) << adapter_->GetError();
  }

  bool Wait(const std::function<bool()>& done) {
    return testing::WaitFor(&thread_, done);
  }

  TlsTestServer::Connection* server_connection() {
    return server_->connection(server_->connection_count() - 1);
  }

  PhysicalSocketServer ss_;
  AutoThread thread_;
  ScopedCurrentThread current_{&thread_};
  TestCertificateAuthority ca_;
  std::string root_file_;
  std::unique_ptr<TlsTestServer> server_;
  std::unique_ptr<OpenSSLAdapter> adapter_;
  EventRecorder events_;
};

// The main path: StartSSL before the TCP connection, connecting until the
// handshake is done, data both ways, then close.
TEST_F(OpenSSLAdapterTest, HandshakesCarriesDataBothWaysAndCloses) {
  StartServer(ca_.Issue("localhost", {"localhost"}));
  AsyncSocket* tcp = ss_.CreateAsyncSocket(kAfInet, kSockStream);
  MakeAdapter(tcp);

  // Right after the TCP connect event the handshake runs: the adapter still
  // reports connecting although its socket is connected.
  std::vector<Socket::ConnState> at_tcp_connect;
  struct Probe : sigslot::has_slots<> {
    std::function<void()> fn;
    void On(AsyncSocket*) { fn(); }
  } probe;
  probe.fn = [&] {
    at_tcp_connect.push_back(tcp->GetState());
    at_tcp_connect.push_back(adapter_->GetState());
  };
  tcp->SignalConnectEvent.connect(&probe, &Probe::On);

  EXPECT_EQ(0, adapter_->StartSSL("localhost", false));
  EXPECT_EQ(Socket::CS_CLOSED, adapter_->GetState());
  Connect();
  EXPECT_EQ(Socket::CS_CONNECTING, adapter_->GetState());
  // Nothing goes out before the handshake is done.
  EXPECT_EQ(-1, adapter_->Send("x", 1));
  EXPECT_EQ(kWsaEWouldBlock, adapter_->GetError());

  ASSERT_TRUE(Wait([&] { return events_.connects + events_.closes > 0; }));
  ASSERT_EQ(1, events_.connects);
  EXPECT_EQ((std::vector<Socket::ConnState>{Socket::CS_CONNECTED,
                                            Socket::CS_CONNECTING}),
            at_tcp_connect);
  EXPECT_EQ(Socket::CS_CONNECTED, adapter_->GetState());
  EXPECT_TRUE(WaitForServerHandshake());
  // Only once per connection.
  EXPECT_EQ(-1, adapter_->StartSSL("localhost", false));

  const std::string up = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
  EXPECT_EQ(static_cast<int>(up.size()), adapter_->Send(up.data(), up.size()));
  ASSERT_TRUE(Wait([&] { return server_connection()->received() == up; }));

  Reader reader;
  events_.on_read = std::ref(reader);
  const std::string down(20000, 'd');  // more than one TLS record
  server_connection()->Send(down);
  ASSERT_TRUE(Wait([&] { return reader.data.size() == down.size(); }));
  EXPECT_EQ(down, reader.data);
  EXPECT_EQ(kWsaEWouldBlock, reader.last_error);

  EXPECT_EQ(0, adapter_->Close());
  EXPECT_EQ(Socket::CS_CLOSED, adapter_->GetState());
  EXPECT_TRUE(Wait([&] { return server_connection()->peer_closed(); }));
  EXPECT_EQ(0, events_.closes);  // a local close raises no signal
}

// The server's close alert ends the stream: Recv returns 0 and the close
// is signalled once, whether or not the server also closes the TCP
// connection (many wait for the client to close it).
TEST_F(OpenSSLAdapterTest, ServerCloseAlertEndsTheStream) {
  for (const bool close_tcp : {false, true}) {
    SCOPED_TRACE(close_tcp);
    events_.Reset();
    StartServer(ca_.Issue("localhost", {"localhost"}));
    MakeAdapter();
    ASSERT_TRUE(Handshake("localhost"));
    Reader reader;
    events_.on_read = std::ref(reader);

    server_connection()->Send("bye");
    if (close_tcp)
      server_connection()->Close();
    else
      server_connection()->SendCloseAlert();
    ASSERT_TRUE(Wait([&] { return events_.closes == 1; }));
    EXPECT_EQ("bye", reader.data);
    EXPECT_EQ(0, reader.last_result);
    EXPECT_EQ(0, events_.close_error);
    // No second close signal follows.
    thread_.ProcessMessages(10);
    EXPECT_EQ(1, events_.closes);
    adapter_.reset();
  }
}

TEST_F(OpenSSLAdapterTest, StartsAtOnceOnAConnectedSocket) {
  StartServer(ca_.Issue("localhost", {"localhost"}));
  AsyncSocket* tcp = ss_.CreateAsyncSocket(kAfInet, kSockStream);
  tcp->Connect(server_->address());
  ASSERT_TRUE(Wait([&] { return tcp->GetState() == Socket::CS_CONNECTED; }));
  MakeAdapter(tcp);

  EXPECT_EQ(0, adapter_->StartSSL("localhost", false));
  EXPECT_EQ(Socket::CS_CONNECTING, adapter_->GetState());
  ASSERT_TRUE(Wait([&] { return events_.connects == 1; }));
  EXPECT_EQ(Socket::CS_CONNECTED, adapter_->GetState());
}

// A TLS record that arrives in two parts: the first read would block, the
// next read event delivers the data.
TEST_F(OpenSSLAdapterTest, IncompleteRecordWouldBlockUntilTheRestArrives) {
  StartServer(ca_.Issue("localhost", {"localhost"}));
  MakeAdapter();
  ASSERT_TRUE(Handshake("localhost"));
  Reader reader;
  events_.on_read = std::ref(reader);

  server_connection()->Send("split across two segments", 10);
  ASSERT_TRUE(Wait([&] { return reader.calls == 1; }));
  EXPECT_EQ("", reader.data);
  EXPECT_EQ(-1, reader.last_result);
  EXPECT_EQ(kWsaEWouldBlock, reader.last_error);

  server_connection()->ReleaseHeld();
  ASSERT_TRUE(Wait([&] { return !reader.data.empty(); }));
  EXPECT_EQ("split across two segments", reader.data);
}

// A restartable adapter handshakes again on the next connection.
TEST_F(OpenSSLAdapterTest, RestartableAdapterHandshakesOnReconnect) {
  StartServer(ca_.Issue("localhost", {"localhost"}));
  MakeAdapter();
  EXPECT_EQ(0, adapter_->StartSSL("localhost", true));
  Connect();
  ASSERT_TRUE(Wait([&] { return events_.connects == 1; }));

  EXPECT_EQ(0, adapter_->Close());
  // Waiting for the next connection, as after StartSSL.
  EXPECT_EQ(-1, adapter_->StartSSL("localhost", true));
  Connect();
  ASSERT_TRUE(Wait([&] { return events_.connects == 2; }));
  ASSERT_EQ(2u, server_->connection_count());
  EXPECT_TRUE(WaitForServerHandshake());

  EXPECT_EQ(4, adapter_->Send("next", 4));
  EXPECT_TRUE(
      Wait([&] { return server_->connection(1)->received() == "next"; }));
  EXPECT_EQ("", server_->connection(0)->received());
}

// Who signed the server's certificate.
enum class Issuer { kTestCa, kOtherCa, kItself };
// Where the test CA is configured as the operator's root.
enum class Root { kNone, kAdapter, kProcess };

struct VerifyCase {
  const char* name;
  Issuer issuer;
  const char* common_name;
  std::vector<std::string> dns_names;
  const char* host;
  Root root;
  bool ignore;
  bool connects;
  std::vector<const char*> lines;  // log lines expected
};

class OpenSSLAdapterVerifyTest
    : public OpenSSLAdapterTest,
      public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(OpenSSLAdapterVerifyTest, ChecksChainAndName) {
  const VerifyCase& c = GetParam();
  TestCertificateAuthority other_ca("Other Root CA");
  switch (c.issuer) {
    case Issuer::kTestCa:
      StartServer(ca_.Issue(c.common_name, c.dns_names));
      break;
    case Issuer::kOtherCa:
      StartServer(other_ca.Issue(c.common_name, c.dns_names));
      break;
    case Issuer::kItself:
      StartServer(
          TestCertificateAuthority::SelfSigned(c.common_name, c.dns_names));
      break;
  }
  MakeAdapter();
  adapter_->set_root_certificate_file(c.root == Root::kAdapter ? root_file_
                                                               : "");
  if (c.root == Root::kProcess)
    SSLAdapter::SetTrustedRootCertificateFile(root_file_);
  adapter_->set_ignore_bad_cert(c.ignore);

  LogCapture log;
  const bool connected = Handshake(c.host);
  SSLAdapter::SetTrustedRootCertificateFile("");

  EXPECT_EQ(c.connects, connected);
  for (const char* line : c.lines)
    EXPECT_TRUE(log.Contains(line)) << line;
  if (!c.connects) {
    EXPECT_EQ(1, events_.closes);
    EXPECT_NE(0, events_.close_error);
    // Nothing can be sent over a refused connection.
    EXPECT_EQ(-1, adapter_->Send("secret", 6));
  } else if (!c.ignore) {
    EXPECT_FALSE(log.Contains("Ignoring"));
    EXPECT_FALSE(log.Contains("FAILED"));
  }
}

const char kPostCheckFailed[] = "TLS post connection check failed";
const char kIgnoringChain[] = "Ignoring cert error while verifying cert chain";
const char kNameAllowed[] =
    "TLS certificate check FAILED.  Allowing connection anyway.";
const char kOtherChecks[] = "Other TLS post connection checks failed.";

const Issuer kCa = Issuer::kTestCa;
const Root kRoot = Root::kAdapter;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases,
    OpenSSLAdapterVerifyTest,
    ::testing::Values(
        // name                         issuer       CN         DNS names             host                root         ignore connects lines
        VerifyCase{"Trusted",           kCa,           "server", {"localhost"},      "localhost",        kRoot,        false, true,  {}},
        VerifyCase{"NameIgnoresCase",   kCa,           "server", {"localhost"},      "LocalHost",        kRoot,        false, true,  {}},
        VerifyCase{"ProcessWideRoot",   kCa,           "server", {"localhost"},      "localhost",        Root::kProcess, false, true, {}},
        VerifyCase{"RootNotConfigured", kCa,           "server", {"localhost"},      "localhost",        Root::kNone,  false, false, {}},
        VerifyCase{"UntrustedCa",       Issuer::kOtherCa, "server", {"localhost"},   "localhost",        kRoot,        false, false, {}},
        VerifyCase{"SelfSigned",        Issuer::kItself, "server", {"localhost"},    "localhost",        kRoot,        false, false, {}},
        VerifyCase{"AddressForName",    kCa,           "server", {"localhost"},      "127.0.0.1",        kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"OtherName",         kCa,           "server", {"localhost"},      "other.test",       kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"SuffixOfName",      kCa,           "server", {"localhost"},      "host",             kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"SecondAltName",     kCa,           "server", {"a.test", "b.test"}, "b.test",         kRoot,        false, true,  {}},
        VerifyCase{"WildcardOneLabel",  kCa,           "server", {"*.example.test"}, "Www.EXAMPLE.test", kRoot,        false, true,  {}},
        VerifyCase{"WildcardNotTwoLabels", kCa,        "server", {"*.example.test"}, "a.b.example.test", kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"WildcardNotBareDomain", kCa,       "server", {"*.example.test"}, "example.test",     kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"WildcardNotPartial", kCa,          "server", {"f*.example.test"}, "foo.example.test", kRoot,       false, false, {kPostCheckFailed}},
        VerifyCase{"WildcardNotInner",  kCa,           "server", {"www.*.test"},     "www.a.test",       kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"WildcardNotOverSuffix", kCa,       "server", {"*.test"},         "evil.test",        kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"CommonNameWithoutAltNames", kCa,   "localhost", {},              "LOCALHOST",        kRoot,        false, true,  {}},
        VerifyCase{"CommonNameAsteriskIsLiteral", kCa, "*.example.test", {},         "a.example.test",   kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"CommonNameNotBesideAltNames", kCa, "localhost", {"other.test"},  "localhost",        kRoot,        false, false, {kPostCheckFailed}},
        VerifyCase{"IgnoreUntrustedChain", Issuer::kItself, "server", {"localhost"}, "localhost",        kRoot,        true,  true,  {kIgnoringChain, kOtherChecks}},
        VerifyCase{"IgnoreNameAndChain", Issuer::kOtherCa, "server", {"localhost"},  "other.test",       kRoot,        true,  true,  {kIgnoringChain, kNameAllowed, kOtherChecks}},
        VerifyCase{"IgnoreName",        kCa,           "server", {"localhost"},      "other.test",       kRoot,        true,  true,  {kNameAllowed}}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) {
      return std::string(info.param.name);
    });
// clang-format on

// TLS 1.1 and older are refused even when the server offers nothing else.
TEST_F(OpenSSLAdapterTest, RefusesProtocolsBeforeTls12) {
  StartServer(ca_.Issue("localhost", {"localhost"}), TLS1_1_VERSION);
  MakeAdapter();
  EXPECT_FALSE(Handshake("localhost"));
  EXPECT_EQ(1, events_.closes);
}

// A process-wide custom check may accept what the library rejected.
TEST_F(OpenSSLAdapterTest, CustomVerificationCallbackAcceptsChain) {
  static int calls;
  calls = 0;
  ASSERT_TRUE(InitializeSSL([](X509*) {
    ++calls;
    return true;
  }));
  StartServer(TestCertificateAuthority::SelfSigned("localhost", {"localhost"}));
  MakeAdapter();
  LogCapture log;
  const bool connected = Handshake("localhost");
  ASSERT_TRUE(InitializeSSL(nullptr));

  EXPECT_TRUE(connected);
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(log.Contains("validated certificate using custom callback"));
  EXPECT_FALSE(log.Contains("Other TLS post connection checks failed."));
}

// Before StartSSL the adapter is a plain socket.
TEST_F(OpenSSLAdapterTest, PassesThroughWithoutSsl) {
  TlsTestServer::Options options;  // no credentials: plain bytes
  server_ = std::make_unique<TlsTestServer>(&ss_, options);
  MakeAdapter();
  Connect();
  ASSERT_TRUE(Wait([&] { return events_.connects == 1; }));
  EXPECT_EQ(5, adapter_->Send("plain", 5));
  ASSERT_TRUE(Wait([&] { return server_connection()->received() == "plain"; }));
  Reader reader;
  events_.on_read = std::ref(reader);
  server_connection()->Send("text");
  ASSERT_TRUE(Wait([&] { return reader.data == "text"; }));
}

TEST_F(OpenSSLAdapterTest, SendToAndRecvFromNeedTheConnectedPeer) {
  StartServer(ca_.Issue("localhost", {"localhost"}));
  MakeAdapter();
  EXPECT_EQ(-1, adapter_->SendTo("x", 1, server_->address()));
  EXPECT_EQ(kWsaENotConn, adapter_->GetError());
  ASSERT_TRUE(Handshake("localhost"));

  EXPECT_EQ(-1, adapter_->SendTo("x", 1, SocketAddress("127.0.0.2", 1)));
  EXPECT_EQ(kWsaENotConn, adapter_->GetError());
  EXPECT_EQ(3, adapter_->SendTo("abc", 3, server_->address()));
  ASSERT_TRUE(Wait([&] { return server_connection()->received() == "abc"; }));

  server_connection()->Send("xyz");
  std::string got;
  SocketAddress from;
  ASSERT_TRUE(Wait([&] {
    char buf[16];
    const int n = adapter_->RecvFrom(buf, sizeof(buf), &from);
    if (n > 0)
      got.append(buf, n);
    return got == "xyz";
  }));
  EXPECT_EQ(server_->address(), from);
}

}  // namespace
}  // namespace rtc
