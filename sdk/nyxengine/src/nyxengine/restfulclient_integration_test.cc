// The REST clients against the fake service (tests/fixtures/rest_service.py)
// over HTTP and HTTPS: authentication, its digest and token as the openssl
// tool computes them, reply checks, URL-encoding and cancellation.

#include <stdio.h>

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/testing/recording_auth_client.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace rtcimp {
namespace {

using testing::RecordingAuthClient;
using testing::RestServiceFixture;
using testing::RunOn;
using testing::ServiceRequest;

// Base64 of the hexadecimal HMAC-SHA1 of |data| under |key|, as the openssl
// tool and base64 give it.
std::string OpensslSignature(const std::string& key, const std::string& data) {
  // printf adds no line end, so only |data| is signed. sed strips the label openssl prints before
  // the digits, tr removes the line end so that Base64 covers the 40 hexadecimal digits alone, and
  // -w0 keeps the result on one line. Both inputs stand inside single quotes in the shell command,
  // so neither may contain one.
  const std::string command = "printf %s '" + data + "' | openssl dgst -sha1 -hmac '" +
                              key + "' | sed 's/^.*= //' | tr -d '\\n' | base64 -w0";
  FILE* out = popen(command.c_str(), "r");
  if (!out)
    return "";
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), out))
    text += buffer;
  pclose(out);
  return text;
}

// Holds the fake service and the two clients under test. Clients are initialised, asked for their
// state and uninitialised through RunOn on the worker thread, because their requests belong to the
// thread that runs the message loop.
class RestClientTest : public ::testing::Test {
 protected:
  explicit RestClientTest(RestServiceFixture::Scheme scheme = RestServiceFixture::kHttp)
      : service_(scheme) {}

  void SetUp() override {
    ASSERT_TRUE(service_.ok()) << service_.error();
  }
  void TearDown() override {
    // Uninitialising here keeps the cancellation on the worker thread; left to the destructors, it
    // would happen on the test's thread. A client the test did not use simply has nothing pending.
    RunOn(worker_, [this] { client_.uninitRestFul(); });
    RunOn(worker_, [this] { other_.uninitRestFul(); });
  }

  // Authenticates on the worker thread; the start's result.
  int Init(const std::string& url,
           const std::string& access_key,
           const std::string& secret_key) {
    // A result of 0 says only that authentication was started. Its outcome comes later, so tests
    // follow Init with WaitResults and then read results().
    int result = -1;
    RunOn(worker_, [&] { result = client_.initRestFul(url, access_key, secret_key); });
    return result;
  }

  RestServiceFixture service_;
  // The SDK's own worker thread, as the engine uses it: it outlives every
  // transfer, cancelled ones included, which end by posting to it.
  rtcbase::RtThread* const worker_ = rtcbase::RtThread::sdkThread();
  RecordingAuthClient client_;
  RestFulClient other_;
};

// The canned reply fixes random and key, which makes the token predictable. The digest signs the
// access key, the token signs "random:key" (here "r-19:k-77"), both under the secret key.
TEST_F(RestClientTest, DigestAndTokenAreWhatOpensslGives) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("openssl"), "openssl");
  ASSERT_TRUE(service_.SetReply("/rtc/auth/valid", 200,
                                "{\"ret\":0,\"random\":\"r-19\",\"key\":\"k-77\"}"));
  ASSERT_EQ(0, Init(service_.url(), "ak-1", "sk-secret"));
  ASSERT_TRUE(client_.WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, client_.results());

  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ("/rtc/auth/valid", request.path);
  // These two names are the whole query: the secret key itself is not sent.
  EXPECT_EQ((std::vector<std::string>{"access_key", "digest"}), request.names());
  EXPECT_EQ("ak-1", request.param("access_key"));
  EXPECT_EQ(OpensslSignature("sk-secret", "ak-1"), request.param("digest"));
  std::string token;
  RunOn(worker_, [&] { token = client_.getToken(); });
  EXPECT_EQ(OpensslSignature("sk-secret", "r-19:k-77"), token);
  RunOn(worker_, [&] { EXPECT_TRUE(client_.isWorking()); });
}

TEST_F(RestClientTest, TheServiceAcceptsOurDigestAndQueryEncoding) {
  // Keys with characters a query must escape; the service decodes them
  // with urllib.parse and checks the digest itself.
  const std::string access_key = "a+b c&d=e/f";
  ASSERT_TRUE(service_.SetKeys(access_key, "s3cr+t"));
  // The capture starts before Init, so the lines logged while the request is made are in it.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  ASSERT_EQ(0, Init(service_.url(), access_key, "s3cr+t"));
  ASSERT_TRUE(client_.WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, client_.results());
  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(access_key, request.param("access_key"));
  // Neither the secret, the digest nor the token reaches the log.
  std::string token;
  RunOn(worker_, [&] { token = client_.getToken(); });
  ASSERT_FALSE(token.empty());
  EXPECT_FALSE(log.Contains("s3cr+t"));
  EXPECT_FALSE(log.Contains(request.param("digest")));
  // The digest's closing "==" is escaped in a query, so a search for the raw digest alone would
  // miss one logged as part of a path.
  EXPECT_FALSE(log.Contains(RestFulClient::transform(request.param("digest"))));
  EXPECT_FALSE(log.Contains(token));
  // This shows that the path was logged at all; without it the checks above would also pass on an
  // empty log.
  EXPECT_TRUE(log.Contains("digest=***"));
}

// One canned reply and what the client makes of it: the result it reports and whether it then has
// a token.
struct AuthReplyCase {
  int status;
  const char* body;
  int result;
  bool has_token;
};

class RestClientReplyTest : public RestClientTest,
                            public ::testing::WithParamInterface<AuthReplyCase> {};

TEST_P(RestClientReplyTest, ReportsTheOutcome) {
  const AuthReplyCase& c = GetParam();
  ASSERT_TRUE(service_.SetReply("/rtc/auth/valid", c.status, c.body));
  ASSERT_EQ(0, Init(service_.url(), "ak", "sk"));
  ASSERT_TRUE(client_.WaitResults(1));
  EXPECT_EQ(std::vector<int>{c.result}, client_.results());
  std::string token;
  // Starts at 1 so that the check for 0 cannot pass unless the task on the worker really wrote the
  // count.
  size_t pending = 1;
  RunOn(worker_, [&] {
    token = client_.getToken();
    pending = client_.pendingCount();
  });
  EXPECT_EQ(c.has_token, !token.empty());
  EXPECT_EQ(0u, pending);
}

// The status 500 row carries a valid success body, to show that the status is looked at before the
// body. The rows after it arrive with status 200 but are not an object with an integer "ret",
// except the last.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RestClientReplyTest,
    ::testing::Values(
        AuthReplyCase{200, "{\"ret\":0,\"random\":\"r\",\"key\":\"k\"}", 0, true},
        AuthReplyCase{200, "{\"ret\":602,\"msg\":\"authentication failed\"}", 602,
                      false},
        AuthReplyCase{500, "{\"ret\":0,\"random\":\"r\",\"key\":\"k\"}", 1014, false},
        AuthReplyCase{200, "<html>busy</html>", 1014, false},
        AuthReplyCase{200, "[]", 1014, false},
        AuthReplyCase{200, "\"x\"", 1014, false},
        AuthReplyCase{200, "{\"ret\":\"0\"}", 1014, false},
        // An absent ret reads as success.
        AuthReplyCase{200, "{}", 0, true}));

TEST_F(RestClientTest, UninitCancelsRequestsInFlight) {
  // The service holds this reply back until Release, which keeps both requests in flight when the
  // client is uninitialised.
  ASSERT_TRUE(service_.SetReply("/slow", 200, "{\"ret\":0}", 0, true));
  std::atomic<int> completions{0};
  RunOn(worker_, [&] {
    ASSERT_EQ(0, other_.initRestFul(service_.url(), nullptr));
    for (uint32_t id : {1u, 2u}) {
      rtcbase::RtHttpRequest* request = other_.createHttpRequest("/slow", id);
      ASSERT_EQ(0, request->start(rtcbase::RtHttpRequest::Callback(
                       [&](rtcbase::RtHttpRequest*) { ++completions; })));
    }
  });
  // Both reached the service and wait for their answers.
  EXPECT_TRUE(service_.HasRequest(5000));
  EXPECT_TRUE(service_.HasRequest(5000));
  size_t pending = 1;
  RunOn(worker_, [&] {
    other_.uninitRestFul();
    pending = other_.pendingCount();
  });
  EXPECT_EQ(0u, pending);
  // The answers come and go unheard.
  ASSERT_TRUE(service_.Release("/slow"));
  ASSERT_TRUE(service_.WaitServed("/slow", 2));
  rtcbase::RtThread::sleepMs(50);
  // The empty task runs after whatever the worker already had queued, so a completion posted
  // during the sleep would be counted before the check.
  RunOn(worker_, [] {});
  EXPECT_EQ(0, completions.load());
}

// Requests completing while others are cancelled, many times over: the
// completions and the cancellation meet on the worker thread only.
TEST_F(RestClientTest, CompletionsDuringUninitAreSafe) {
  ASSERT_TRUE(service_.SetReply("/fast", 200, "{\"ret\":0}"));
  std::atomic<int> completions{0};
  for (int round = 0; round < 10; ++round) {
    RunOn(worker_, [&] {
      ASSERT_EQ(0, other_.initRestFul(service_.url(), nullptr));
      for (uint32_t id = 1; id <= 4; ++id) {
        rtcbase::RtHttpRequest* request = other_.createHttpRequest("/fast", id);
        ASSERT_EQ(0, request->start(rtcbase::RtHttpRequest::Callback(
                         [&](rtcbase::RtHttpRequest* r) {
                           ++completions;
                           // An answered request stays in the pending list until it is removed, so
                           // the handler drops it. The uninit that follows then cancels only those
                           // still waiting.
                           other_.removeRequest(r);
                         })));
      }
    });
    // The wait grows from 0 to 9 ms over the rounds, which moves the cancellation to different
    // points of the transfers.
    rtcbase::RtThread::sleepMs(round);  // some answers are in, some not
    RunOn(worker_, [&] { other_.uninitRestFul(); });
  }
  size_t pending = 1;
  RunOn(worker_, [&] { pending = other_.pendingCount(); });
  EXPECT_EQ(0u, pending);
  // Ten rounds of four requests allow at most 40 completions. The exact number depends on timing,
  // as cancelled requests are not counted.
  EXPECT_LE(completions.load(), 40);
}

// Runs the same fixture over HTTPS. The trusted root is set on an object the whole process shares,
// so it is reset after each test, once the clients have been uninitialised.
class RestClientHttpsTest : public RestClientTest {
 protected:
  RestClientHttpsTest() : RestClientTest(RestServiceFixture::kHttps) {}
  void TearDown() override {
    RestClientTest::TearDown();
    RTCOption::Instance()->setTrustedRootCertificateFile("");
  }
};

TEST_F(RestClientHttpsTest, AuthenticatesOverTls) {
  // The root must be set before Init, because Init starts the connection that checks the
  // certificate.
  RTCOption::Instance()->setTrustedRootCertificateFile(service_.ca());
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_EQ(0, Init(service_.url(), "ak", "sk"));
  ASSERT_TRUE(client_.WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, client_.results());
}

// The keys are the right ones, so the certificate is the only reason left to fail. Init still
// returns 0, since the refusal comes during the transfer and is reported as 1014.
TEST_F(RestClientHttpsTest, AServerOfAnotherCaIsRefused) {
  RTCOption::Instance()->setTrustedRootCertificateFile(service_.other_ca());
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_EQ(0, Init(service_.url(), "ak", "sk"));
  ASSERT_TRUE(client_.WaitResults(1));
  EXPECT_EQ(std::vector<int>{1014}, client_.results());
  // No request reached the service: the connection ended before the query with the digest was
  // sent.
  EXPECT_FALSE(service_.HasRequest(200));
}

}  // namespace
}  // namespace rtcimp
