// HTTPS against an independent TLS server: `openssl s_server -www` on
// 127.0.0.1 with a certificate for "localhost" issued by a test CA that the
// openssl tool makes in a temporary folder. Requests go through the
// asynchronous HTTP request as the SDK makes them, with the SSL socket
// factory and the test CA as the operator's root.

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asynchttprequest.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/sslsocketfactory.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_web_server.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {
namespace {

class HttpsIntegrationTest : public ::testing::Test,
                             public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() { server_ = new OpenSSLWebServer; }
  static void TearDownTestSuite() {
    delete server_;  // stops s_server
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    EXPECT_TRUE(InitializeSSL());
  }
  void TearDown() override {
    if (request_)
      request_->Destroy(true);
    SSLAdapter::SetTrustedRootCertificateFile("");
  }

  void OnWorkDone(SignalThread*) { ++done_; }

  // A GET of "/" from |host| through the HTTP client, bounded to ten
  // seconds.
  bool Get(const std::string& host) {
    request_ = new AsyncHttpRequest("nyx-test");
    request_->set_host(host);
    request_->set_port(server_->port());
    request_->set_secure(true);
    request_->set_timeout(5000);
    request_->request().path = "/";
    request_->response().setBody(new MemoryStream);
    request_->SignalWorkDone.connect(this, &HttpsIntegrationTest::OnWorkDone);
    request_->Start();
    return test_thread_.PumpUntil([&] { return done_ > 0; }, 10000);
  }

  std::string Body() const {
    const MemoryStream* body =
        static_cast<const MemoryStream*>(request_->response().body());
    uint32_t size = 0;
    if (!body || !body->GetSize(&size) || size == 0)
      return std::string();
    return std::string(body->GetBuffer(), size);
  }

  static OpenSSLWebServer* server_;

  TestThread test_thread_;
  AsyncHttpRequest* request_ = nullptr;
  int done_ = 0;
};

OpenSSLWebServer* HttpsIntegrationTest::server_ = nullptr;

TEST_F(HttpsIntegrationTest, GetsThePageWithTheOperatorRoot) {
  SSLAdapter::SetTrustedRootCertificateFile(server_->ca_pem());
  ASSERT_TRUE(Get("localhost"));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(200u, request_->response().status);
  // The status page of s_server names the protocol the client chose.
  const std::string body = Body();
  EXPECT_NE(std::string::npos, body.find("s_server")) << body;
  EXPECT_TRUE(body.find("TLSv1.3") != std::string::npos ||
              body.find("TLSv1.2") != std::string::npos);
}

TEST_F(HttpsIntegrationTest, RefusesTheServerWithoutTheOperatorRoot) {
  LogCapture log;
  ASSERT_TRUE(Get("localhost"));
  EXPECT_NE(HE_NONE, request_->error());
  EXPECT_EQ("", Body());
  EXPECT_TRUE(log.Contains("certificate verify failed"));
}

TEST_F(HttpsIntegrationTest, RefusesANameTheCertificateDoesNotCarry) {
  SSLAdapter::SetTrustedRootCertificateFile(server_->ca_pem());
  LogCapture log;
  ASSERT_TRUE(Get("127.0.0.1"));
  EXPECT_NE(HE_NONE, request_->error());
  EXPECT_EQ("", Body());
  EXPECT_TRUE(log.Contains("TLS post connection check failed"));
}

// The same server through the factory's socket alone: a raw HTTP request
// over the TLS adapter, read until the server closes.
TEST_F(HttpsIntegrationTest, RawRequestOverTheFactorySocket) {
  SslSocketFactory factory(test_thread_.ss(), "nyx-test");
  factory.SetProxy(ProxyInfo());
  factory.UseSSL("localhost");
  factory.SetRootCertificateFile(server_->ca_pem());
  std::unique_ptr<AsyncSocket> socket(factory.CreateAsyncSocket(kSockStream));
  ASSERT_TRUE(socket);

  struct Client : sigslot::has_slots<> {
    void OnConnect(AsyncSocket* s) {
      const std::string request =
          "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
      sent = s->Send(request.data(), request.size()) ==
             static_cast<int>(request.size());
    }
    void OnRead(AsyncSocket* s) {
      char buf[4096];
      int n;
      while ((n = s->Recv(buf, sizeof(buf))) > 0)
        response.append(buf, n);
    }
    void OnClose(AsyncSocket*, int) { closed = true; }
    bool sent = false;
    bool closed = false;
    std::string response;
  } client;
  socket->SignalConnectEvent.connect(&client, &Client::OnConnect);
  socket->SignalReadEvent.connect(&client, &Client::OnRead);
  socket->SignalCloseEvent.connect(&client, &Client::OnClose);

  socket->Connect(SocketAddress("127.0.0.1", server_->port()));
  ASSERT_TRUE(test_thread_.PumpUntil([&] { return client.closed; }, 10000));
  EXPECT_TRUE(client.sent);
  EXPECT_EQ(0u, client.response.find("HTTP/1.0 200 ok\r\n")) << client.response;
}

}  // namespace
}  // namespace rtc
