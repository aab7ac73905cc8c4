/*
 * Runs HttpClient against scripted connections and compares the bytes it wrote, the completion
 * codes and the streams given back. A pool hands out prepared streams in queue order, so a test
 * queues its connections first, then sets up the request and calls Get(). When a stream already
 * holds its answer, the exchange completes inside start() and the checks can follow directly. The
 * name lookup tests swap the system resolver and pump a thread's messages until completion, and
 * the reconnect test uses loopback sockets driven by one socket server.
 */
#include "webrtc/base/httpclient.h"

#include <netdb.h>
#include <string.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/socketpool.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/scripted_stream.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

// What one connection of the scripted server does.
enum ConnKind {
  kRefused,         // no stream at all
  kResetOnWrite,    // fails the first write: nothing of the request leaves
  kClosesAtOnce,    // takes the request, then ends without a byte
  kPartialThenEnd,  // starts a 500 response, then ends
  kOk,              // answers 200 "ok"
};

// The announced length matches the two bytes of "ok", so the response is complete without the
// stream having to end.
const char kOkResponse[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Hands out scripted streams, one per connection, in order; records what the
// client asks for and gives back.
class FakePool : public StreamPool {
 public:
  // Queues one connection and returns its stream, which the pool goes on owning. The result is
  // null for kRefused, so a test that scripts a refusal has no stream to inspect.
  ScriptedStream* Add(ConnKind kind) {
    if (kind == kRefused) {
      // The null entry keeps its place in the queue. With kRefused followed by kOk, the first
      // request fails and the second gets the working stream.
      next_.push_back(nullptr);
      return nullptr;
    }
    ScriptedStream* stream = new ScriptedStream;
    // Ownership stays here, while next_ and the client hold plain pointers. Tests can therefore
    // still read written() and closes() after the client has given the stream back.
    streams_.emplace_back(stream);
    next_.push_back(stream);
    switch (kind) {
      case kResetOnWrite:
        // Set before the client ever sees the stream, so already its first write fails.
        stream->write_error = 10054;
        break;
      case kClosesAtOnce:
        stream->FinishInput();
        break;
      case kPartialThenEnd:
        // Ten bytes are announced and three delivered. The end comes seven bytes short, when the
        // status 500 and "abc" have already reached the response.
        stream->Feed("HTTP/1.1 500 Oops\r\nContent-Length: 10\r\n\r\nabc");
        stream->FinishInput();
        break;
      case kOk:
        stream->Feed(kOkResponse);
        break;
      default:
        break;
    }
    return stream;
  }
  // Queues a stream with no input, for tests that feed it by hand. With SS_OPENING the client has
  // to wait for SignalOpen before it can send.
  ScriptedStream* AddStream(StreamState state = SS_OPEN) {
    ScriptedStream* stream = new ScriptedStream(state);
    streams_.emplace_back(stream);
    next_.push_back(stream);
    return stream;
  }

  StreamInterface* RequestConnectedStream(const SocketAddress& remote,
                                          int* err) override {
    // Recorded before the queue is looked at, so refused attempts count as requests too.
    requests.push_back(remote);
    ScriptedStream* stream = nullptr;
    // An empty queue gives the same result as a scripted refusal: a null stream and
    // kWsaEConnRefused. A test that scripts too few connections sees a connect failure.
    if (!next_.empty()) {
      stream = next_.front();
      next_.pop_front();
    }
    *err = stream ? 0 : kWsaEConnRefused;
    return stream;
  }
  // Only notes the pointer. The stream is neither closed nor queued again, so closes() counts just
  // what the client did, and another request needs another Add().
  void ReturnConnectedStream(StreamInterface* stream) override {
    returned.push_back(stream);
  }

  std::vector<SocketAddress> requests;
  std::vector<StreamInterface*> returned;

 private:
  // Connections not handed out yet, oldest first; null stands for a refusal.
  std::deque<ScriptedStream*> next_;
  std::vector<std::unique_ptr<ScriptedStream>> streams_;
};

// Both vectors grow together, so entry i of each belongs to the same completion. Their size is the
// number of completions, which lets a test tell one signal from none or two.
class Completions : public sigslot::has_slots<> {
 public:
  void OnDone(HttpClient* client, HttpErrorCode err) {
    clients.push_back(client);
    codes.push_back(err);
  }
  std::vector<HttpClient*> clients;
  std::vector<HttpErrorCode> codes;
};

// The cast is unchecked: the stream must be a MemoryStream or derive from it, as the bodies
// installed by these tests do.
std::string Contents(const StreamInterface* stream) {
  const MemoryStream* memory = static_cast<const MemoryStream*>(stream);
  uint32_t size = 0;
  memory->GetSize(&size);
  // An empty stream gives an empty string without its buffer being touched.
  return size ? std::string(memory->GetBuffer(), size) : std::string();
}

// A body whose position cannot be set back.
class OneWayStream : public MemoryStream {
 public:
  explicit OneWayStream(const char* text) : MemoryStream(text) {}
  // Refuses position 0 as well, which is where sending a body again has to begin. Everything else
  // is inherited, so the length of the text can still be announced.
  bool SetPosition(uint32_t) override { return false; }
};

// A response body that records or refuses reservations.
class ReservingStream : public MemoryStream {
 public:
  // The size is noted before the decision, so a refused reservation is recorded as well. With
  // refuse set the base class is not called and the caller gets false.
  bool ReserveSize(uint32_t size) override {
    reserved.push_back(size);
    return !refuse && MemoryStream::ReserveSize(size);
  }
  bool refuse = false;
  std::vector<uint32_t> reserved;
};

// Holds one client wired to the scripted pool and the completion recorder. A test that needs
// another server, method or body changes it before calling Get().
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : client_(new HttpClient("agent", &pool_)) {
    // Connected before any start(), because a request can complete while start() is still running.
    client_->SignalRequestDone.connect(&done_, &Completions::OnDone);
    // A numeric address needs no name lookup, so the pool is asked at once. Port 8080 is not the
    // default for http and therefore shows up in the Host header.
    client_->set_server(SocketAddress("127.0.0.1", 8080));
    client_->response().setBody(new MemoryStream);
  }

  // Starts a request with the method, headers and body set beforehand. Tests for POST and HEAD use
  // it as well, since only the path is set here.
  void Get(const std::string& path) {
    client_->request().path = path;
    client_->start();
  }

  // The order of these members matters: the client is built with a pointer to pool_ and signals
  // done_, so it is declared last and destroyed first.
  FakePool pool_;
  Completions done_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpClientTest, SendsTheRequestWithDefaultHeaders) {
  ScriptedStream* stream = pool_.Add(kOk);
  Get("/a?b=1");
  // The headers come out sorted by name, as the header map keeps them, not in the order they were
  // set. A request without a body still announces a length of 0.
  EXPECT_EQ(
      "GET /a?b=1 HTTP/1.1\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n"
      "Host: 127.0.0.1:8080\r\nUser-Agent: agent\r\n\r\n",
      stream->written());
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  EXPECT_EQ(client_.get(), done_.clients[0]);
  EXPECT_EQ(200u, client_->response().status);
  EXPECT_EQ("ok", Contents(client_->response().body()));
  // Only what the server said, not the length announced when the empty
  // body stream was installed.
  std::string length;
  EXPECT_TRUE(client_->response().hasHeader(HH_CONTENT_LENGTH, &length));
  EXPECT_EQ("2", length);
  // Back in the pool, open for the next request.
  ASSERT_EQ(1u, pool_.returned.size());
  EXPECT_EQ(stream, pool_.returned[0]);
  EXPECT_EQ(0, stream->closes());
}

TEST_F(HttpClientTest, HeadersOfTheCallerAreKept) {
  ScriptedStream* stream = pool_.Add(kOk);
  // The defaults may only fill gaps. This "close" has to survive, where the previous test got
  // "Keep-Alive".
  client_->request().setHeader(HH_CONNECTION, "close");
  client_->request().method = HV_POST;
  // The message takes over the stream, and setBody() derives the Content-Length of 5 from "body!".
  client_->request().setContent("text/plain", new MemoryStream("body!"));
  Get("/post");
  EXPECT_EQ(
      "POST /post HTTP/1.1\r\nConnection: close\r\nContent-Length: 5\r\n"
      "Content-Type: text/plain\r\nHost: 127.0.0.1:8080\r\n"
      "User-Agent: agent\r\n\r\nbody!",
      stream->written());
  ASSERT_EQ(1u, done_.codes.size());
}

// One retry when the connection failed before any response arrived; never
// a second, never for a POST that left, never over a partial response.

struct RetryCase {
  const char* name;
  HttpMethod method;
  // May hold more connections than the client should use. "refused_twice" scripts three and
  // expects two requests, so the working third one shows that no second retry was made.
  std::vector<ConnKind> conns;
  HttpErrorCode code;
  // Expected number of calls to the pool, refused ones included.
  size_t connections;
  // A case whose response never began expects 500, the status a response message starts out with.
  uint32_t status;
  const char* body;
};

class HttpClientRetryTest : public HttpClientTest,
                            public ::testing::WithParamInterface<RetryCase> {};

TEST_P(HttpClientRetryTest, RetriesOnceWhenThatIsSafe) {
  const RetryCase& c = GetParam();
  // Holds null for refused connections. It is indexed below only after a success, where the last
  // connection used is a real stream.
  std::vector<ScriptedStream*> streams;
  for (ConnKind kind : c.conns)
    streams.push_back(pool_.Add(kind));
  client_->request().method = c.method;
  if (c.method == HV_POST)
    client_->request().setContent("text/plain", new MemoryStream("data"));
  Get("/r");

  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(c.code, done_.codes[0]);
  EXPECT_EQ(c.connections, pool_.requests.size());
  EXPECT_EQ(c.status, client_->response().status);
  EXPECT_EQ(c.body, Contents(client_->response().body()));
  if (c.code == HE_NONE) {
    // The whole request again on the last connection, body included.
    const std::string& sent = streams[c.connections - 1]->written();
    // Position 0 means that the request line is the very first thing on that connection, with
    // nothing left over from the failed attempt in front of it.
    EXPECT_EQ(0u, sent.find(c.method == HV_POST ? "POST /r " : "GET /r "));
    if (c.method == HV_POST) {
      // The last eight characters are the four of the blank line's "\r\n\r\n" and the four of
      // "data". They match only if the body was sent again from its start.
      EXPECT_EQ("\r\n\r\ndata", sent.substr(sent.size() - 8));
    }
  }
}

// The cases turn on what the server may have seen. A POST is repeated after a refusal or a failed
// first write, because nothing of it left, but not after kClosesAtOnce, where the server may have
// acted on it. A GET is repeated even then. Once part of a response has arrived, not even a GET is
// repeated, as "abc" would be mixed with the second answer.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientRetryTest,
    ::testing::Values(RetryCase{"refused_then_ok",
                                HV_GET,
                                {kRefused, kOk},
                                HE_NONE,
                                2,
                                200,
                                "ok"},
                      RetryCase{"refused_twice",
                                HV_GET,
                                {kRefused, kRefused, kOk},
                                HE_CONNECT_FAILED,
                                2,
                                500,
                                ""},
                      RetryCase{"get_closed_then_ok",
                                HV_GET,
                                {kClosesAtOnce, kOk},
                                HE_NONE,
                                2,
                                200,
                                "ok"},
                      RetryCase{"post_sent_is_not_sent_again",
                                HV_POST,
                                {kClosesAtOnce, kOk},
                                HE_DISCONNECTED,
                                1,
                                500,
                                ""},
                      RetryCase{"post_that_never_left_is_sent",
                                HV_POST,
                                {kResetOnWrite, kOk},
                                HE_NONE,
                                2,
                                200,
                                "ok"},
                      RetryCase{"post_refused_then_ok",
                                HV_POST,
                                {kRefused, kOk},
                                HE_NONE,
                                2,
                                200,
                                "ok"},
                      RetryCase{"partial_response_is_not_mixed_with_another",
                                HV_GET,
                                {kPartialThenEnd, kOk},
                                HE_DISCONNECTED,
                                1,
                                500,
                                "abc"}),
    [](const ::testing::TestParamInfo<RetryCase>& info) {
      // The name becomes part of the test's name, so it must be unique within the list and use
      // only letters, digits and underscores.
      return info.param.name;
    });

// The refusal would normally lead to a retry, and a working connection is queued for it. The retry
// has to set the body back first; that fails, so the request ends with HE_STREAM before the pool
// is asked a second time.
TEST_F(HttpClientTest, ABodyThatCannotBeRewoundEndsWithStreamError) {
  pool_.Add(kRefused);
  pool_.Add(kOk);
  client_->request().method = HV_POST;
  client_->request().setContent("text/plain", new OneWayStream("data"));
  Get("/r");
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_STREAM, done_.codes[0]);
  EXPECT_EQ(1u, pool_.requests.size());
}

TEST_F(HttpClientTest, AConnectionFailureIsLogged) {
  LogCapture log;
  pool_.Add(kRefused);
  pool_.Add(kRefused);
  Get("/");
  const std::string prefix = ": rtc::HttpClient::connect: ";
  // One message for the first attempt and one for the retry. 10061 is the code the pool stores for
  // a refusal.
  EXPECT_EQ(2u, log.Count(prefix + "RequestConnectedStream error: 10061"))
      << log.Text();
}

struct InformationalCase {
  const char* name;
  // True if the final response is already there when the client reads the 100; false if it arrives
  // later with a signal of its own.
  bool together;
};

class HttpClientInformationalTest
    : public HttpClientTest,
      public ::testing::WithParamInterface<InformationalCase> {};

// The 100 has no body and must not count as the answer, whether the 200 follows in the same input
// or after a pause.
TEST_P(HttpClientInformationalTest, ReadsOnAfterAnInformationalResponse) {
  ScriptedStream* stream = pool_.AddStream();
  const std::string informational = "HTTP/1.1 100 Continue\r\n\r\n";
  stream->Feed(informational);
  if (GetParam().together)
    stream->Feed(kOkResponse);
  Get("/");
  if (!GetParam().together) {
    // With only the 100 received the request must still be running. A completion here would report
    // the wrong status.
    EXPECT_TRUE(done_.codes.empty());
    stream->Feed(kOkResponse);
    // Raised by hand, because the client is waiting for this event after having used up the first
    // input.
    stream->SignalReadable();
  }
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  EXPECT_EQ(200u, client_->response().status);
  EXPECT_EQ("ok", Contents(client_->response().body()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientInformationalTest,
    ::testing::Values(InformationalCase{"in_one_read", true},
                      InformationalCase{"in_two_reads", false}),
    [](const ::testing::TestParamInfo<InformationalCase>& info) {
      return info.param.name;
    });

// Answers that never carry a body end at their headers.

struct BodyLessCase {
  const char* name;
  HttpMethod method;
  const char* response;
  uint32_t status;
};

class HttpClientBodyLessTest
    : public HttpClientTest,
      public ::testing::WithParamInterface<BodyLessCase> {};

// The stream delivers headers only and never ends. A client that waited for the announced five
// bytes or for a first chunk would not complete, and the check on the number of codes would fail.
TEST_P(HttpClientBodyLessTest, CompletesWithoutReadingABody) {
  const BodyLessCase& c = GetParam();
  ScriptedStream* stream = pool_.AddStream();
  stream->Feed(c.response);
  client_->request().method = c.method;
  Get("/");
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  EXPECT_EQ(c.status, client_->response().status);
  EXPECT_EQ("", Contents(client_->response().body()));
  // With no body outstanding, the connection stays usable and must not be closed.
  EXPECT_EQ(0, stream->closes());
}

// For HEAD it is the method that rules out a body, whatever the headers say; for 204 and 304 it is
// the status, even on a GET.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientBodyLessTest,
    ::testing::Values(
        BodyLessCase{"head", HV_HEAD,
                     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 200},
        BodyLessCase{"head_chunked", HV_HEAD,
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                     200},
        BodyLessCase{"no_content", HV_GET,
                     "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n",
                     204},
        BodyLessCase{"not_modified", HV_GET,
                     "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n",
                     304}),
    [](const ::testing::TestParamInfo<BodyLessCase>& info) {
      return info.param.name;
    });

struct KeepAliveCase {
  const char* name;
  const char* response;
  // Whether the client has to close the stream before giving it back.
  bool closes;
};

class HttpClientKeepAliveTest
    : public HttpClientTest,
      public ::testing::WithParamInterface<KeepAliveCase> {};

TEST_P(HttpClientKeepAliveTest, ClosesTheStreamUnlessItMayBeKept) {
  const KeepAliveCase& c = GetParam();
  // Verbose messages are captured too, so that the absence of the closing message means something
  // in the cases that keep the stream.
  LogCapture log(LS_VERBOSE);
  ScriptedStream* stream = pool_.AddStream();
  stream->Feed(c.response);
  Get("/");
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  EXPECT_EQ(c.closes ? 1 : 0, stream->closes());
  EXPECT_EQ(c.closes, log.Contains("rtc::HttpClient::onHttpComplete: "
                                   "HttpClient: closing socket"));
  // The stream goes back to the pool either way, closed or open.
  ASSERT_EQ(1u, pool_.returned.size());
}

// Without a Connection header the version decides: 1.1 keeps the stream, 1.0 closes it. A header
// overrides that in both directions, and "keep-alive" in lower case counts. The length of 0 ends
// each response at its headers.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientKeepAliveTest,
    ::testing::Values(
        KeepAliveCase{"http11", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                      false},
        KeepAliveCase{"http11_close",
                      "HTTP/1.1 200 OK\r\nConnection: close\r\n"
                      "Content-Length: 0\r\n\r\n",
                      true},
        KeepAliveCase{"http10", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n",
                      true},
        KeepAliveCase{"http10_keep_alive",
                      "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n"
                      "Content-Length: 0\r\n\r\n",
                      false}),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) {
      return info.param.name;
    });

TEST_F(HttpClientTest, ReservesTheAnnouncedLengthWithinTheCap) {
  ReservingStream* body = new ReservingStream;
  // The response owns the body from here on and drops the one from the fixture. The plain pointer
  // stays usable while the response holds the stream.
  client_->response().setBody(body);
  ScriptedStream* stream = pool_.AddStream();
  stream->Feed("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
  Get("/");
  ASSERT_EQ(1u, body->reserved.size());
  EXPECT_EQ(1000u, body->reserved[0]);
  // The headers are in but none of the 1000 bytes, so the reservation was made ahead of the data
  // and the request is still waiting.
  EXPECT_TRUE(done_.codes.empty());
}

struct LengthCase {
  const char* name;
  // Raw header text rather than a number, so that malformed and oversized values can be expressed.
  const char* length;
  bool refuse;
  HttpErrorCode code;
};

class HttpClientLengthTest : public HttpClientTest,
                             public ::testing::WithParamInterface<LengthCase> {
};

TEST_P(HttpClientLengthTest, AnUnusableLengthFailsTheRequest) {
  const LengthCase& c = GetParam();
  ReservingStream* body = new ReservingStream;
  // Has to be set before the request starts, since the reservation is made while the headers are
  // processed.
  body->refuse = c.refuse;
  client_->response().setBody(body);
  ScriptedStream* stream = pool_.AddStream();
  stream->Feed(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.length +
               "\r\n\r\n");
  Get("/");
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(c.code, done_.codes[0]);
  // Nothing was reserved for a length the parser refused.
  if (!c.refuse) {
    EXPECT_TRUE(body->reserved.empty());
  }
  // Not retried: the response had begun.
  EXPECT_EQ(1u, pool_.requests.size());
}

// In the first case 100 parses well and the body turns it down. 67108865 is one byte more than 64
// MiB, which is 67108864. 18446744073709551616 is 2 to the power of 64, which would wrap to 0 in a
// 64-bit integer. "12 34" has two numbers without a comma and is malformed rather than too large.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    HttpClientLengthTest,
    ::testing::Values(
        LengthCase{"refused_by_the_body", "100", true, HE_OVERFLOW},
        LengthCase{"over_64_mib", "67108865", false, HE_OVERFLOW},
        LengthCase{"huge", "18446744073709551616", false, HE_OVERFLOW},
        LengthCase{"malformed", "12 34", false, HE_PROTOCOL}),
    [](const ::testing::TestParamInfo<LengthCase>& info) {
      return info.param.name;
    });

TEST_F(HttpClientTest, StartWhileARequestRunsDoesNothing) {
  // A stream that is still opening keeps the first request running, so the second start() comes in
  // the middle of it.
  ScriptedStream* stream = pool_.AddStream(SS_OPENING);
  Get("/");
  client_->start();
  EXPECT_EQ(1u, pool_.requests.size());
  stream->Feed(kOkResponse);
  // The answer was fed beforehand, so this one event lets the client send the request, read the
  // response and complete.
  stream->SignalOpen();
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  EXPECT_EQ(0u, stream->written().find("GET / HTTP/1.1"));
}

// A request marked as chunked is turned down by start() without a connection and without a
// completion signal. A caller that waits for SignalRequestDone would not hear of it.
TEST_F(HttpClientTest, AChunkedRequestIsNeverSent) {
  client_->request().setHeader(HH_TRANSFER_ENCODING, "chunked");
  Get("/");
  EXPECT_TRUE(pool_.requests.empty());
  EXPECT_TRUE(done_.codes.empty());
}

TEST_F(HttpClientTest, TimingTellsWhenEachStepHappened) {
  // Created before the request starts, so that every time the client takes comes from this clock.
  ScopedFakeClock clock(1000);
  ScriptedStream* stream = pool_.AddStream(SS_OPENING);
  Get("/");
  clock.AdvanceMs(10);
  stream->SignalOpen();
  clock.AdvanceMs(5);
  stream->Feed(kOkResponse);
  stream->SignalReadable();
  ASSERT_EQ(1u, done_.codes.size());
  clock.AdvanceMs(1);
  // The lookup is skipped for a numeric address, hence dns=-1. The stream opens at 10 ms and the
  // response is read at 10 + 5 = 15 ms. The total is 16 because it runs to the moment timing() is
  // called, 1 ms after completion.
  EXPECT_EQ("stats time: dns=-1,conn=10,read=15,send=-1,total=16",
            client_->timing());
}

TEST_F(HttpClientTest, ResetEndsARunningRequestAsCancelled) {
  ScriptedStream* stream = pool_.AddStream();
  // Three of ten bytes keep the request running with a response partly read.
  stream->Feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
  Get("/path");
  EXPECT_TRUE(done_.codes.empty());
  // Ends the request with a completion signal and then leaves the client blank: the body is
  // released, the path is empty and no server is set. The next request needs all of them again.
  client_->reset();
  ASSERT_EQ(1u, done_.codes.size());
  EXPECT_EQ(HE_OPERATION_CANCELLED, done_.codes[0]);
  EXPECT_EQ(500u, client_->response().status);
  EXPECT_EQ(nullptr, client_->response().body());
  EXPECT_EQ("", client_->request().path);
  EXPECT_TRUE(client_->server().IsNil());
  // The connection still owes seven bytes of the old response, so it is closed before it goes back
  // to the pool.
  EXPECT_EQ(1, stream->closes());
  EXPECT_EQ(1u, pool_.returned.size());
}

TEST_F(HttpClientTest, DestructionEndsARunningRequestSilently) {
  ScriptedStream* stream = pool_.AddStream();
  Get("/");
  // Destroys the client through the smart pointer, unlike client_->reset() in the test above. No
  // completion is signalled this time, yet the stream is still closed and returned.
  client_.reset();
  EXPECT_TRUE(done_.codes.empty());
  EXPECT_EQ(1, stream->closes());
  ASSERT_EQ(1u, pool_.returned.size());
  EXPECT_EQ(stream, pool_.returned[0]);
}

// Name lookup through a scripted system resolver: "fixture.test" is
// 127.0.0.1, every other name is unknown.
int FakeGetAddrInfo(const char* node,
                    const char* service,
                    const struct addrinfo* hints,
                    struct addrinfo** res) {
  if (strcmp(node, "fixture.test") != 0)
    return EAI_NONAME;
  // Works on a copy, so the caller's hints stay as they are. AI_NUMERICHOST makes the system
  // function convert the address text without a lookup, and the list it returns comes from the
  // system's own allocation.
  struct addrinfo numeric = *hints;
  numeric.ai_flags = AI_NUMERICHOST;
  numeric.ai_family = AF_INET;
  return ::getaddrinfo("127.0.0.1", service, &numeric, res);
}

class HttpClientResolveTest : public HttpClientTest {
 protected:
  HttpClientResolveTest()
      : previous_(SetSystemResolverForTesting({&FakeGetAddrInfo, nullptr})) {}
  // Puts back the resolver that the constructor replaced, so that later tests do not get the
  // scripted one.
  ~HttpClientResolveTest() override { SetSystemResolverForTesting(previous_); }

  // The lookup reports through the message loop of this thread.
  bool WaitForDone() {
    // Gives up after five seconds, handling messages in slices of 10 ms, so a lookup that never
    // reports fails the test instead of hanging it.
    const uint32_t deadline = SystemTickMs() + 5000;
    while (done_.codes.empty() && SystemTickMs() < deadline)
      thread_.ProcessMessages(10);
    return !done_.codes.empty();
  }

  AutoThread thread_;
  ScopedCurrentThread current_{&thread_};
  SystemResolver previous_;
};

TEST_F(HttpClientResolveTest, ConnectsToTheResolvedAddress) {
  LogCapture log;
  pool_.Add(kOk);
  // Replaces the numeric address from the fixture, which would need no lookup.
  client_->set_server(SocketAddress("fixture.test", 8080));
  Get("/");
  ASSERT_TRUE(WaitForDone());
  EXPECT_EQ(HE_NONE, done_.codes[0]);
  ASSERT_EQ(1u, pool_.requests.size());
  EXPECT_EQ("127.0.0.1", pool_.requests[0].ipaddr().ToString());
  EXPECT_EQ(8080, pool_.requests[0].port());
  // The name stays in the Host header.
  std::string host;
  client_->request().hasHeader(HH_HOST, &host);
  // The connection goes to the resolved address, while the header keeps the name the server is
  // known by. The port is there because 8080 is not the default.
  EXPECT_EQ("fixture.test:8080", host);
  EXPECT_TRUE(
      log.Contains("rtc::HttpClient::OnResolveResult: resolving name: "));
  // A lookup took place this time, so its time must no longer be the -1 that stands for an unused
  // step.
  EXPECT_EQ(std::string::npos, client_->timing().find("dns=-1"));
}

TEST_F(HttpClientResolveTest, AFailedLookupIsRetriedOnceThenFails) {
  LogCapture log;
  client_->set_server(SocketAddress("missing.test", 80));
  Get("/");
  ASSERT_TRUE(WaitForDone());
  EXPECT_EQ(HE_CONNECT_FAILED, done_.codes[0]);
  EXPECT_TRUE(pool_.requests.empty());
  // One error for the first lookup and one for the retry. No stream is scripted, because the pool
  // must not be asked without an address.
  EXPECT_EQ(2u, log.Count("rtc::HttpClient::OnResolveResult: Error "));
}

// Real sockets through the reusing pool: the server hangs up on a kept-alive
// connection just as the next request goes out on it. The retry reconnects
// the pool's one stream from inside that stream's close event, and must send
// the request again on the new connection (the close is still being
// delivered to slots connected during its emission, the engine included).
class HttpClientReconnectTest : public ::testing::Test,
                                public sigslot::has_slots<> {
 public:
  HttpClientReconnectTest() : pool_(&ss_), client_("agent", &pool_) {
    client_.SignalRequestDone.connect(&done_, &Completions::OnDone);
    client_.response().setBody(new MemoryStream);
  }

  // Runs the server until |done| holds; false after two seconds.
  bool WaitUntil(const std::function<bool()>& done) {
    const uint32_t deadline = SystemTickMs() + 2000;
    while (!done()) {
      if (SystemTickMs() > deadline)
        return false;
      // The client's pool and the server's sockets share ss_, so this wait moves both ends of the
      // connection forward.
      ss_.Wait(1, true);
    }
    return true;
  }

  void OnAccept(AsyncSocket* listener) {
    AsyncSocket* conn = listener->Accept(nullptr);
    if (!conn)
      return;
    conn->SignalReadEvent.connect(this, &HttpClientReconnectTest::OnData);
    // conns_ and received_ get their entries together, so index i means the same connection in
    // both, numbered in order of acceptance.
    conns_.emplace_back(conn);
    received_.emplace_back();
  }

  void OnData(AsyncSocket* conn) {
    char buf[1024];
    // A result of 0 or less, for a closed or failed connection, adds nothing below. The bytes are
    // appended by count because the buffer has no terminator.
    int n = conn->Recv(buf, sizeof(buf));
    for (size_t i = 0; i < conns_.size(); ++i) {
      if (conns_[i].get() == conn && n > 0)
        received_[i].append(buf, n);
    }
  }

  void Get(const std::string& path) {
    client_.request().path = path;
    client_.start();
  }

 protected:
  // Declared before what depends on it: the pool uses the socket server and the client uses the
  // pool, so they are destroyed in the opposite order.
  PhysicalSocketServer ss_;
  ReuseSocketPool pool_;
  Completions done_;
  HttpClient client_;
  std::unique_ptr<AsyncSocket> listener_;
  std::vector<std::unique_ptr<AsyncSocket>> conns_;
  std::vector<std::string> received_;
};

TEST_F(HttpClientReconnectTest, RetrySendsTheRequestOnANewConnection) {
  listener_.reset(ss_.CreateAsyncSocket(kAfInet, kSockStream));
  ASSERT_TRUE(listener_);
  // Port 0 lets the system pick a free port. The client learns the real one from GetLocalAddress()
  // below, which is why its server is set only after Bind().
  ASSERT_EQ(0, listener_->Bind(SocketAddress("127.0.0.1", 0)));
  ASSERT_EQ(0, listener_->Listen(5));
  listener_->SignalReadEvent.connect(this, &HttpClientReconnectTest::OnAccept);
  client_.set_server(listener_->GetLocalAddress());

  // A first exchange leaves the connection open in the pool.
  Get("/a");
  // A GET ends with the blank line, so from here on the whole request has arrived and the answer
  // can be sent.
  ASSERT_TRUE(WaitUntil([&] {
    return !received_.empty() &&
           received_[0].find("\r\n\r\n") != std::string::npos;
  }));
  const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  ASSERT_EQ(static_cast<int>(strlen(kOk)), conns_[0]->Send(kOk, strlen(kOk)));
  ASSERT_TRUE(WaitUntil([&] { return !done_.codes.empty(); }));
  ASSERT_EQ(HE_NONE, done_.codes[0]);

  // The server hangs up; the client learns of it only after its next
  // request went out on the old connection.
  conns_[0]->Close();
  Get("/b");
  // A second entry exists only if a new connection was accepted, and the blank line shows that the
  // complete request arrived on it.
  ASSERT_TRUE(WaitUntil([&] {
    return received_.size() > 1 &&
           received_[1].find("\r\n\r\n") != std::string::npos;
  })) << "the retry sent nothing";
  EXPECT_EQ(0u, received_[1].find("GET /b "));
  ASSERT_EQ(static_cast<int>(strlen(kOk)), conns_[1]->Send(kOk, strlen(kOk)));
  ASSERT_TRUE(WaitUntil([&] { return done_.codes.size() > 1; }));
  EXPECT_EQ(HE_NONE, done_.codes[1]);
  EXPECT_EQ(200u, client_.response().status);
}

}  // namespace
}  // namespace rtc
