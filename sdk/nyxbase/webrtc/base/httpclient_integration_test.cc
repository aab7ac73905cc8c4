// The HTTP client against a real HTTP/1.1 server on 127.0.0.1
// (tests/fixtures/http_server.py), through the asynchronous request as the
// SDK uses it.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/asynchttprequest.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/http_fixture_server.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {
namespace {

// What the fixture serves as the body of /sized/N and /chunked/N/K.
std::string FixtureBody(size_t n) {
  std::string body;
  body.reserve(n);
  for (size_t i = 0; i < n; ++i)
    body.push_back(static_cast<char>('0' + i % 10));
  return body;
}

class HttpClientIntegrationTest : public ::testing::Test,
                                  public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() { server_ = new HttpFixtureServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    request_ = new AsyncHttpRequest("SDK");
    request_->set_host("127.0.0.1");
    request_->set_port(server_->port());
    request_->set_timeout(5000);
    request_->SignalWorkDone.connect(this,
                                     &HttpClientIntegrationTest::OnWorkDone);
  }
  void TearDown() override {
    if (request_)
      request_->Destroy(true);
  }

  void OnWorkDone(SignalThread*) { ++done_; }

  // One request on this thread's loop, bounded to ten seconds.
  bool Run(HttpMethod method,
           const std::string& path,
           StreamInterface* body = nullptr) {
    request_->request().method = method;
    request_->request().path = path;
    request_->request().clearBody();
    if (body)
      request_->request().setContent("text/plain", body);
    request_->response().clear(true);
    request_->response().setBody(new MemoryStream);
    const int before = done_;
    request_->Start();
    const uint32_t deadline = SystemTickMs() + 10000;
    while (done_ == before &&
           static_cast<int32_t>(SystemTickMs() - deadline) < 0) {
      thread_.ProcessMessages(0);
      if (done_ == before)
        thread_.socketserver()->Wait(10, true);
    }
    return done_ > before;
  }

  std::string Body() const {
    const MemoryStream* body =
        static_cast<const MemoryStream*>(request_->response().body());
    uint32_t size = 0;
    body->GetSize(&size);
    return size ? std::string(body->GetBuffer(), size) : std::string();
  }

  std::string Header(const std::string& name) const {
    std::string value;
    request_->response().hasHeader(name, &value);
    return value;
  }

  static HttpFixtureServer* server_;
  AutoThread thread_;
  ScopedCurrentThread current_{&thread_};
  AsyncHttpRequest* request_ = nullptr;
  int done_ = 0;
};

HttpFixtureServer* HttpClientIntegrationTest::server_ = nullptr;

struct GetCase {
  const char* name;
  const char* path;
  size_t length;
  bool chunked;
};

class HttpClientGetTest : public HttpClientIntegrationTest,
                          public ::testing::WithParamInterface<GetCase> {};

TEST_P(HttpClientGetTest, ReceivesTheBody) {
  const GetCase& c = GetParam();
  ASSERT_TRUE(Run(HV_GET, c.path));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(200u, request_->response().status);
  EXPECT_EQ(c.chunked ? "chunked" : "", Header("Transfer-Encoding"));
  EXPECT_EQ(c.chunked ? "" : std::to_string(c.length),
            Header("Content-Length"));
  EXPECT_TRUE(Body() == FixtureBody(c.length)) << Body().size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientGetTest,
    ::testing::Values(GetCase{"sized_empty", "/sized/0", 0, false},
                      GetCase{"sized_small", "/sized/10?token=x", 10, false},
                      GetCase{"sized_3_mib", "/sized/3145728", 3145728, false},
                      GetCase{"chunked_small", "/chunked/25/10", 25, true},
                      GetCase{"chunked_large", "/chunked/1500000/65536",
                              1500000, true}),
    [](const ::testing::TestParamInfo<GetCase>& info) {
      return info.param.name;
    });

TEST_F(HttpClientIntegrationTest, PostsABodyAndReadsItsEcho) {
  const std::string text = "{\"room\":\"42\",\"name\":\"x\"}";
  ASSERT_TRUE(Run(HV_POST, "/echo", new MemoryStream(text.c_str())));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(200u, request_->response().status);
  EXPECT_EQ(text, Body());
  EXPECT_EQ("text/plain", Header("Content-Type"));
}

TEST_F(HttpClientIntegrationTest, KeepsTheConnectionForTheNextRequest) {
  ASSERT_TRUE(Run(HV_GET, "/keepalive"));
  const std::string first = Body();
  ASSERT_TRUE(Run(HV_GET, "/keepalive"));
  const std::string second = Body();
  // "connections=C connection=I request=R": the same connection, its second
  // request.
  const size_t id = first.find(" connection=");
  ASSERT_NE(std::string::npos, id) << first;
  const std::string connection = first.substr(id, first.find(" request=") - id);
  EXPECT_NE(std::string::npos, second.find(connection + " request=2"))
      << first << " / " << second;
}

TEST_F(HttpClientIntegrationTest, AClosedConnectionIsOpenedAnew) {
  ASSERT_TRUE(Run(HV_GET, "/close"));
  EXPECT_EQ("bye", Body());
  EXPECT_EQ("close", Header("Connection"));
  ASSERT_TRUE(Run(HV_GET, "/keepalive"));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_NE(std::string::npos, Body().find(" request=1")) << Body();
}

TEST_F(HttpClientIntegrationTest, ARedirectIsDeliveredAndCanBeFollowed) {
  ASSERT_TRUE(Run(HV_GET, "/redirect"));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(302u, request_->response().status);
  const std::string location = Header("Location");
  EXPECT_EQ("/sized/5", location);
  EXPECT_EQ("moved", Body());

  ASSERT_TRUE(Run(HV_GET, location));
  EXPECT_EQ(200u, request_->response().status);
  EXPECT_EQ("01234", Body());
}

TEST_F(HttpClientIntegrationTest, AMissingPathIsAnAnswerToo) {
  ASSERT_TRUE(Run(HV_GET, "/nothing/here"));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(404u, request_->response().status);
  EXPECT_EQ("not found", Body());
}

}  // namespace
}  // namespace rtc
