/*
 * Checks the HTTP value types on their own, with no connection: name tables, the header store,
 * start lines, keep-alive and Host rules, Content-Length parsing and URLs. Most areas pair a case
 * struct with one parameterised test body and a table of rows, so a new rule usually needs just a
 * new row. Each row builds its own message or URL, so rows share no state and can run in any
 * order. Many tests first load the object with values unlike the expected result, so that a field
 * wrongly left alone, or wrongly changed, shows up.
 */
#include "webrtc/base/httpcommon.h"

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

// A sequence rather than a map, so that comparing two lists also checks the order, the spelling of
// names and repeated entries.
typedef std::vector<std::pair<std::string, std::string>> HeaderList;

// Copies the entries through the message's own iteration, so a mismatch means the stored order or
// content differs.
HeaderList Headers(const HttpMessage& message) {
  return HeaderList(message.begin(), message.end());
}

// A body that cannot tell its length and reports its deletion.
class OpaqueStream : public NullStream {
 public:
  // Without a flag the deletion goes unreported; the stream then serves just as a body of unknown
  // length.
  explicit OpaqueStream(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  // Writes through the caller's pointer, so the flag must outlive the stream, whichever message
  // owns it by then.
  ~OpaqueStream() override {
    if (destroyed_)
      *destroyed_ = true;
  }

 private:
  // Not owned, may be null.
  bool* destroyed_;
};

// --- Name tables -----------------------------------------------------------

TEST(HttpNamesTest, TablesHoldTheFixedNamesAtTheirIndices) {
  EXPECT_STREQ("GET", ToString(HV_GET));
  // Casting the raw number checks the index as well as the name: counting from GET = 0, HEAD is 5.
  // Inserting a method in the middle of the enum would make this fail.
  EXPECT_STREQ("HEAD", ToString(static_cast<HttpMethod>(5)));
  EXPECT_STREQ("1.0", ToString(HVER_1_0));
  EXPECT_STREQ("Unknown", ToString(static_cast<HttpProtocolVersion>(2)));
  EXPECT_STREQ("Age", ToString(static_cast<HttpHeaderId>(0)));
  // Counted from Age = 0: Cache-Control 1, Connection 2, Content-Disposition 3, Content-Length 4.
  // The later samples catch a shift further down the table.
  EXPECT_STREQ("Content-Length", ToString(static_cast<HttpHeaderId>(4)));
  EXPECT_STREQ("Proxy-Connection", ToString(static_cast<HttpHeaderId>(19)));
  EXPECT_STREQ("TE", ToString(static_cast<HttpHeaderId>(22)));
  EXPECT_STREQ("WWW-Authenticate", ToString(static_cast<HttpHeaderId>(27)));
  // One past HH_LAST (27), so the lookup has to check its range before it indexes the table.
  EXPECT_EQ(nullptr, ToString(static_cast<HttpHeaderId>(28)));

  // Round trip over the whole header table: if two ids shared a name, the later one would come
  // back as the earlier or the reverse, and the comparison would fail.
  for (int i = 0; i <= HH_LAST; ++i) {
    HttpHeaderId id = HH_AGE;
    ASSERT_TRUE(FromString(id, ToString(static_cast<HttpHeaderId>(i))));
    EXPECT_EQ(i, id);
  }
}

TEST(HttpNamesTest, ValuesAreFoundIgnoringCase) {
  HttpMethod method = HV_GET;
  EXPECT_TRUE(FromString(method, "delete"));
  EXPECT_EQ(HV_DELETE, method);
  EXPECT_FALSE(FromString(method, "PATCH"));
  // The value comes from the preceding lookup and not from the initialiser, so a failed lookup
  // that reset the method to GET would be noticed.
  EXPECT_EQ(HV_DELETE, method);  // unchanged

  HttpHeaderId header = HH_AGE;
  EXPECT_TRUE(FromString(header, "www-AUTHENTICATE"));
  EXPECT_EQ(HH_WWW_AUTHENTICATE, header);
  // One letter short of a real name: a lookup must compare whole names and not accept a prefix.
  EXPECT_FALSE(FromString(header, "Content-Lengt"));

  HttpProtocolVersion version = HVER_1_0;
  // "Unknown" is an ordinary table entry, so looking it up succeeds; it is not a sign of failure.
  EXPECT_TRUE(FromString(version, "unknown"));
  EXPECT_EQ(HVER_UNKNOWN, version);
}

// --- Header store ----------------------------------------------------------

struct HeaderOp {
  std::string name;
  std::string value;
  HeaderMerge merge;
};

// The operations run in order on one empty message, and the whole store is compared afterwards.
struct HeaderCase {
  // Becomes the last part of the test's name, so it must be unique within its table and hold just
  // letters, digits and underscores, as googletest demands.
  const char* name;
  std::vector<HeaderOp> ops;
  HeaderList expected;  // in iteration (and writing) order
};

class HeaderMergeTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderMergeTest, StoresValuesAsTheMergeModeSays) {
  const HeaderCase& c = GetParam();
  // A request serves here because HttpMessage is abstract; the header store lives in that base
  // class, so responses behave the same.
  HttpRequestMessage message;
  for (const HeaderOp& op : c.ops)
    message.changeHeader(op.name, op.value, op.merge);
  EXPECT_EQ(c.expected, Headers(message));
}

// Collapsing keeps the stored spelling, replacing takes the new one. In the collapse row "X-A: 1"
// and "x-a: 2" are two entries; adding "3" turns the first into "1,3" and leaves the second alone.
// In the replace row both entries go and "x-a: 3" remains under its own spelling. Rows that mix
// names expect sorted order, not the order of the calls.
INSTANTIATE_TEST_SUITE_P(
    Merging,
    HeaderMergeTest,
    ::testing::Values(
        HeaderCase{"AutoCollapsesOrdinaryHeaders",
                   {{"Accept-Encoding", "gzip", HM_AUTO},
                    {"Accept-Encoding", "deflate", HM_AUTO}},
                   {{"Accept-Encoding", "gzip,deflate"}}},
        HeaderCase{
            "AutoKeepsCookiesApart",
            {{"Set-Cookie", "a=1", HM_AUTO}, {"set-cookie", "b=2", HM_AUTO}},
            {{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}},
        HeaderCase{"AutoKeepsChallengesApart",
                   {{"WWW-Authenticate", "Basic", HM_AUTO},
                    {"WWW-Authenticate", "Digest", HM_AUTO},
                    {"Proxy-Authenticate", "NTLM", HM_AUTO},
                    {"Proxy-Authenticate", "Basic", HM_AUTO}},
                   {{"Proxy-Authenticate", "NTLM"},
                    {"Proxy-Authenticate", "Basic"},
                    {"WWW-Authenticate", "Basic"},
                    {"WWW-Authenticate", "Digest"}}},
        HeaderCase{"CollapseJoinsTheFirstEntryWhateverTheCase",
                   {{"X-A", "1", HM_ADDNEW},
                    {"x-a", "2", HM_ADDNEW},
                    {"X-a", "3", HM_COLLAPSE}},
                   {{"X-A", "1,3"}, {"x-a", "2"}}},
        HeaderCase{"ReplaceLeavesOneEntry",
                   {{"X-A", "1", HM_ADDNEW},
                    {"X-A", "2", HM_ADDNEW},
                    {"x-a", "3", HM_REPLACE}},
                   {{"x-a", "3"}}},
        HeaderCase{
            "AddIfAbsentKeepsTheOldValue",
            {{"Host", "a", HM_ADDIFABSENT}, {"HOST", "b", HM_ADDIFABSENT}},
            {{"Host", "a"}}},
        HeaderCase{"NamesAreOrderedIgnoringCase",
                   {{"Zeta", "z", HM_AUTO},
                    {"alpha", "a", HM_AUTO},
                    {"Beta", "b", HM_AUTO}},
                   {{"alpha", "a"}, {"Beta", "b"}, {"Zeta", "z"}}},
        // Letters fold to lower case before comparing, so '_' (0x5F) sorts
        // before every letter, as _stricmp orders it.
        HeaderCase{"PunctuationSortsAsAgainstLowerCase",
                   {{"B", "1", HM_AUTO}, {"_a", "2", HM_AUTO}},
                   {{"_a", "2"}, {"B", "1"}}},
        HeaderCase{"EqualNamesKeepTheirInsertionOrder",
                   {{"X", "1", HM_ADDNEW},
                    {"Y", "y", HM_ADDNEW},
                    {"x", "2", HM_ADDNEW}},
                   {{"X", "1"}, {"x", "2"}, {"Y", "y"}}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
      // Puts the case name in the test name in place of an index, so a failure reads
      // ".../ReplaceLeavesOneEntry" and can be filtered by it.
      return info.param.name;
    });

TEST(HttpMessageTest, SetHeaderReplacesOnlyWhenAskedAndHasHeaderReadsTheFirst) {
  HttpRequestMessage message;
  // Passing false forces separate entries; with the default, the second call would join the values
  // to "text/plain,text/html" and there would be no first entry to tell from a second.
  message.addHeader("Content-Type", "text/plain", false);
  message.addHeader("content-type", "text/html", false);
  // Without overwrite this is HM_ADDIFABSENT: the name is present, so the call stores nothing and
  // both entries survive.
  message.setHeader(HH_CONTENT_TYPE, "application/json", false);
  std::string value;
  ASSERT_TRUE(message.hasHeader("CONTENT-TYPE", &value));
  EXPECT_EQ("text/plain", value);
  EXPECT_EQ(2u, message.headers().size());

  // Overwriting removes both entries, including the one spelled in lower case, before the new one
  // takes their place.
  message.setHeader(HH_CONTENT_TYPE, "application/json");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro's arguments at the commas inside them.
  EXPECT_EQ((HeaderList{{"Content-Type", "application/json"}}),
            Headers(message));
  EXPECT_TRUE(message.hasHeader(HH_CONTENT_TYPE));
  // A marker value: a failed lookup must leave the caller's string as it was.
  value = "untouched";
  EXPECT_FALSE(message.hasHeader(HH_CONTENT_LENGTH, &value));
  EXPECT_EQ("untouched", value);
}

TEST(HttpMessageTest, BodyAnnouncesItsLengthOrChunking) {
  HttpRequestMessage message;
  MemoryStream* body = new MemoryStream("hello world");
  char skip[6];
  // Takes "hello " (6 of 11 bytes) off the front, so the announced length must be the 5 bytes
  // still to be read and not the stream's full size.
  body->Read(skip, sizeof(skip), nullptr, nullptr);  // 5 bytes left
  // From here the message owns the stream; the raw pointer is kept just to compare it with body().
  message.setContent("text/plain", body);
  EXPECT_EQ(body, message.body());
  EXPECT_EQ(
      (HeaderList{{"Content-Length", "5"}, {"Content-Type", "text/plain"}}),
      Headers(message));

  bool destroyed = false;
  // Deletes the memory stream, so |body| must not be used after this call.
  message.setBody(new OpaqueStream(&destroyed));
  // The earlier Content-Length stays; the body is sent chunked.
  std::string value;
  ASSERT_TRUE(message.hasHeader(HH_TRANSFER_ENCODING, &value));
  EXPECT_EQ("chunked", value);
  EXPECT_TRUE(message.hasHeader(HH_CONTENT_LENGTH));

  // Resetting an owning pointer to the stream it already holds would delete that stream and keep a
  // dangling pointer, so setBody has to handle this case.
  message.setBody(message.body());  // the same stream again is kept
  EXPECT_FALSE(destroyed);
  // An empty stream knows its length, so Content-Length is replaced: the 5 left from the first
  // body becomes 0, and the two are not joined to "5,0".
  message.setBody(new MemoryStream());
  EXPECT_TRUE(destroyed);
  ASSERT_TRUE(message.hasHeader(HH_CONTENT_LENGTH, &value));
  EXPECT_EQ("0", value);
}

TEST(HttpMessageTest, FreshMessagesAndClear) {
  HttpRequestMessage request;
  EXPECT_EQ(HV_GET, request.method);
  EXPECT_EQ("", request.path);
  EXPECT_EQ(HVER_1_1, request.version);
  EXPECT_EQ(nullptr, request.body());
  HttpResponseMessage response;
  // 500 / 100 is 5, so a response that was never filled in does not count as successful.
  EXPECT_EQ(500u, response.status);
  EXPECT_EQ("", response.reason);
  EXPECT_EQ(HVER_1_1, response.version);

  bool destroyed = false;
  request.method = HV_POST;
  request.path = "/x";
  // Differs from the HTTP/1.1 default, so a version that is kept can be told from one that is
  // reset.
  request.version = HVER_1_0;
  request.setContent("text/plain", new OpaqueStream(&destroyed));
  // Drops the headers that describe the body but leaves the body itself with the message; the flag
  // shows that the stream is still alive.
  request.clear(false);
  EXPECT_EQ(HV_GET, request.method);
  EXPECT_EQ("", request.path);
  EXPECT_EQ(HVER_1_0, request.version);  // kept
  EXPECT_TRUE(request.headers().empty());
  EXPECT_FALSE(destroyed);
  request.clear(true);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(nullptr, request.body());

  response.status = 200;
  response.reason = "OK";
  response.addHeader("Connection", "close");
  // Also adds a Content-Length header, so clear has two headers and a body to remove.
  response.setBody(new MemoryStream("x"));
  response.clear(true);
  EXPECT_EQ(500u, response.status);
  EXPECT_EQ("", response.reason);
  EXPECT_TRUE(response.headers().empty());
  EXPECT_EQ(nullptr, response.body());
}

// --- Start lines -------------------------------------------------------------

TEST(HttpRequestMessageTest, FormatsTheRequestLineCutToTheBuffer) {
  HttpRequestMessage request;
  request.method = HV_POST;
  request.path = "/api/login?x=1";
  char buffer[64];
  // 4 for the method, 14 for the path, 8 for "HTTP/1.1" and 2 spaces make 28; the terminating zero
  // is not counted.
  EXPECT_EQ(28u, request.formatLeader(buffer, sizeof(buffer)));
  EXPECT_STREQ("POST /api/login?x=1 HTTP/1.1", buffer);

  request.method = HV_GET;
  request.path = "/path";
  request.version = HVER_1_0;
  // Eight bytes hold seven characters and the zero. The result counts what was written, unlike
  // snprintf, which would return the full length of the line.
  EXPECT_EQ(7u, request.formatLeader(buffer, 8));
  EXPECT_STREQ("GET /pa", buffer);
  // With size 0 there is no room even for the terminating zero, so the buffer must not be touched.
  EXPECT_EQ(0u, request.formatLeader(buffer, 0));
  // The line is well formed and its length is right; it is refused because requests are not parsed
  // at all.
  EXPECT_EQ(HE_PROTOCOL, request.parseLeader("GET / HTTP/1.1", 14));
}

TEST(HttpRequestMessageTest, LogFormHidesTheQuery) {
  HttpRequestMessage request;
  request.path = "/api/v1/rooms/42?access_token=secret&x=1";
  EXPECT_EQ("GET /api/v1/rooms/42?*** HTTP/1.1", request.logLeader());
  request.path = "/plain";
  EXPECT_EQ("GET /plain HTTP/1.1", request.logLeader());
  // The "?" stays, so a log still shows that there was a query.
  EXPECT_EQ("/?***", HttpPathForLog("/?access_token=t"));
  EXPECT_EQ("", HttpPathForLog(""));
}

// For rows that expect an error, the version, status and reason are placeholders that the test
// does not read.
struct StatusLineCase {
  const char* name;
  std::string line;
  HttpErrorCode result;
  HttpProtocolVersion version;
  uint32_t status;
  std::string reason;
};

class StatusLineTest : public ::testing::TestWithParam<StatusLineCase> {};

// A failed parse must not leave a half-filled response, so the error branch compares with the
// values set beforehand and not with the row.
TEST_P(StatusLineTest, ParsesOrLeavesTheResponseAlone) {
  const StatusLineCase& c = GetParam();
  HttpResponseMessage response;
  response.version = HVER_1_0;
  // No row expects 999 or "before", so finding them after a successful parse would mean the field
  // was never written.
  response.status = 999;
  response.reason = "before";
  EXPECT_EQ(c.result, response.parseLeader(c.line.data(), c.line.size()));
  if (c.result == HE_NONE) {
    EXPECT_EQ(c.version, response.version);
    EXPECT_EQ(c.status, response.status);
    EXPECT_EQ(c.reason, response.reason);
  } else {
    EXPECT_EQ(HVER_1_0, response.version);
    EXPECT_EQ(999u, response.status);
    EXPECT_EQ("before", response.reason);
  }
}

// In "HTTP/1.1 200 \t OK then" the run of space, tab and space before the reason is skipped, while
// the space inside "OK then" is kept. "HTTP/1.1 OK" fails after a valid version has been read, so
// the version may not be stored until the status has been parsed too.
INSTANTIATE_TEST_SUITE_P(
    Lines,
    StatusLineTest,
    ::testing::Values(
        StatusLineCase{"Http11", "HTTP/1.1 404 Not Found", HE_NONE, HVER_1_1,
                       404, "Not Found"},
        StatusLineCase{"Http10", "HTTP/1.0 200 OK", HE_NONE, HVER_1_0, 200,
                       "OK"},
        StatusLineCase{"NoReason", "HTTP/1.1 204", HE_NONE, HVER_1_1, 204, ""},
        StatusLineCase{"SpacesBeforeReason", "HTTP/1.1 200 \t OK then", HE_NONE,
                       HVER_1_1, 200, "OK then"},
        StatusLineCase{"NoVersion", "HTTP 200", HE_NONE, HVER_UNKNOWN, 200, ""},
        StatusLineCase{"Http20", "HTTP/2.0 200 OK", HE_PROTOCOL, HVER_1_0, 0,
                       ""},
        StatusLineCase{"Http12", "HTTP/1.2 200 OK", HE_PROTOCOL, HVER_1_0, 0,
                       ""},
        StatusLineCase{"NoStatus", "HTTP/1.1 OK", HE_PROTOCOL, HVER_1_0, 0, ""},
        StatusLineCase{"NotHttp", "ICY 200 OK", HE_PROTOCOL, HVER_1_0, 0, ""},
        StatusLineCase{"Empty", "", HE_PROTOCOL, HVER_1_0, 0, ""}),
    [](const ::testing::TestParamInfo<StatusLineCase>& info) {
      return info.param.name;
    });

TEST(HttpResponseMessageTest, AMissingVersionIsLogged) {
  // Created before the parse, so that it is in place when the message is logged.
  LogCapture capture(LS_VERBOSE);
  HttpResponseMessage response;
  ASSERT_EQ(HE_NONE, response.parseLeader("HTTP 302 Found", 14));
  EXPECT_TRUE(capture.Contains("HTTP version missing from response"));
  EXPECT_EQ("Found", response.reason);
  char buffer[8] = "x";
  EXPECT_EQ(0u, response.formatLeader(buffer, sizeof(buffer)));
}

// --- Rules -------------------------------------------------------------------

struct KeepAliveCase {
  const char* name;
  HttpProtocolVersion version;
  HeaderList headers;
  bool keep;
};

class KeepAliveTest : public ::testing::TestWithParam<KeepAliveCase> {};

TEST_P(KeepAliveTest, DecidesByConnectionHeadersThenVersion) {
  const KeepAliveCase& c = GetParam();
  HttpResponseMessage response;
  response.version = c.version;
  // Added in row order with the default append, but the order does not decide the outcome: the
  // store sorts by name, so Connection precedes Proxy-Connection either way.
  for (const auto& header : c.headers)
    response.addHeader(header.first, header.second);
  EXPECT_EQ(c.keep, ShouldKeepAlive(response));
}

// The proxy header wins in both directions, although it sorts after Connection. The value is
// compared as a whole and not as a list: "keep-alive, Upgrade" is not equal to "Keep-Alive", so
// the connection is not reused, even though HTTP/1.1 without the header would keep it.
INSTANTIATE_TEST_SUITE_P(
    Rules,
    KeepAliveTest,
    ::testing::Values(
        KeepAliveCase{"Http11WithoutHeaders", HVER_1_1, {}, true},
        KeepAliveCase{"Http10WithoutHeaders", HVER_1_0, {}, false},
        KeepAliveCase{"UnknownVersionWithoutHeaders", HVER_UNKNOWN, {}, false},
        KeepAliveCase{"ConnectionClose",
                      HVER_1_1,
                      {{"Connection", "close"}},
                      false},
        KeepAliveCase{"Http10KeepAlive",
                      HVER_1_0,
                      {{"connection", "KEEP-ALIVE"}},
                      true},
        KeepAliveCase{
            "ProxyConnectionWins",
            HVER_1_1,
            {{"Connection", "close"}, {"Proxy-Connection", "keep-alive"}},
            true},
        KeepAliveCase{
            "ProxyConnectionCloseWins",
            HVER_1_1,
            {{"Connection", "Keep-Alive"}, {"Proxy-Connection", "close"}},
            false},
        KeepAliveCase{"UpgradeListIsNotKeepAlive",
                      HVER_1_1,
                      {{"Connection", "keep-alive, Upgrade"}},
                      false}),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) {
      return info.param.name;
    });

TEST(HttpRulesTest, StatusHasBody) {
  // 199 checks the upper end of the informational range (199 / 100 is 1), and 205 shows that just
  // 204 and 304 are excluded outside it.
  const struct {
    uint32_t status;
    bool body;
  } cases[] = {{100, false}, {101, false}, {199, false},
               {200, true},  {204, false}, {205, true},
               {304, false}, {404, true},  {500, true}};
  // The status is streamed into the failure text, since the rows have no names.
  for (const auto& c : cases)
    EXPECT_EQ(c.body, StatusHasBody(c.status)) << c.status;
}

TEST(HttpRulesTest, HostHeaderValue) {
  const struct {
    SocketAddress address;
    bool secure;
    const char* host;
  } cases[] = {
      {SocketAddress("example.com", 443), true, "example.com"},
      {SocketAddress("example.com", 443), false, "example.com:443"},
      {SocketAddress("example.com", 80), false, "example.com"},
      {SocketAddress("example.com", 80), true, "example.com:80"},
      {SocketAddress("example.com", 8080), false, "example.com:8080"},
      {SocketAddress("1.2.3.4", 80), false, "1.2.3.4"},
      {SocketAddress(0x01020304u, 443), true, "1.2.3.4"},
      {SocketAddress("::1", 443), true, "[::1]"},
      {SocketAddress("::1", 8443), true, "[::1]:8443"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.host, HostHeaderValue(c.address, c.secure))
        << c.address.ToString();
}

// --- Content-Length
// ------------------------------------------------------------

struct ContentLengthCase {
  const char* name;
  std::string value;
  uint32_t before;  // length seen earlier in the message
  HttpErrorCode result;
  // Equals |before| in the rows that expect an error, since a failure must not change the length
  // already known.
  uint32_t size;  // after the call
};

class ContentLengthTest : public ::testing::TestWithParam<ContentLengthCase> {};

TEST_P(ContentLengthTest, ParsesStrictlyAndWithinTheLimit) {
  const ContentLengthCase& c = GetParam();
  // A copy, because the function both reads the earlier length through the pointer and writes the
  // new one to it.
  uint32_t size = c.before;
  EXPECT_EQ(c.result,
            HttpParseContentLength(c.value.data(), c.value.size(), &size));
  EXPECT_EQ(c.size, size);
}

// Marks a message in which no length has been seen, so the first value has nothing to agree with.
const uint32_t kUnknown = kHttpUnknownSize;

// The limit is inclusive: 64 * 1024 * 1024 = 67108864 passes and one more overflows. 4294967296 is
// 2^32 and would wrap to 0 in 32 bits, so digits must be checked as they accumulate. In the last
// row 99999999 both exceeds the limit and differs from the earlier 5; the result is HE_OVERFLOW,
// so the limit takes precedence over the conflict.
INSTANTIATE_TEST_SUITE_P(
    Values,
    ContentLengthTest,
    ::testing::Values(
        ContentLengthCase{"Zero", "0", kUnknown, HE_NONE, 0},
        ContentLengthCase{"Five", "5", kUnknown, HE_NONE, 5},
        ContentLengthCase{"SpacesAround", " \t5 ", kUnknown, HE_NONE, 5},
        ContentLengthCase{"LeadingZeros", "007", kUnknown, HE_NONE, 7},
        ContentLengthCase{"AtTheLimit", "67108864", kUnknown, HE_NONE,
                          64u << 20},
        ContentLengthCase{"OverTheLimit", "67108865", kUnknown, HE_OVERFLOW,
                          kUnknown},
        ContentLengthCase{"Over32Bits", "4294967296", kUnknown, HE_OVERFLOW,
                          kUnknown},
        ContentLengthCase{"Huge", "999999999999999999999999", kUnknown,
                          HE_OVERFLOW, kUnknown},
        ContentLengthCase{"Empty", "", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"Blank", "  ", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"Negative", "-1", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"Plus", "+5", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"TrailingText", "5a", kUnknown, HE_PROTOCOL,
                          kUnknown},
        ContentLengthCase{"Hex", "0x10", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"TwoNumbers", "1 2", kUnknown, HE_PROTOCOL, kUnknown},
        ContentLengthCase{"EqualList", "5, 5", kUnknown, HE_NONE, 5},
        ContentLengthCase{"ConflictingList", "5,6", kUnknown, HE_PROTOCOL,
                          kUnknown},
        ContentLengthCase{"EmptyListItem", "5,,5", kUnknown, HE_PROTOCOL,
                          kUnknown},
        ContentLengthCase{"TrailingComma", "5,", kUnknown, HE_PROTOCOL,
                          kUnknown},
        ContentLengthCase{"RepeatedEqual", "5", 5, HE_NONE, 5},
        ContentLengthCase{"RepeatedConflicting", "6", 5, HE_PROTOCOL, 5},
        ContentLengthCase{"RepeatedTooLarge", "99999999", 5, HE_OVERFLOW, 5}),
    [](const ::testing::TestParamInfo<ContentLengthCase>& info) {
      return info.param.name;
    });

TEST(HttpMessageTest, ContentLengthChecksEveryEntry) {
  HttpResponseMessage response;
  // Starts at 0 so that the test can see "unknown" being written when the header is absent.
  uint32_t size = 0;
  EXPECT_EQ(HE_NONE, response.contentLength(&size));
  EXPECT_EQ(kHttpUnknownSize, size);

  // Received header lines are stored with HM_AUTO: a repeat collapses.
  response.addHeader("Content-Length", "12");
  // The names match ignoring case, so the store now holds one entry, "12,12", which passes as a
  // list of equal numbers.
  response.addHeader("content-length", "12");
  EXPECT_EQ(HE_NONE, response.contentLength(&size));
  EXPECT_EQ(12u, size);

  // Now there are two entries, "12,12" and "13". Reading just the first, as hasHeader does, would
  // miss the conflict.
  response.addHeader("Content-Length", "13", false);  // a separate entry
  // Clears the 12 from the earlier call, so the final check proves that the failing call wrote
  // nothing, not even the first entry's length.
  size = 0;
  EXPECT_EQ(HE_PROTOCOL, response.contentLength(&size));
  EXPECT_EQ(0u, size);
}

// --- Url
// -----------------------------------------------------------------------

struct UrlCase {
  const char* name;
  std::string text;
  std::string host;
  uint16_t port;
  bool secure;
  std::string path;
  std::string query;
  // What url() writes back, which can differ from the input: credentials, fragments and default
  // ports are gone, and the scheme is in lower case.
  std::string url;
};

class UrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlTest, SplitsTheTextAndWritesItBack) {
  const UrlCase& c = GetParam();
  // Host, port, scheme, path and query all start with non-default values, so a part that set_url
  // failed to overwrite or clear would show up as a leftover.
  Url url("https://stale:1/old?q");
  url.set_url(c.text);
  EXPECT_EQ(c.host, url.host());
  EXPECT_EQ(c.port, url.port());
  EXPECT_EQ(c.secure, url.secure());
  EXPECT_EQ(c.path, url.path());
  EXPECT_EQ(c.query, url.query());
  EXPECT_EQ(c.url, url.url());
  EXPECT_EQ(c.path + c.query, url.full_path());
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    UrlTest,
    ::testing::Values(
        UrlCase{"Full", "HTTPS://user:pw@example:8443/a/b?x=1", "example", 8443,
                true, "/a/b", "?x=1", "https://example:8443/a/b?x=1"},
        UrlCase{"HostOnly", "http://h", "h", 80, false, "/", "", "http://h/"},
        UrlCase{"SecureHostOnly", "https://h", "h", 443, true, "/", "",
                "https://h/"},
        UrlCase{"DefaultPortWritten", "https://h:443/p", "h", 443, true, "/p",
                "", "https://h/p"},
        UrlCase{"OtherSchemesPort", "http://h:443/p", "h", 443, false, "/p", "",
                "http://h:443/p"},
        UrlCase{"QueryOnly", "http://h/?q=1", "h", 80, false, "/", "?q=1",
                "http://h/?q=1"},
        UrlCase{"SecondQuestionMark", "http://h/a?b?c", "h", 80, false, "/a",
                "?b?c", "http://h/a?b?c"},
        UrlCase{"PortNotANumber", "http://h:abc/", "", 80, false, "/", "",
                "http:///"},
        UrlCase{"PortAboveSixteenBits", "http://h:70000/", "", 80, false, "/",
                "", "http:///"},
        UrlCase{"PortOverflowingThirtyTwoBits", "http://h:4294967376/", "", 80,
                false, "/", "", "http:///"},
        UrlCase{"PortLargest", "http://h:65535/", "h", 65535, false, "/", "",
                "http://h:65535/"},
        UrlCase{"PortEmpty", "https://h:/p", "h", 443, true, "/p", "",
                "https://h/p"},
        UrlCase{"QueryRightAfterHost", "http://h?x=1", "h", 80, false, "/",
                "?x=1", "http://h/?x=1"},
        UrlCase{"FragmentRightAfterHost", "http://h#top", "h", 80, false, "/",
                "", "http://h/"},
        UrlCase{"FragmentAfterQuery", "http://h/a?b=1#c", "h", 80, false, "/a",
                "?b=1", "http://h/a?b=1"},
        UrlCase{"AtInQueryIsNotCredentials", "http://h?u=a@b", "h", 80, false,
                "/", "?u=a@b", "http://h/?u=a@b"},
        UrlCase{"Ipv6WithPort", "http://[::1]:8080/x", "[::1]", 8080, false,
                "/x", "", "http://[::1]:8080/x"},
        UrlCase{"Ipv6WithoutPort", "https://[fe80::1]/", "[fe80::1]", 443, true,
                "/", "", "https://[fe80::1]/"},
        UrlCase{"OtherScheme", "ftp://h/x", "", 80, false, "/", "", "http:///"},
        UrlCase{"NoScheme", "example.com/x", "", 80, false, "/", "",
                "http:///"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) {
      return info.param.name;
    });

TEST(UrlTest, BuiltFromPathHostAndPort) {
  // This constructor has no scheme argument: port 443 alone makes the URL secure, and being the
  // default it is then left out of the text.
  Url secure("/a/b?c=d", "h", 443);
  EXPECT_TRUE(secure.secure());
  EXPECT_EQ("https://h/a/b?c=d", secure.url());
  // The brackets belong to the host as passed in; address() just appends ":8080" to it. The empty
  // path becomes "/", so the written URL has a path.
  Url plain("", "[::1]", 8080);
  EXPECT_FALSE(plain.secure());
  EXPECT_EQ("/", plain.path());
  EXPECT_EQ("http://[::1]:8080/", plain.url());
  EXPECT_EQ("[::1]:8080", plain.address());
}

}  // namespace
}  // namespace rtc
