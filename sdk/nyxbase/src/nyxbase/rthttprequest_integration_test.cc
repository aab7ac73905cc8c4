// RtHttpRequest against outside servers: the HTTP/1.1 fixture
// (tests/fixtures/http_server.py) and `openssl s_server -www` with a
// certificate for "localhost" from a test CA made by the openssl tool.

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rthttprequest.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/event.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/testing/http_fixture_server.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/openssl_web_server.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcbase {
namespace {

// A request made and run on the test's thread, released at the end.
class RequestTest : public ::testing::Test {
 protected:
  // The pointer is still null when SetUp fails and the test body never runs, hence the check. This
  // body runs before the members go, so the request is let go while test_thread_ still exists.
  ~RequestTest() override {
    if (request_)
      request_->Release();
  }

  // A new request has a reference count of zero, so AddRef takes the one reference that the
  // destructor gives back. The returned pointer is the same as request_ and is not the caller's to
  // release. Call this once per test: a second call would overwrite request_ and lose the first
  // reference.
  RtHttpRequest* NewRequest(const std::string& host, int port) {
    request_ = new RtHttpRequest("SDK");
    request_->AddRef();
    request_->set_host(host);
    request_->set_port(port);
    request_->set_timeout(5000);
    return request_;
  }

  // Starts the request and runs this thread until its completion, for ten
  // seconds at most.
  bool Run() {
    // The completion only counts. It captures the fixture, which therefore has to outlive the
    // transfer.
    const int started = request_->start(
        RtHttpRequest::Callback([this](RtHttpRequest*) { ++completions_; }));
    if (started != 0)
      return false;
    // The limit of 10000 ms is twice the request's own time-out of 5000 ms, so a stuck transfer
    // normally ends as a completion with a failure status rather than as a false result here.
    if (!test_thread_.PumpUntil([this] { return completions_ > 0; }, 10000))
      return false;
    // Nothing more arrives.
    test_thread_.PumpBriefly();
    // A second completion that arrives during the brief pumping makes the count 2 and the result
    // false. The count is not reset, so Run serves one transfer per test.
    return completions_ == 1;
  }

  rtc::TestThread test_thread_;
  RtHttpRequest* request_ = nullptr;
  int completions_ = 0;
};

class RtHttpRequestFixtureTest : public RequestTest {
 protected:
  // Runs once for each suite that uses this fixture, the parameterized one included, so the tests
  // of a suite share one server process and each suite gets a new one.
  static void SetUpTestSuite() { server_ = new rtc::HttpFixtureServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A fatal failure here skips the test body, so no test talks to a server that did not start.
  void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->error(); }

  static rtc::HttpFixtureServer* server_;
};

rtc::HttpFixtureServer* RtHttpRequestFixtureTest::server_ = nullptr;

// "0123456789" repeated, as the fixture serves it.
std::string Pattern(size_t n) {
  // Pattern(12), for example, gives "012345678901".
  std::string text;
  for (size_t i = 0; i < n; ++i)
    text += static_cast<char>('0' + i % 10);
  return text;
}

// One exchange with the fixture: the first three fields describe what is sent, the others what the
// request must report afterwards.
struct FixtureCase {
  RtHttpRequest::Verb verb;
  const char* path;
  // A std::string keeps its length, so content with NUL bytes can be described; a plain C string
  // would end at the first one.
  std::string content;  // sent with set_contentbytes when not empty
  unsigned status;
  bool successful;
  std::string body;
  // The announced length, not the size of the body: a chunked response gives 0 with 1000 bytes of
  // body, and HEAD gives 10 with none.
  unsigned long content_length;
};

class RtHttpRequestFixtureTableTest
    : public RtHttpRequestFixtureTest,
      public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(RtHttpRequestFixtureTableTest, Completes) {
  const FixtureCase& c = GetParam();
  NewRequest("127.0.0.1", server_->port());
  request_->set_verb(c.verb);
  request_->set_path(c.path);
  // The parameter is const, while &content[0] on this copy gives a writable pointer. The copy
  // lives to the end of the test, past the whole transfer.
  std::string content = c.content;
  if (!content.empty()) {
    request_->set_contentbytes("application/octet-stream", &content[0],
                               static_cast<int>(content.size()));
  }
  ASSERT_TRUE(Run());
  EXPECT_EQ(c.status, request_->getSCode());
  EXPECT_EQ(c.successful, request_->isSuccessful());
  EXPECT_EQ(c.body, request_->response());
  EXPECT_EQ(c.content_length, request_->respondContenLen());
}

// The explicit size 4 in the POST case keeps the NUL and the 0xff byte in both the sent and the
// expected text. The 302 case expects the redirect's own body "moved", which shows that the
// redirect is not followed.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtHttpRequestFixtureTableTest,
    ::testing::Values(FixtureCase{RtHttpRequest::HV_GET, "/sized/10", "", 200,
                                  true, Pattern(10), 10},
                      FixtureCase{RtHttpRequest::HV_GET, "/sized/200000?t=1",
                                  "", 200, true, Pattern(200000), 200000},
                      FixtureCase{RtHttpRequest::HV_GET, "/chunked/1000/7", "",
                                  200, true, Pattern(1000), 0},
                      FixtureCase{RtHttpRequest::HV_POST, "/echo",
                                  std::string("a\0b\xff", 4), 200, true,
                                  std::string("a\0b\xff", 4), 4},
                      FixtureCase{RtHttpRequest::HV_GET, "/redirect", "", 302,
                                  false, "moved", 5},
                      FixtureCase{RtHttpRequest::HV_GET, "/nothing", "", 404,
                                  false, "not found", 9},
                      FixtureCase{RtHttpRequest::HV_HEAD, "/sized/10", "", 200,
                                  true, "", 10}));

// The text is 7 bytes long: two braces, a NUL and "rest". The server echoes what it receives, so
// getting back "{}" shows that set_content stopped at the NUL.
TEST_F(RtHttpRequestFixtureTest, TheTextBodyEndsAtItsNul) {
  NewRequest("127.0.0.1", server_->port());
  request_->set_verb(RtHttpRequest::HV_POST);
  request_->set_path("/echo");
  request_->set_content("application/json", std::string("{}\0rest", 7));
  ASSERT_TRUE(Run());
  EXPECT_EQ(200u, request_->getSCode());
  EXPECT_EQ("{}", request_->response());
}

TEST_F(RtHttpRequestFixtureTest, RespondataCutsToTheBufferFromTheStart) {
  NewRequest("127.0.0.1", server_->port());
  request_->set_path("/sized/10");
  ASSERT_TRUE(Run());
  char buffer[4];
  // The second round expects the same four bytes, because respondata keeps no read position
  // between calls. It fills the whole buffer and leaves no terminator, so the string is built with
  // an explicit size.
  for (int i = 0; i < 2; ++i) {
    memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(4, request_->respondata(buffer, sizeof(buffer)));
    EXPECT_EQ("0123", std::string(buffer, sizeof(buffer)));
  }
}

// The engine makes its requests on the SDK's own threads: the completion
// comes on the thread that made the request, not on the transfer's worker.
TEST_F(RtHttpRequestFixtureTest, CompletesOnTheThreadThatMadeTheRequest) {
  RtThread worker;
  ASSERT_TRUE(worker.Start());
  // Resets itself after a wait and starts unsignalled, so the wait below ends only through the
  // completion.
  rtc::Event done(false, false);
  RtHttpRequest* request = nullptr;
  rtc::Thread* completed_on_rtc = nullptr;
  std::string body;
  // Runs on the worker but writes this function's locals by reference. That relies on Send
  // returning only after the handler has run.
  auto make = [&] {
    request = new RtHttpRequest("SDK");
    request->AddRef();
    request->set_host("127.0.0.1");
    request->set_port(server_->port());
    request->set_path("/sized/5");
    // The thread and the body are stored before the event is set, so the test's thread can read
    // both once its wait has succeeded.
    EXPECT_EQ(0, request->start(RtHttpRequest::Callback([&](RtHttpRequest* r) {
      completed_on_rtc = rtc::Thread::Current();
      body = r->response();
      done.Set();
    })));
  };
  RtFunctorMessageHandler<void, decltype(make)> make_handler(make);
  worker.Send(&make_handler);
  ASSERT_TRUE(done.Wait(10000));
  EXPECT_EQ(worker.rtcThread(), completed_on_rtc);
  EXPECT_EQ("01234", body);

  // The last reference is given up on the thread that made the request, so this has to be sent
  // before the worker stops. Release returns the remaining count, here 0.
  auto release = [&] { EXPECT_EQ(0, request->Release()); };
  RtFunctorMessageHandler<void, decltype(release)> release_handler(release);
  worker.Send(&release_handler);
  worker.Stop();
}

class RtHttpRequestHttpsTest : public RequestTest {
 protected:
  static void SetUpTestSuite() { server_ = new rtc::OpenSSLWebServer; }
  static void TearDownTestSuite() {
    delete server_;  // stops s_server
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    ASSERT_TRUE(rtc::InitializeSSL());
  }
  // The trusted root file is a static setting that outlives a single test. It is set again after
  // each one, so that the case that trusts no CA does not depend on which test ran before it.
  void TearDown() override {
    rtc::SSLAdapter::SetTrustedRootCertificateFile("");
  }

  static rtc::OpenSSLWebServer* server_;
};

rtc::OpenSSLWebServer* RtHttpRequestHttpsTest::server_ = nullptr;

TEST_F(RtHttpRequestHttpsTest, GetsThePageOverTls) {
  // The CA has to be in place before the handshake that the request's start leads to.
  rtc::SSLAdapter::SetTrustedRootCertificateFile(server_->ca_pem());
  NewRequest("localhost", server_->port());
  request_->set_secure(true);
  request_->set_path("/");
  ASSERT_TRUE(Run());
  EXPECT_EQ(200u, request_->getSCode());
  EXPECT_TRUE(request_->isSuccessful());
  // The status page of s_server.
  EXPECT_NE(std::string::npos, request_->response().find("s_server"))
      << request_->response();
}

// Each case breaks one check and leaves the other satisfied, so the expected log text tells which
// check refused the connection.
struct RefusedCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool trust_ca;
  const char* host;
  const char* log;
};

class RtHttpRequestHttpsRefusedTest
    : public RtHttpRequestHttpsTest,
      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RtHttpRequestHttpsRefusedTest, CompletesWithFailure) {
  const RefusedCase& c = GetParam();
  if (c.trust_ca)
    rtc::SSLAdapter::SetTrustedRootCertificateFile(server_->ca_pem());
  // Made before the request, so that it sees what the handshake logs.
  rtc::LogCapture log(rtc::LS_VERBOSE);
  NewRequest(c.host, server_->port());
  request_->set_secure(true);
  request_->set_path("/");
  ASSERT_TRUE(Run());
  // A refused handshake still completes through the callback, so Run succeeds. With no HTTP
  // response to take a status from, the request reports 500.
  EXPECT_EQ(500u, request_->getSCode());
  EXPECT_FALSE(request_->isSuccessful());
  EXPECT_EQ("", request_->response());
  EXPECT_TRUE(log.Contains(c.log));
}

// The first case uses the name in the certificate but does not trust its issuer. The second trusts
// the issuer but connects by address, which is not the name "localhost" that the certificate
// carries.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtHttpRequestHttpsRefusedTest,
    ::testing::Values(RefusedCase{"UnknownIssuer", false, "localhost",
                                  "certificate verify failed"},
                      RefusedCase{"NameNotInTheCertificate", true, "127.0.0.1",
                                  "TLS post connection check failed"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcbase
