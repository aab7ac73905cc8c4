// RtHttpRequest against a scripted HTTP server on 127.0.0.1 that runs in the
// test's own thread, with the runtime clock faked for time-outs.

#include "src/nyxbase/rthttprequest.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scripted_http_server.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcbase {
namespace {

// Tells the test when it is deleted.
class CountedRequest : public RtHttpRequest {
 public:
  // The flag is written by the destructor, so it has to outlive the request.
  explicit CountedRequest(bool* deleted)
      : RtHttpRequest("SDK"), deleted_(deleted) {}
  ~CountedRequest() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// The members are built in the order of their declaration, and the constructor needs that order:
// the clock is faked before anything reads the time, the server uses the socket server of
// test_thread_, and deleted_ is already false when its address goes to the request.
class RtHttpRequestTest : public ::testing::Test {
 protected:
  RtHttpRequestTest()
      : clock_(100000),
        log_(rtc::LS_VERBOSE),
        server_(test_thread_.ss()),
        request_(new CountedRequest(&deleted_)) {
    // The count starts at zero. This is the fixture's own reference, and in the plain case the
    // destructor's Release brings the count back to zero and deletes the request.
    request_->AddRef();
    request_->set_host("127.0.0.1");
    request_->set_port(server_.port());
    request_->set_timeout(5000);
    request_->set_path("/rooms");
  }
  // Some tests give up the last reference themselves, and request_ then points to a deleted
  // object. The flag prevents a second Release.
  ~RtHttpRequestTest() override {
    if (!deleted_)
      request_->Release();
  }

  // Besides counting, each completion checks that it gets the very request that was started and
  // that it runs on the thread that started it.
  RtHttpRequest::Callback Completion() {
    return RtHttpRequest::Callback([this](RtHttpRequest* request) {
      EXPECT_EQ(request_, request);
      EXPECT_EQ(test_thread_.thread(), rtc::Thread::Current());
      ++completions_;
    });
  }

  // Runs this thread's messages and sockets until |done| holds, for at most
  // five seconds of real time. The fake clock stands still meanwhile.
  bool PumpUntil(const std::function<bool()>& done) {
    return test_thread_.PumpUntil(done);
  }
  // A few rounds, to see that something does not happen.
  void PumpBriefly() { test_thread_.PumpBriefly(); }

  // Starts the request and waits for its completion.
  bool Run() {
    // A refused start returns a nonzero code and brings no completion, so there is nothing to wait
    // for.
    if (request_->start(Completion()) != 0)
      return false;
    // The count is not reset, so after an earlier completion this would hold at once. A test that
    // starts the request a second time has to wait for the higher count itself.
    return PumpUntil([this] { return completions_ > 0; });
  }

  rtc::ScopedFakeClock clock_;
  rtc::LogCapture log_;
  rtc::TestThread test_thread_;
  rtc::ScriptedHttpServer server_;
  // Set by the request's destructor through the pointer given at construction; both the fixture's
  // destructor and the tests read it.
  bool deleted_ = false;
  CountedRequest* request_;
  int completions_ = 0;
};

TEST_F(RtHttpRequestTest, DefaultsBeforeStart) {
  // This one lives on the stack and never gets a reference, so no Release must reach it.
  RtHttpRequest request("SDK");
  EXPECT_EQ(0, request.GetReference());
  EXPECT_EQ("", request.host());
  EXPECT_EQ(80, request.port());
  EXPECT_FALSE(request.secure());
  EXPECT_EQ(30000, request.timeout());
  EXPECT_EQ(RtHttpRequest::HV_GET, request.verb());
  EXPECT_EQ("", request.path());
  EXPECT_EQ(0, request.callID());
  EXPECT_EQ(nullptr, request.userData());
  // 500 stands for having no response yet; a time-out or a failed connection leaves the same
  // value.
  EXPECT_EQ(500u, request.getSCode());
  EXPECT_FALSE(request.isSuccessful());
  EXPECT_EQ("", request.response());
  EXPECT_EQ(0u, request.respondContenLen());
  char buffer[4];
  // Nothing to copy is 0, while a null buffer or a size of zero is an error and gives -1.
  EXPECT_EQ(0, request.respondata(buffer, sizeof(buffer)));
  EXPECT_EQ(-1, request.respondata(nullptr, sizeof(buffer)));
  EXPECT_EQ(-1, request.respondata(buffer, 0));
}

TEST_F(RtHttpRequestTest, AnEmptyCompletionIsRefusedAndNothingStarts) {
  // The refusal comes from start itself as a return code, not through a completion; the later
  // pumping shows that no connection was made either.
  EXPECT_EQ(1008, request_->start(RtHttpRequest::Callback()));
  EXPECT_TRUE(log_.Contains("rthttprequest.cc:"));
  EXPECT_TRUE(
      log_.Contains(", rtcbase::RtHttpRequest::start Failed: onResp.empty()"))
      << log_.Text();
  PumpBriefly();
  EXPECT_TRUE(server_.requests.empty());
  EXPECT_EQ(0, completions_);
}

TEST_F(RtHttpRequestTest, SendsTheSettingsAndReadsTheResponse) {
  server_.response =
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nX-Id: 7\r\n\r\n0123456789";
  request_->set_verb(RtHttpRequest::HV_POST);
  request_->set_path("/rooms?id=1");
  request_->set_header("X-Token", "first");
  // Setting a header again replaces its value: only "second" may appear in what is sent.
  request_->set_header("X-Token", "second");
  // The size 9 covers "body", a NUL and "tail". Only the four bytes before the NUL are to be sent.
  request_->set_content("text/plain", std::string("body\0tail", 9));
  ASSERT_TRUE(Run());

  ASSERT_EQ(1u, server_.requests.size());
  const std::string& sent = server_.requests[0];
  EXPECT_EQ(0u, sent.find("POST /rooms?id=1 HTTP/1.1\r\n")) << sent;
  EXPECT_NE(std::string::npos, sent.find("\r\nUser-Agent: SDK\r\n"));
  EXPECT_NE(std::string::npos, sent.find("\r\nX-Token: second\r\n"));
  EXPECT_EQ(std::string::npos, sent.find("first"));
  EXPECT_NE(std::string::npos, sent.find("\r\nContent-Type: text/plain\r\n"));
  // The text ends at its NUL.
  EXPECT_NE(std::string::npos, sent.find("\r\nContent-Length: 4\r\n"));
  // The last 8 bytes are the blank line after the headers (4) and the body (4), so this also shows
  // that nothing follows "body".
  EXPECT_EQ("\r\n\r\nbody", sent.substr(sent.size() - 8));

  EXPECT_EQ(1, completions_);
  EXPECT_EQ(200u, request_->getSCode());
  EXPECT_TRUE(request_->isSuccessful());
  EXPECT_EQ("0123456789", request_->response());
  // Asked twice on purpose: reading the response must not use it up.
  EXPECT_EQ("0123456789", request_->response());
  EXPECT_EQ(10u, request_->respondContenLen());

  // A small buffer takes the first bytes, every time from the start.
  char small[4];
  EXPECT_EQ(4, request_->respondata(small, sizeof(small)));
  EXPECT_EQ("0123", std::string(small, 4));
  memset(small, 0, sizeof(small));
  EXPECT_EQ(4, request_->respondata(small, sizeof(small)));
  EXPECT_EQ("0123", std::string(small, 4));
  char large[64];
  // With room to spare the result is the number of bytes copied, 10, not the size of the buffer.
  EXPECT_EQ(10, request_->respondata(large, sizeof(large)));
  EXPECT_EQ("0123456789", std::string(large, 10));
}

TEST_F(RtHttpRequestTest, ContentBytesKeepEveryByte) {
  // NUL bytes stand both in the middle and at the end, so a body cut at the first NUL, or one that
  // lost its last byte, would show in the length of 5.
  char bytes[] = {'a', '\0', 'b', '\xff', '\0'};
  request_->set_verb(RtHttpRequest::HV_PUT);
  request_->set_contentbytes("application/octet-stream", bytes, sizeof(bytes));
  ASSERT_TRUE(Run());
  ASSERT_EQ(1u, server_.requests.size());
  const std::string& sent = server_.requests[0];
  EXPECT_EQ(0u, sent.find("PUT /rooms HTTP/1.1\r\n")) << sent;
  EXPECT_NE(std::string::npos, sent.find("\r\nContent-Length: 5\r\n"));
  EXPECT_EQ(std::string(bytes, sizeof(bytes)), sent.substr(sent.size() - 5));
}

TEST_F(RtHttpRequestTest, ANegativeByteCountSendsAnEmptyBody) {
  char bytes[] = {'a'};
  request_->set_verb(RtHttpRequest::HV_POST);
  // A negative count is treated as zero: the request still goes out, with a Content-Length of 0.
  request_->set_contentbytes("text/plain", bytes, -5);
  ASSERT_TRUE(Run());
  ASSERT_EQ(1u, server_.requests.size());
  EXPECT_NE(std::string::npos,
            server_.requests[0].find("\r\nContent-Length: 0\r\n"));
}

// One scripted response and what the request must report about it. The method is the word expected
// on the request line for the given verb.
struct StatusCase {
  RtHttpRequest::Verb verb;
  const char* method;
  const char* response;
  unsigned status;
  bool successful;
  const char* body;
  // Taken from the Content-Length header, so it may differ from the size of the body.
  unsigned long content_length;
};

class RtHttpRequestStatusTest
    : public RtHttpRequestTest,
      public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RtHttpRequestStatusTest, CompletesWithTheStatusAndBody) {
  const StatusCase& c = GetParam();
  server_.response = c.response;
  request_->set_verb(c.verb);
  ASSERT_TRUE(Run());
  ASSERT_EQ(1u, server_.requests.size());
  // The space after the path belongs to the check: it shows that the path ends there, with nothing
  // appended.
  EXPECT_EQ(0u, server_.requests[0].find(std::string(c.method) + " /rooms "))
      << server_.requests[0];
  EXPECT_EQ(1, completions_);
  EXPECT_EQ(c.status, request_->getSCode());
  EXPECT_EQ(c.successful, request_->isSuccessful());
  EXPECT_EQ(c.body, request_->response());
  EXPECT_EQ(c.content_length, request_->respondContenLen());
}

// The cases 204, 299, 302 and 404 pin success to the 2xx range, with 299 at its upper edge. The
// chunked case joins "abc" and "de" to a body of 5 bytes but reports a length of 0, since no
// Content-Length was sent.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtHttpRequestStatusTest,
    ::testing::Values(
        StatusCase{RtHttpRequest::HV_GET, "GET",
                   "HTTP/1.1 204 No Content\r\n\r\n", 204, true, "", 0},
        StatusCase{RtHttpRequest::HV_GET, "GET",
                   "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: "
                   "5\r\n\r\nmoved",
                   302, false, "moved", 5},
        StatusCase{RtHttpRequest::HV_DELETE, "DELETE",
                   "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404,
                   false, "", 0},
        StatusCase{RtHttpRequest::HV_GET, "GET",
                   "HTTP/1.1 299 Odd\r\nContent-Length: 1\r\n\r\nx", 299, true,
                   "x", 1},
        StatusCase{RtHttpRequest::HV_GET, "GET",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
                   200, true, "abcde", 0},
        // HEAD: the length is announced, no body follows.
        StatusCase{RtHttpRequest::HV_HEAD, "HEAD",
                   "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", 200, true,
                   "", 9}));

TEST_F(RtHttpRequestTest, StartedAgainItCompletesOncePerTransferWithANewBody) {
  ASSERT_TRUE(Run());
  EXPECT_EQ("ok", request_->response());
  server_.response = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew";
  // The same object is started again without any reset. The count is already 1 from the first
  // transfer, so the wait below is for 2.
  ASSERT_EQ(0, request_->start(Completion()));
  ASSERT_TRUE(PumpUntil([this] { return completions_ == 2; }));
  PumpBriefly();
  EXPECT_EQ(2, completions_);
  // Only "new", not "oknew": the second transfer does not append to the first one's body.
  EXPECT_EQ("new", request_->response());
  EXPECT_EQ(2u, server_.requests.size());
}

TEST_F(RtHttpRequestTest, ASilentServerTimesOutWithFailure) {
  server_.behaviour = rtc::ScriptedHttpServer::kSilent;
  ASSERT_EQ(0, request_->start(Completion()));
  // The request has to be at the server before the clock moves, so that the time-out strikes while
  // waiting for the response and not while still connecting.
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  // One millisecond short of the 5000 set by the fixture. Together with the later step of 1 ms
  // this pins the time-out exactly.
  clock_.AdvanceMs(4999);
  PumpBriefly();
  EXPECT_EQ(0, completions_);

  clock_.AdvanceMs(1);
  ASSERT_TRUE(PumpUntil([this] { return completions_ > 0; }));
  EXPECT_TRUE(log_.Contains("HttpRequest timed out"));
  EXPECT_EQ(500u, request_->getSCode());
  EXPECT_FALSE(request_->isSuccessful());
  EXPECT_EQ("", request_->response());
  char buffer[8];
  EXPECT_EQ(0, request_->respondata(buffer, sizeof(buffer)));
  // Looks for a late second completion after the one for the time-out.
  PumpBriefly();
  EXPECT_EQ(1, completions_);
}

TEST_F(RtHttpRequestTest, AFailedConnectionCompletesWithFailure) {
  // A port nobody listens on; launches keep failing until 990 ms after the
  // request was made.
  std::unique_ptr<rtc::AsyncSocket> probe(
      test_thread_.ss()->CreateAsyncSocket(rtc::kAfInet, rtc::kSockStream));
  // Port 0 lets the system pick a free port. The probe only binds and never listens.
  ASSERT_EQ(0, probe->Bind(rtc::SocketAddress("127.0.0.1", 0)));
  request_->set_port(probe->GetLocalAddress().port());
  // The port number has been read by now; closing the probe leaves nothing bound there, so
  // connecting is refused.
  probe.reset();
  // Moves past the 990 ms before the start, so the first failure is final. With the clock standing
  // still at the time the request was made, it would be launched again and again and not complete.
  clock_.AdvanceMs(1000);
  ASSERT_TRUE(Run());
  EXPECT_EQ(500u, request_->getSCode());
  EXPECT_FALSE(request_->isSuccessful());
}

// A server that hangs up on the request: only methods that may safely run
// twice go out again.
struct ResendCase {
  // The method under test; the flag beside it says whether the server must see the request more
  // than once.
  RtHttpRequest::Verb verb;
  bool resent;
};

class RtHttpRequestResendTest
    : public RtHttpRequestTest,
      public ::testing::WithParamInterface<ResendCase> {};

TEST_P(RtHttpRequestResendTest, OnlyIdempotentRequestsAreSentAgain) {
  const bool resent = GetParam().resent;
  server_.behaviour = rtc::ScriptedHttpServer::kHangUp;
  request_->set_verb(GetParam().verb);
  // The methods that must not be repeated also carry a body, as a real order or payment would.
  if (!resent)
    request_->set_content("text/plain", "pay once");
  ASSERT_EQ(0, request_->start(Completion()));
  ASSERT_TRUE(PumpUntil([this] { return !server_.requests.empty(); }));
  if (resent) {
    // A young request that failed is launched again after a pause.
    PumpBriefly();
    // The pause before the next launch runs on the fake clock, which stands still here, so the
    // request can neither go out again nor complete yet.
    EXPECT_EQ(0, completions_);
  } else {
    // Without a resend the first failure is the end, so the completion comes with no step of the
    // clock.
    ASSERT_TRUE(PumpUntil([this] { return completions_ > 0; }));
  }
  // One step that ends the pause and also takes the request past its 990 ms, so the next failed
  // launch is the last one and completes it.
  clock_.AdvanceMs(1000);
  ASSERT_TRUE(PumpUntil([this] { return completions_ > 0; }));
  PumpBriefly();
  EXPECT_EQ(1, completions_);
  EXPECT_FALSE(request_->isSuccessful());
  // For the repeated methods only the lower bound of two is fixed, while the others must reach the
  // server exactly once.
  if (resent)
    EXPECT_GE(server_.requests.size(), 2u);
  else
    EXPECT_EQ(1u, server_.requests.size());
}

// Only GET and HEAD are expected to go out again. PUT and DELETE are held to a single send, just
// like POST.
INSTANTIATE_TEST_SUITE_P(
    Table,
    RtHttpRequestResendTest,
    ::testing::Values(ResendCase{RtHttpRequest::HV_GET, true},
                      ResendCase{RtHttpRequest::HV_HEAD, true},
                      ResendCase{RtHttpRequest::HV_POST, false},
                      ResendCase{RtHttpRequest::HV_PUT, false},
                      ResendCase{RtHttpRequest::HV_DELETE, false}));

TEST_F(RtHttpRequestTest, CancelLetsTheTransferFinishWithoutCompletion) {
  server_.behaviour = rtc::ScriptedHttpServer::kSilent;
  ASSERT_EQ(0, request_->start(Completion()));
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  // Cancel parts the request from its transfer but does not stop the transfer: the connection
  // stays open and can still take the response.
  request_->cancel();

  // The released transfer still ends on its own.
  server_.RespondToAll();
  // No completion will come to wait for, so the log line is the sign that the transfer has ended.
  ASSERT_TRUE(PumpUntil(
      [this] { return log_.Contains("HttpRequest completed successfully"); }));
  PumpBriefly();
  EXPECT_EQ(0, completions_);

  // Nothing of it is left to the request.
  EXPECT_EQ(1015, request_->start(Completion()));
  EXPECT_TRUE(log_.Contains(": rtcbase::RtHttpRequest::start:  m_imp is null"))
      << log_.Text();
  // After cancel the settings are gone along with the transfer: the host set by the fixture reads
  // as empty, and the object cannot be started again.
  EXPECT_EQ("", request_->host());
  EXPECT_EQ("", request_->response());
  // Cancelling a second time, with nothing left to cancel, has to be harmless.
  request_->cancel();
}

TEST_F(RtHttpRequestTest, CancelAfterCompletionForgetsTheResult) {
  ASSERT_TRUE(Run());
  request_->cancel();
  // 0 sets a cancelled request apart from one that failed or has not been started, which reports
  // 500.
  EXPECT_EQ(0u, request_->getSCode());
  EXPECT_FALSE(request_->isSuccessful());
  EXPECT_EQ("", request_->response());
}

TEST_F(RtHttpRequestTest, TheLastReleaseWhileRunningStopsWithoutCompletion) {
  server_.behaviour = rtc::ScriptedHttpServer::kSilent;
  ASSERT_EQ(0, request_->start(Completion()));
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  // Unlike cancel, giving up the last reference ends the transfer itself. From here on request_
  // points to a deleted object and must not be used.
  EXPECT_EQ(0, request_->Release());
  EXPECT_TRUE(deleted_);
  EXPECT_TRUE(log_.Contains("HttpRequest cancelled"));
  // The connection is given up; no completion comes.
  ASSERT_TRUE(PumpUntil([this] { return server_.closed_by_peer > 0; }));
  // Even an answer sent after the connection was given up must not bring a completion.
  server_.RespondToAll();
  PumpBriefly();
  EXPECT_EQ(0, completions_);
}

// A second request to the same server, with its own time-out.
CountedRequest* NewRequest(int port, int timeout, bool* deleted) {
  CountedRequest* request = new CountedRequest(deleted);
  // The reference taken here belongs to the caller, who has to release it. The fixture's
  // destructor knows nothing of this request.
  request->AddRef();
  request->set_host("127.0.0.1");
  request->set_port(port);
  request->set_timeout(timeout);
  request->set_path("/rooms");
  return request;
}

TEST_F(RtHttpRequestTest, CompletionsComeInTheOrderTheTransfersEnded) {
  // Both time-outs fall due in one step of the clock; the shorter one
  // ends its transfer first, so its completion comes first.
  server_.behaviour = rtc::ScriptedHttpServer::kSilent;
  bool second_deleted = false;
  // Started after request_ but with 3000 ms against 5000, so the order of starting and the order
  // of ending differ.
  CountedRequest* second = NewRequest(server_.port(), 3000, &second_deleted);
  std::vector<RtHttpRequest*> order;
  // Both requests share this callback; the pointer it is given tells them apart.
  const RtHttpRequest::Callback record(
      [&order](RtHttpRequest* request) { order.push_back(request); });
  ASSERT_EQ(0, request_->start(record));
  ASSERT_EQ(0, second->start(record));
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 2; }));

  // The single step passes both limits before the loop runs again. The order then has to come from
  // when each time-out was due, not from which request was started first.
  clock_.AdvanceMs(5000);
  ASSERT_TRUE(PumpUntil([&order] { return order.size() == 2; }));
  EXPECT_EQ(second, order[0]);
  EXPECT_EQ(request_, order[1]);
  PumpBriefly();
  EXPECT_EQ(2u, order.size());
  second->Release();
  EXPECT_TRUE(second_deleted);
}

TEST_F(RtHttpRequestTest, LetGoWithItsCompletionQueuedItIsNeverCalled) {
  // Both transfers end in one round of the loop; the first completion lets
  // go of the other request, whose end is already on its way: by its last
  // reference, or by cancel as a client's shutdown does.
  for (const bool cancel : {false, true}) {
    // The first round gives up the second request by Release, the second round by cancel. Each
    // round makes a new second request.
    SCOPED_TRACE(cancel ? "cancel" : "release");
    server_.behaviour = rtc::ScriptedHttpServer::kSilent;
    bool second_deleted = false;
    CountedRequest* second =
        NewRequest(server_.port(), 5000, &second_deleted);
    int first_calls = 0;
    int second_calls = 0;
    // The server keeps the requests of earlier rounds, so the wait below counts from here.
    const size_t requests_before = server_.requests.size();
    // The release round uses the fixture's request, which has completed by the time the cancel
    // round begins. That round makes a first request of its own and releases it at its end.
    CountedRequest* first = request_;
    bool first_deleted = false;
    if (cancel) {
      first = NewRequest(server_.port(), 5000, &first_deleted);
    }
    ASSERT_EQ(0, first->start(RtHttpRequest::Callback([&](RtHttpRequest*) {
                ++first_calls;
                // Both time-outs are 5000 ms and this request was started first, so its completion
                // has to come before the other one could.
                EXPECT_EQ(0, second_calls);
                if (cancel)
                  second->cancel();
                else
                  EXPECT_EQ(0, second->Release());
              })));
    ASSERT_EQ(0, second->start(RtHttpRequest::Callback(
                     [&second_calls](RtHttpRequest*) { ++second_calls; })));
    ASSERT_TRUE(PumpUntil([&] {
      return server_.requests.size() == requests_before + 2;
    }));

    clock_.AdvanceMs(5000);
    ASSERT_TRUE(PumpUntil([&] { return first_calls == 1; }));
    // Release deletes the second request inside the first one's completion. Cancel leaves the
    // object alive, because the test still holds its reference.
    EXPECT_EQ(!cancel, second_deleted);
    PumpBriefly();
    EXPECT_EQ(0, second_calls);
    if (cancel) {
      EXPECT_EQ("", second->response());
      second->Release();
      first->Release();
      EXPECT_TRUE(first_deleted);
    }
    EXPECT_TRUE(second_deleted);
  }
  // Two transfers in each of two rounds. The second request's time-out is logged as well, which
  // shows that its transfer did end and only the completion was held back.
  EXPECT_EQ(4u, log_.Count("HttpRequest timed out"));
}

// Threads of this process now.
int ThreadCount() {
  // Relies on the proc file system of Linux. Where the file or its line is missing the result is
  // -1, which the caller rejects by asking for more than zero.
  FILE* status = fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  int count = -1;
  while (fgets(line, sizeof(line), status)) {
    // The prefix is 8 characters long and atoi skips the white space after it, so a line
    // "Threads:", a tab and "3" gives 3.
    if (strncmp(line, "Threads:", 8) == 0)
      count = atoi(line + 8);
  }
  fclose(status);
  return count;
}

TEST_F(RtHttpRequestTest, ARunningRequestHoldsNoThread) {
  // All of a transfer is work of this thread's loop: no thread waits
  // beside it, none is started per request and none is left behind.
  const int before = ThreadCount();
  // Taken after the fixture was built, so any threads of the server and the test loop are already
  // in the count. A failed reading of -1 stops the test here; otherwise -1 would equal -1 below
  // and pass.
  ASSERT_GT(before, 0);
  server_.behaviour = rtc::ScriptedHttpServer::kSilent;
  ASSERT_EQ(0, request_->start(Completion()));
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  // The transfer is under way at this point, waiting for an answer. The same check after the
  // completion looks for a thread left behind.
  EXPECT_EQ(before, ThreadCount());
  server_.RespondToAll();
  ASSERT_TRUE(PumpUntil([this] { return completions_ == 1; }));
  EXPECT_EQ(before, ThreadCount());
}

TEST_F(RtHttpRequestTest, TheCompletionMayReleaseTheLastReference) {
  int calls = 0;
  ASSERT_EQ(0, request_->start(RtHttpRequest::Callback(
                   [&calls](RtHttpRequest* request) {
                     ++calls;
                     EXPECT_EQ("ok", request->response());
                     // Deletes the request while its own callback is still running, so the code
                     // that makes the call must not touch the request afterwards.
                     EXPECT_EQ(0, request->Release());
                   })));
  // Waits for the deletion, because this callback does not count in completions_.
  ASSERT_TRUE(PumpUntil([this] { return deleted_; }));
  PumpBriefly();
  EXPECT_EQ(1, calls);
}

// A client's shutdown cancels its requests, and then their thread goes:
// a transfer under way, or one whose end is still queued there, is given up
// with the thread (its connection closed) and never completes.
TEST_F(RtHttpRequestTest, CancelledItIsGivenUpWhenItsThreadGoes) {
  // The order of the rounds matters: the second waits for a log line that the first, with its
  // silent server, never produces, so an old line cannot satisfy the wait.
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "its end queued" : "under way");
    server_.behaviour = ended ? rtc::ScriptedHttpServer::kRespond
                              : rtc::ScriptedHttpServer::kSilent;
    const size_t requests_before = server_.requests.size();
    const int closed_before = server_.closed_by_peer;
    // The request's own thread, current while it lives; only its sockets
    // are run below, never its messages.
    auto loop = std::make_unique<rtc::TestThread>();
    bool deleted = false;
    CountedRequest* request = NewRequest(server_.port(), 5000, &deleted);
    int calls = 0;
    // Started while the inner loop is the current thread, so the transfer and its completion
    // belong to that loop and not to the fixture's.
    ASSERT_EQ(0, request->start(RtHttpRequest::Callback(
                     [&calls](RtHttpRequest*) { ++calls; })));
    ASSERT_TRUE(PumpUntil([&] {
      // Handles the sockets that are ready without waiting and dispatches no messages. The
      // transfer can therefore finish while the message with its end stays queued, which is the
      // state the second round needs.
      loop->ss()->Wait(0, true);
      return ended ? log_.Contains("HttpRequest completed successfully")
                   : server_.requests.size() > requests_before;
    }));
    request->cancel();
    // The last reference goes before the thread does, so what remains of the transfer is held by
    // the loop alone.
    request->Release();
    EXPECT_TRUE(deleted);

    // Destroying the loop has to drop whatever is still pending there. The server then sees the
    // connection close, which the next check waits for.
    loop.reset();
    EXPECT_TRUE(
        PumpUntil([&] { return server_.closed_by_peer > closed_before; }));
    EXPECT_EQ(0, calls);
  }
}

TEST(CRtReferenceControlTest, TheLastReleaseDeletes) {
  // Local to the test: it adds only a count of its destructions, kept outside the object so that
  // it can be read after the deletion.
  struct Counted : CRtReferenceControlT<int> {
    explicit Counted(int* deletes) : deletes_(deletes) {}
    ~Counted() override { ++*deletes_; }
    int* deletes_;
  };
  int deletes = 0;
  Counted* counted = new Counted(&deletes);
  // Creation gives no reference. The creator has to call AddRef before a Release can balance it.
  EXPECT_EQ(0, counted->GetReference());
  EXPECT_EQ(1, counted->AddRef());
  EXPECT_EQ(2, counted->AddRef());
  // AddRef and Release return the count after the change, so going from 2 to 1 leaves the object
  // alive.
  EXPECT_EQ(1, counted->Release());
  EXPECT_EQ(0, deletes);
  // Reaching 0 deletes the object inside this call; only the outside counter may be read after it.
  EXPECT_EQ(0, counted->Release());
  EXPECT_EQ(1, deletes);
}

}  // namespace
}  // namespace rtcbase
