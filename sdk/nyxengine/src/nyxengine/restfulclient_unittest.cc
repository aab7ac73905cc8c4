/*
 * Checks the REST client without a network: requests are created and inspected but not started.
 * The tests cover URL parsing, the parent's token and state, the references held on pending
 * requests, masking of logged paths, and the reading of reply bodies. The last two check the
 * argument checks and the signature of the authenticating client. Where a test looks at a request
 * after the client has let go of it, it takes its own reference first and gives it back at the
 * end.
 */
#include "src/nyxengine/restfulclient.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/authrestfulclient.h"

namespace rtcimp {
namespace {

// A client whose owner marks it working and hands out a token, as the
// engine does with its root client.
class OwnedClient : public RestFulClient {
 public:
  // setStatus is protected, so the test needs a derived class to play the owner.
  void markWorking() { setStatus(2); }
  // With a parent the usual lookup applies; only a root answers with its own token.
  std::string getToken() override { return m_parent ? RestFulClient::getToken() : token; }
  std::string token;
};

// The counter is the process's: a fresh process (the death test's child
// runs this test alone) hands out 2 first, then counts on.
TEST(RestFulClientTest, CallIdsStartAtTwoAndCount) {
  // The threadsafe style starts the test program anew for the child, so its counter is untouched.
  // A plain fork would inherit whatever ids earlier tests had used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const uint32_t first = RestFulClient::nextCallId();
        const uint32_t second = RestFulClient::nextCallId();
        exit(first == 2 && second == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // In this process other tests may already have taken ids, so only the step of one can be
  // checked.
  const uint32_t id = RestFulClient::nextCallId();
  EXPECT_EQ(id + 1, RestFulClient::nextCallId());
}

// One URL and the state expected after it. The host, port, secure flag and status are checked for
// refused URLs too.
struct UrlCase {
  const char* before;  // a URL given first, or null
  const char* url;
  bool with_parent;
  int result;
  const char* host;
  int port;
  bool secure;
  int status;
};

class RestFulClientUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RestFulClientUrlTest, ParsesTheServer) {
  const UrlCase& c = GetParam();
  RestFulClient parent;
  RestFulClient client;
  if (c.before) {
    // The earlier URL is given without a parent, so the client stands at status 1. The next
    // initRestFul then does not uninitialise it first, and the secure flag carries over.
    ASSERT_EQ(0, client.initRestFul(c.before, nullptr));
  }
  EXPECT_EQ(c.result, client.initRestFul(c.url, c.with_parent ? &parent : nullptr));
  EXPECT_EQ(c.host, client.server());
  EXPECT_EQ(c.port, client.port());
  EXPECT_EQ(c.secure, client.secure());
  EXPECT_EQ(c.status, client.status());
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    RestFulClientUrlTest,
    ::testing::Values(
        UrlCase{nullptr, "https://rest.example.com:8443/", true, 0,
                "rest.example.com", 8443, true, 2},
        UrlCase{nullptr, "http://10.0.0.5", false, 0, "10.0.0.5", 80, false, 1},
        // Without a scheme the previous secure flag stays.
        UrlCase{"https://a.example.com", "10.0.0.5:8080", false, 0, "10.0.0.5",
                8080, true, 1},
        UrlCase{nullptr, "10.0.0.5:8080", false, 0, "10.0.0.5", 8080, false, 1},
        UrlCase{nullptr, "https://h.example.com:0", false, 0, "h.example.com",
                443, true, 1},
        UrlCase{nullptr, "http://h.example.com:abc", false, 0, "h.example.com",
                80, false, 1},
        UrlCase{nullptr, "https://", true, 1008, "", 443, true, 0},
        UrlCase{nullptr, "", true, 1008, "", 0, false, 0},
        // A path would be glued to the host ("hostapi") or dropped: refused.
        UrlCase{nullptr, "https://host/api", true, 1008, "", 0, true, 0},
        UrlCase{nullptr, "http://host:8080/api/v1", false, 1008, "", 0, false, 0},
        UrlCase{nullptr, "https://host//", false, 1008, "", 0, true, 0}));

TEST(RestFulClientTest, AnEmptyUrlChangesNothing) {
  RestFulClient parent;
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("https://rest.example.com:8443", &parent));
  // The null parent here differs from the first call's, so the check below would notice if a
  // refused call replaced it.
  EXPECT_EQ(1008, client.initRestFul("", nullptr));
  EXPECT_EQ("https://rest.example.com:8443", client.serverUrl());
  EXPECT_EQ("rest.example.com", client.server());
  EXPECT_EQ(2, client.status());
  EXPECT_EQ(&parent, client.parent());
}

TEST(RestFulClientTest, TokenAndWorkingStateComeFromTheParent) {
  OwnedClient root;
  root.token = "tok";
  RestFulClient child;
  ASSERT_EQ(0, root.initRestFul("http://rest.example.com", nullptr));
  ASSERT_EQ(0, child.initRestFul("http://live.example.com", &root));
  // The root has a server but is only at status 1. The child is already at 2 through having a
  // parent, yet follows the root until markWorking.
  EXPECT_FALSE(root.isWorking());
  EXPECT_FALSE(child.isWorking());
  root.markWorking();
  EXPECT_TRUE(child.isWorking());
  EXPECT_EQ("tok", child.getToken());

  RestFulClient orphan;
  ASSERT_EQ(0, orphan.initRestFul("http://live.example.com", nullptr));
  EXPECT_EQ("", orphan.getToken());
  EXPECT_FALSE(orphan.isWorking());
}

// The returned pointers are borrowed from the client and may be read only while the request is
// pending, so |text| is not read again after its removal. The two requests left at the end are
// released by the client's destructor.
TEST(RestFulClientTest, RequestsCarryTheServerAndAFiveSecondTimeOut) {
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("https://rest.example.com:8443", nullptr));
  rtcbase::RtHttpRequest* get = client.createHttpRequest("/a?x=1", 7);
  EXPECT_EQ("rest.example.com", get->host());
  EXPECT_EQ(8443, get->port());
  EXPECT_TRUE(get->secure());
  EXPECT_EQ(5000, get->timeout());
  EXPECT_EQ("/a?x=1", get->path());
  EXPECT_EQ(rtcbase::RtHttpRequest::HV_GET, get->verb());
  EXPECT_EQ(7, get->callID());

  rtcbase::RtHttpRequest* text =
      client.createHttpRequest("/b", 8, "application/json", "{}");
  EXPECT_EQ(rtcbase::RtHttpRequest::HV_POST, text->verb());
  const char bytes[] = {1, 2, 3};
  rtcbase::RtHttpRequest* data =
      client.createHttpRequest("/c", 9, "application/octet-stream", bytes, 3);
  EXPECT_EQ(rtcbase::RtHttpRequest::HV_POST, data->verb());
  EXPECT_EQ(3u, client.pendingCount());

  client.removeRequest(text);
  client.removeRequest(text);  // already gone: nothing
  client.removeRequest(nullptr);
  EXPECT_EQ(2u, client.pendingCount());
}

TEST(RestFulClientTest, UninitCancelsEveryPendingRequest) {
  RestFulClient parent;
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("http://rest.example.com:8080", &parent));
  std::vector<rtcbase::RtHttpRequest*> held;
  for (uint32_t id : {1u, 2u}) {
    rtcbase::RtHttpRequest* request = client.createHttpRequest("/x", id);
    request->AddRef();  // kept past the client's release to look at it
    held.push_back(request);
  }
  EXPECT_EQ(0, client.uninitRestFul());
  EXPECT_EQ(0u, client.pendingCount());
  for (rtcbase::RtHttpRequest* request : held) {
    EXPECT_EQ("", request->host());  // cancelled requests keep nothing
    // Release returns the references left. A 0 here means the test held the last one, so the
    // client gave back exactly its own.
    EXPECT_EQ(0, request->Release());
  }
  EXPECT_EQ("", client.server());
  EXPECT_EQ(0, client.port());
  EXPECT_EQ(0, client.status());
  // The URL and the parent outlive the uninit; only host, port, scheme flag and status are reset.
  EXPECT_EQ("http://rest.example.com:8080", client.serverUrl());
  EXPECT_EQ(&parent, client.parent());
}

// Ending drops what the client alone holds; one held elsewhere too stays
// pending for the cancel of the uninit.
TEST(RestFulClientTest, EndingDropsOnlyTheRequestsTheClientAloneHolds) {
  RestFulClient parent;
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("http://rest.example.com:8080", &parent));
  // The three requests have 1, 2 and 1 references when endPendingRequests runs, so the first and
  // third go and the middle one stays.
  client.createHttpRequest("/alone", 1);
  rtcbase::RtHttpRequest* held = client.createHttpRequest("/held", 2);
  held->AddRef();
  client.createHttpRequest("/alone", 3);
  client.endPendingRequests();
  EXPECT_EQ(1u, client.pendingCount());
  EXPECT_EQ("rest.example.com", held->host());  // still the client's
  // A second call changes nothing, because the test still holds its reference to the remaining
  // request.
  client.endPendingRequests();
  EXPECT_EQ(1u, client.pendingCount());
  EXPECT_EQ(0, client.uninitRestFul());
  EXPECT_EQ(0u, client.pendingCount());
  // Only the cancel in the uninit clears the request; endPendingRequests had left its host in
  // place.
  EXPECT_EQ("", held->host());
  EXPECT_EQ(0, held->Release());
}

// The parent matters here: it puts the client at status 2, the only state in which initRestFul
// uninitialises first and so cancels the old server's request.
TEST(RestFulClientTest, ReinitOfAWorkingClientCancelsItsRequests) {
  RestFulClient parent;
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("http://a.example.com", &parent));
  client.createHttpRequest("/x", 1);
  ASSERT_EQ(0, client.initRestFul("http://b.example.com", &parent));
  EXPECT_EQ(0u, client.pendingCount());
  EXPECT_EQ("b.example.com", client.server());
}

TEST(RestFulClientTest, LoggedPathsHideSecrets) {
  // The row with "tokens" shows that a name must match whole, and the "token" after it that a name
  // without '=' has no value to hide. The first row ends in "==" to show that a value containing
  // '=' is replaced completely.
  const struct {
    const char* path;
    const char* masked;
  } cases[] = {
      {"/rtc/auth/valid?access_key=ak&digest=ZGU3Yz==",
       "/rtc/auth/valid?access_key=ak&digest=***"},
      {"/rtc/room/get?access_tocken=t%2bk&room_id=r1",
       "/rtc/room/get?access_tocken=***&room_id=r1"},
      {"/x?token=a&access_token=b&client_info=c&device_info=d",
       "/x?token=***&access_token=***&client_info=***&device_info=d"},
      {"/x?tokens=a&token", "/x?tokens=a&token"},
      {"/no/query", "/no/query"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.masked, RestFulClient::maskPath(c.path));

  rtcbase::testing::SdkLogCapture log(rtcbase::LS_VERBOSE);
  RestFulClient client;
  ASSERT_EQ(0, client.initRestFul("http://rest.example.com", nullptr));
  // Creating the request is enough to log its path. This checks that the logging goes through
  // maskPath, beyond maskPath being right by itself.
  client.createHttpRequest("/rtc/room/get?access_tocken=SECRET-TOKEN&room_id=r1", 3);
  EXPECT_TRUE(log.Contains("access_tocken=***&room_id=r1")) << log.Text();
  EXPECT_FALSE(log.Contains("SECRET-TOKEN"));
}

TEST(RestFulClientTest, EncodesQueryValuesAndJsonParameters) {
  // Escapes use lower-case hexadecimal digits, and a blank becomes %20 rather than '+'.
  EXPECT_EQ("a%2bb%20c%2f%3d%26", RestFulClient::transform("a+b c/=&"));
  const std::string encoded = RestFulClient::encodeJsonParam("access_tocken", "t+k");
  EXPECT_EQ("ewogICAiYWNjZXNzX3RvY2tlbiIgOiAidCtrIgp9Cg==", encoded);
  // The exact text matters: three blanks of indentation, a blank on each side of the colon and one
  // closing line end.
  EXPECT_EQ("{\n   \"access_tocken\" : \"t+k\"\n}\n",
            rtcbase::RtBase64::decode(encoded));
}

// A reply body with the result and the |answered| flag expected from parseReply.
struct ReplyCase {
  const char* body;
  int result;
  bool answered;
};

TEST(RestFulClientTest, ChecksReplyBodiesBeforeUse) {
  // The "ret" values refused here are a text, a fraction, a boolean and 99999999999, which does
  // not fit a 32-bit int. The last row is cut off in the middle of the object.
  const ReplyCase cases[] = {
      {"{\"ret\":0,\"msg\":\"ok\",\"room_id\":\"r1\"}", 0, true},
      {"{\"ret\":602,\"msg\":\"authentication failed\"}", 602, true},
      {"{}", 0, true},  // an absent ret reads as 0
      {"[]", 1014, false},
      {"\"x\"", 1014, false},
      {"{\"ret\":\"0\"}", 1014, false},
      {"{\"ret\":1.5}", 1014, false},
      {"{\"ret\":true}", 1014, false},
      {"{\"ret\":99999999999}", 1014, false},
      {"<html>busy</html>", 1014, false},
      {"", 1014, false},
      {"{\"ret\":0,", 1014, false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.body);
    Json::Value reply;
    // Starts as the opposite of what is expected, so the check fails if parseReply leaves the flag
    // unwritten.
    bool answered = !c.answered;
    EXPECT_EQ(c.result, RestFulClient::parseReply(c.body, &reply, &answered));
    EXPECT_EQ(c.answered, answered);
    // Even a refused body leaves an object, so callers can go on to read members and get "" or 0.
    EXPECT_TRUE(reply.isObject());
  }
}

TEST(RestFulClientTest, MembersOfOtherKindsReadAsAbsent) {
  Json::Value reply;
  ASSERT_EQ(0, RestFulClient::parseReply(
                   "{\"a\":\"text\",\"b\":12,\"c\":[1],\"d\":{\"e\":1},\"f\":\"7\"}",
                   &reply));
  EXPECT_EQ("text", RestFulClient::textMember(reply, "a"));
  // The conversion works one way only: the number 12 can be read as text, but the text "7" under
  // "f" is not read as a number.
  EXPECT_EQ("12", RestFulClient::textMember(reply, "b"));
  EXPECT_EQ("", RestFulClient::textMember(reply, "c"));
  EXPECT_EQ("", RestFulClient::textMember(reply, "d"));
  EXPECT_EQ("", RestFulClient::textMember(reply, "missing"));
  EXPECT_EQ(12, RestFulClient::intMember(reply, "b"));
  EXPECT_EQ(0, RestFulClient::intMember(reply, "a"));
  EXPECT_EQ(0, RestFulClient::intMember(reply, "f"));
  EXPECT_EQ(0, RestFulClient::intMember(reply, "d"));
  // A reply that is no object at all gives "" before any member is looked up.
  EXPECT_EQ("", RestFulClient::textMember(Json::Value("x"), "a"));
}

// Each call lacks one of the three values and gets 1008. With status 0 and nothing pending
// afterwards, no call got as far as creating a request that stayed.
TEST(AuthRestFulClientTest, RefusesMissingKeysWithoutSendingAnything) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_VERBOSE);
  AuthRestFulClient client;
  EXPECT_EQ(1008, client.initRestFul("http://rest.example.com", "", "s3cret"));
  EXPECT_TRUE(log.Contains("accessKey is empty."));
  EXPECT_EQ(1008, client.initRestFul("http://rest.example.com", "ak", ""));
  EXPECT_TRUE(log.Contains("secretKey is empty."));
  EXPECT_EQ(1008, client.initRestFul("", "ak", "s3cret"));
  EXPECT_EQ(0u, client.pendingCount());
  EXPECT_EQ(0, client.status());
  // The secret was passed in the first and third calls; neither refusal may write it to the log.
  EXPECT_FALSE(log.Contains("s3cret"));
}

// The Base64 covers the 40 hexadecimal digits of the HMAC, not its 20 raw bytes, so a signature
// has 56 characters where the raw bytes would give 28.
TEST(AuthRestFulClientTest, SignsWithHexadecimalHmacSha1InBase64) {
  EXPECT_EQ("ZGU3YzliODViOGI3OGFhNmJjOGE3YTM2ZjcwYTkwNzAxYzlkYjRkOQ==",
            AuthRestFulClient::signature(
                "key", "The quick brown fox jumps over the lazy dog"));
}

}  // namespace
}  // namespace rtcimp
