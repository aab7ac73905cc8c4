// nyxbase from outside, as the engine and the client use it: only the
// exported face of libnyxbase.so. The operator's root certificate: `openssl s_server -www` serves
// with a certificate for "localhost" that a test CA signed; the SDK's HTTP
// request trusts it once the CA file is set through RTCOption, and refuses it
// before and after.

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rthttprequest.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/testing/openssl_web_server.h"

namespace {

using rtcbase::RtHttpRequest;
using rtcimp::RTCOption;

struct Outcome {
  bool done = false;
  unsigned status = 0;
  bool ok = false;
  std::string body;
};

// Makes, runs and releases one GET of https://localhost:port/ on the SDK
// worker thread, where the request's completion runs.
class Fetch : public rtcbase::RtMessageHandler {
 public:
  explicit Fetch(int port) : port_(port) {}

  Outcome Run() {
    rtcbase::RtThread* sdk = rtcbase::RtThread::sdkThread();
    sdk->Send(this, kStart);
    std::unique_lock<std::mutex> lock(mutex_);
    const bool finished =
        done_.wait_for(lock, std::chrono::seconds(15), [this] {
          return outcome_.done;
        });
    lock.unlock();
    sdk->Send(this, kRelease);
    if (!finished)
      ADD_FAILURE() << "no completion";
    return outcome_;
  }

  void OnMessage(rtcbase::RtMessage* msg) override {
    if (msg->message_id == kRelease) {
      if (request_)
        request_->Release();
      request_ = nullptr;
      return;
    }
    request_ = new RtHttpRequest("SDK");
    request_->AddRef();
    request_->set_host("localhost");
    request_->set_port(port_);
    request_->set_secure(true);
    request_->set_timeout(10000);
    request_->set_path("/");
    request_->start(RtHttpRequest::Callback([this](RtHttpRequest* r) {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome_.done = true;
      outcome_.status = r->getSCode();
      outcome_.ok = r->isSuccessful();
      outcome_.body = r->response();
      done_.notify_all();
    }));
  }

 private:
  static constexpr uint32_t kStart = 1;
  static constexpr uint32_t kRelease = 2;
  int port_;
  RtHttpRequest* request_ = nullptr;
  std::mutex mutex_;
  std::condition_variable done_;
  Outcome outcome_;
};

TEST(OperatorRootTest, TheSdkSettingMakesTheOperatorsServerTrusted) {
  rtc::OpenSSLWebServer server;
  ASSERT_TRUE(server.ok()) << server.error();
  const int port = server.port();
  const std::string ca_pem = server.ca_pem();

  RTCOption* option = RTCOption::Instance();
  EXPECT_EQ("", option->getTrustedRootCertificateFile());
  {
    SCOPED_TRACE("not trusted without the setting");
    const Outcome outcome = Fetch(port).Run();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(std::string::npos, outcome.body.find("s_server"));
  }
  option->setTrustedRootCertificateFile(ca_pem);
  EXPECT_EQ(ca_pem, option->getTrustedRootCertificateFile());
  {
    SCOPED_TRACE("trusted with it");
    const Outcome outcome = Fetch(port).Run();
    EXPECT_EQ(200u, outcome.status);
    EXPECT_TRUE(outcome.ok);
    // The status page of s_server.
    EXPECT_NE(std::string::npos, outcome.body.find("s_server")) << outcome.body;
  }
  option->setTrustedRootCertificateFile("");
  {
    SCOPED_TRACE("not trusted once cleared");
    const Outcome outcome = Fetch(port).Run();
    EXPECT_FALSE(outcome.ok);
  }
}

// The SDK's log statement, with the qualified name of the function it is
// written in, from code outside the library.
class FaceProbe {
 public:
  static void Log() { RTLOG_F(LS_ERROR) << "from outside " << 42; }
};

TEST(SdkFaceTest, TheLogStatementWorksOutsideTheLibrary) {
  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.Path("sdk.log");
  ASSERT_TRUE(rtcbase::RtLogMessage::setLogFile("info", path));
  EXPECT_TRUE(rtcbase::RtLogMessage::Loggable(rtcbase::LS_ERROR));
  FaceProbe::Log();
  ASSERT_TRUE(rtcbase::RtLogMessage::setLogFile("none", ""));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos,
            text.find("{anonymous}::FaceProbe::Log: from outside 42"))
      << text;
}

}  // namespace
