#include "webrtc/base/asynchttprequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/socketserver.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scripted_http_server.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {
namespace {

class TestRequest : public AsyncHttpRequest {
 public:
  explicit TestRequest(bool* deleted)
      : AsyncHttpRequest("SDK"), deleted_(deleted) {}
  ~TestRequest() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

class AsyncHttpRequestTest : public ::testing::Test,
                             public sigslot::has_slots<> {
 protected:
  AsyncHttpRequestTest()
      : clock_(100000),
        log_(LS_VERBOSE),
        server_(test_thread_.ss()),
        request_(new TestRequest(&deleted_)) {
    request_->set_host("127.0.0.1");
    request_->set_port(server_.address().port());
    request_->set_timeout(5000);
    request_->request().path = "/rooms";
    request_->response().setBody(new MemoryStream);
    request_->SignalWorkDone.connect(this, &AsyncHttpRequestTest::OnWorkDone);
  }
  ~AsyncHttpRequestTest() override {
    if (!deleted_)
      request_->Destroy(true);
  }

  void OnWorkDone(SignalThread* thread) {
    EXPECT_EQ(request_, thread);
    ++work_done_;
  }

  // Runs this thread's messages and sockets until |done| holds, for at most
  // five seconds of real time. The fake clock does not move meanwhile.
  bool PumpUntil(const std::function<bool()>& done) {
    return test_thread_.PumpUntil(done);
  }
  // A few rounds of work, for checking that something does not happen.
  void PumpBriefly() { test_thread_.PumpBriefly(); }

  bool Done() const { return work_done_ > 0; }

  std::string Body() {
    const MemoryStream* body =
        static_cast<const MemoryStream*>(request_->response().body());
    uint32_t size = 0;
    body->GetSize(&size);
    return size ? std::string(body->GetBuffer(), size) : std::string();
  }

  ScopedFakeClock clock_;
  LogCapture log_;
  TestThread test_thread_;
  ScriptedHttpServer server_;
  bool deleted_ = false;
  TestRequest* request_;
  int work_done_ = 0;
};

TEST_F(AsyncHttpRequestTest, CompletesOnTheCreatingThread) {
  request_->request().path = "/rooms?token=SECRET";
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return Done(); }));

  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(200u, request_->response().status);
  EXPECT_EQ("ok", Body());
  ASSERT_EQ(1u, server_.requests.size());
  const std::string& sent = server_.requests[0];
  EXPECT_EQ(0u, sent.find("GET /rooms?token=SECRET HTTP/1.1\r\n")) << sent;
  EXPECT_NE(std::string::npos, sent.find("\r\nUser-Agent: SDK\r\n"));
  EXPECT_NE(std::string::npos,
            sent.find("\r\nHost: 127.0.0.1:" +
                      std::to_string(server_.address().port()) + "\r\n"));

  EXPECT_TRUE(
      log_.Contains("rtc::AsyncHttpRequest::LaunchRequest: "
                    "proxy:0,type:none req:127.0.0.1/rooms?***"))
      << log_.Text();
  EXPECT_TRUE(
      log_.Contains("rtc::AsyncHttpRequest::OnComplete: "
                    "HttpRequest completed successfully. "
                    "stats time: dns=-1,"));
  // The access token reaches no log line.
  EXPECT_FALSE(log_.Contains("SECRET"));

  request_->Release();
  EXPECT_TRUE(deleted_);
}

TEST_F(AsyncHttpRequestTest, StartedAgainItReusesTheConnectionAndLogsOnce) {
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return Done(); }));
  request_->request().path = "/second";
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return work_done_ == 2; }));
  EXPECT_EQ(HE_NONE, request_->error());
  EXPECT_EQ(2u, server_.requests.size());
  EXPECT_EQ(1, server_.accepted);
  EXPECT_EQ(1u, log_.Count(" req:127.0.0.1/"));
  EXPECT_TRUE(log_.Contains("Reusing connection to: 127.0.0.1:"))
      << log_.Text();
  request_->Release();
}

TEST_F(AsyncHttpRequestTest, ASilentServerTimesOutAfterTheTimeOut) {
  server_.behaviour = ScriptedHttpServer::kSilent;
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));

  clock_.AdvanceMs(4999);
  PumpBriefly();
  EXPECT_FALSE(Done());
  EXPECT_FALSE(log_.Contains("HttpRequest timed out"));

  clock_.AdvanceMs(1);
  ASSERT_TRUE(PumpUntil([this] { return Done(); }));
  EXPECT_TRUE(
      log_.Contains("rtc::AsyncHttpRequest::OnMessage: HttpRequest timed out"));
  EXPECT_TRUE(
      log_.Contains("rtc::AsyncHttpRequest::OnComplete: HttpRequest "
                    "completed with error: 7 stats time: "));
  EXPECT_EQ(HE_OPERATION_CANCELLED, request_->error());
  EXPECT_EQ(500u, request_->response().status);
  // The connection is given up.
  EXPECT_TRUE(PumpUntil([this] { return server_.closed_by_peer > 0; }));
  request_->Release();
}

TEST_F(AsyncHttpRequestTest, ARefusedConnectionIsLaunchedAgainWhileEarly) {
  // A port that nobody listens on.
  std::unique_ptr<AsyncSocket> probe(
      test_thread_.ss()->CreateAsyncSocket(kAfInet, kSockStream));
  ASSERT_EQ(0, probe->Bind(SocketAddress("127.0.0.1", 0)));
  request_->set_port(probe->GetLocalAddress().port());
  probe.reset();

  auto failures = [this] {
    return log_.Count("rtc::HttpBase::HandleStreamClose: (10061)") +
           log_.Count("rtc::HttpClient::connect: RequestConnectedStream error");
  };
  request_->Start();
  // Launches at +0, +450 and +900 ms fail within 990 ms of construction and
  // are launched again; the one at +1350 ms is reported. Each launch makes
  // the client's own retry as well.
  for (size_t launch = 1; launch <= 4; ++launch) {
    ASSERT_TRUE(PumpUntil([&] { return failures() == 2 * launch; }))
        << launch << "\n"
        << log_.Text();
    if (launch < 4) {
      PumpBriefly();
      EXPECT_FALSE(Done());
      clock_.AdvanceMs(450);
    }
  }
  ASSERT_TRUE(PumpUntil([this] { return Done(); }));
  EXPECT_EQ(HE_CONNECT_FAILED, request_->error());
  EXPECT_EQ(500u, request_->response().status);
  EXPECT_EQ(1u, log_.Count(" req:127.0.0.1/rooms"));
  EXPECT_EQ(1u, log_.Count("HttpRequest completed with error: 4 "));
  request_->Release();
}

TEST_F(AsyncHttpRequestTest, APostThatLeftIsNeitherRetriedNorLaunchedAgain) {
  server_.behaviour = ScriptedHttpServer::kHangUp;
  request_->request().method = HV_POST;
  request_->request().setContent("text/plain", new MemoryStream("x"));
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return Done(); }));
  EXPECT_EQ(HE_DISCONNECTED, request_->error());
  EXPECT_EQ(1, server_.accepted);
  EXPECT_EQ(1u, server_.requests.size());
  request_->Release();
}

TEST_F(AsyncHttpRequestTest, DestroyWithWaitCancelsWithoutSignal) {
  server_.behaviour = ScriptedHttpServer::kSilent;
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  request_->Destroy(true);
  EXPECT_TRUE(deleted_);
  EXPECT_TRUE(log_.Contains(
      "rtc::AsyncHttpRequest::OnWorkStop: HttpRequest cancelled"));
  PumpBriefly();
  EXPECT_FALSE(Done());
  EXPECT_TRUE(PumpUntil([this] { return server_.closed_by_peer > 0; }));
}

TEST_F(AsyncHttpRequestTest, DestroyWithoutWaitDeletesLaterWithoutSignal) {
  server_.behaviour = ScriptedHttpServer::kSilent;
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  request_->Destroy(false);
  EXPECT_TRUE(log_.Contains(
      "rtc::AsyncHttpRequest::OnWorkStop: HttpRequest cancelled"));
  // Gone once the loop has run; the connection goes with it.
  ASSERT_TRUE(PumpUntil([this] { return deleted_; }));
  EXPECT_TRUE(PumpUntil([this] { return server_.closed_by_peer > 0; }));
  server_.RespondToAll();
  PumpBriefly();
  EXPECT_FALSE(Done());
}

TEST_F(AsyncHttpRequestTest, ReleaseWhileRunningStillSignalsThenDeletes) {
  server_.behaviour = ScriptedHttpServer::kSilent;
  request_->Start();
  ASSERT_TRUE(PumpUntil([this] { return server_.requests.size() == 1; }));
  request_->Release();
  PumpBriefly();
  EXPECT_FALSE(deleted_);
  EXPECT_FALSE(Done());

  server_.RespondToAll();
  ASSERT_TRUE(PumpUntil([this] { return deleted_; }));
  EXPECT_EQ(1, work_done_);
}

// The owner lets go while the transfer is under way, or after it ended with
// its end still queued, and then the request's thread goes: nothing can
// drive the request any more, so it is deleted with the thread's queue and
// its connection closed, and no signal comes.
TEST_F(AsyncHttpRequestTest, LetGoItIsDeletedWhenItsThreadGoes) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "its end queued" : "under way");
    server_.behaviour =
        ended ? ScriptedHttpServer::kRespond : ScriptedHttpServer::kSilent;
    const size_t requests_before = server_.requests.size();
    const int closed_before = server_.closed_by_peer;
    // The request's own thread, current while it lives; only its sockets
    // are run below, never its messages.
    auto loop = std::make_unique<TestThread>();
    bool deleted = false;
    TestRequest* request = new TestRequest(&deleted);
    request->set_host("127.0.0.1");
    request->set_port(server_.port());
    request->request().path = "/rooms";
    request->response().setBody(new MemoryStream);
    struct Signals : sigslot::has_slots<> {
      void OnWorkDone(SignalThread*) { ++count; }
      int count = 0;
    } signals;
    request->SignalWorkDone.connect(&signals, &Signals::OnWorkDone);
    request->Start();
    ASSERT_TRUE(PumpUntil([&] {
      loop->ss()->Wait(0, true);
      return ended ? log_.Contains("HttpRequest completed successfully")
                   : server_.requests.size() > requests_before;
    }));
    request->Release();
    EXPECT_FALSE(deleted);

    loop.reset();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(
        PumpUntil([&] { return server_.closed_by_peer > closed_before; }));
    EXPECT_EQ(0, signals.count);
  }
}

}  // namespace
}  // namespace rtc
