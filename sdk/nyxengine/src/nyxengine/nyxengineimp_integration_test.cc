// The engine against the fake service (tests/fixtures/rest_service.py):
// the token and access-key forms up to onInitResult on the main thread,
// the configuration request as the service decodes it, the replies it can
// get, a reply after uninit, the token refresh on the fake clock, the media
// server query, HTTPS with the right and a wrong CA, and the engine's
// threads meeting its REST completions.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/authrestfulclient.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/recording_auth_client.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace rtcimp {
namespace {

using testing::RestServiceFixture;
using testing::RunOn;
using testing::ServiceRequest;
using vexo::nyx::INYXEngine;

const char kServerInfo[] = "/sdk/config/serverinfo";
const char kAuth[] = "/rtc/auth/valid";
const char kFullConfig[] =
    "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://10.0.0.1:7000\","
    "\"protocol\":\"tcp\"},\"is_cluster\":true,\"ice_servers\":["
    "{\"url\":\"turn:10.0.0.2:3478\",\"username\":\"u1\",\"credential\":\"c1\"},"
    "{\"url\":\"stun:10.0.0.3:3478\",\"username\":\"\",\"credential\":\"\"}],"
    "\"rest_uri\":\"https://rest.example:8443\"}";

bool ParseJson(const std::string& text, Json::Value* value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), value, &errors);
}

class InitListener : public testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    results.push_back(result);
    onMainThread.push_back(rtcbase::RtThread::mainThread()->isCurrent());
  }

  // Read and written on the main thread only.
  std::vector<int> results;
  std::vector<bool> onMainThread;
};

class EngineServiceTest : public ::testing::Test {
 protected:
  explicit EngineServiceTest(
      RestServiceFixture::Scheme scheme = RestServiceFixture::kHttp)
      : service_(scheme), engine_(NYXEngineImp::instance()) {}
  ~EngineServiceTest() override {
    engine_->release();
    RTCOption::Instance()->setTrustedRootCertificateFile("");
  }
  void SetUp() override { ASSERT_TRUE(service_.ok()) << service_.error(); }

  // Pumps the main thread until |count| results came.
  bool WaitResults(size_t count) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return listener_.results.size() >= count; });
  }
  // Lets the work thread look at its queue: timers the fake clock made due
  // run.
  void WakeWorkThread() { RunOn(rtcbase::RtThread::sdkThread(), [] {}); }
  // The next request the service saw for |path|, skipping others.
  bool NextRequestFor(const std::string& path, ServiceRequest* request) {
    while (service_.NextRequest(request, 5000)) {
      if (request->path == path)
        return true;
    }
    return false;
  }

  RestServiceFixture service_;
  NYXEngineImp* engine_;
  InitListener listener_;
};

TEST_F(EngineServiceTest, TokenFormAsksForTheConfigurationAndReportsOnMain) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  ASSERT_TRUE(engine_->setOption(vexo::nyx::eo_hardware_identifier,
                                 std::string("MAC_00:1a:")) == 0);
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  // "+" and "/" in the token's Base64 must survive the query.
  const std::string token = "a+b/c==";
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), token));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, listener_.results);
  EXPECT_EQ(std::vector<bool>{true}, listener_.onMainThread);
  EXPECT_TRUE(engine_->isWorking());

  ServiceRequest request;
  ASSERT_TRUE(NextRequestFor(kServerInfo, &request));
  EXPECT_EQ((std::vector<std::string>{"client_info", "device_info"}),
            request.names());
  Json::Value client, device;
  ASSERT_TRUE(ParseJson(rtcbase::RtBase64::decode(request.param("client_info")),
                        &client));
  EXPECT_EQ(std::vector<std::string>{"access_tocken"}, client.getMemberNames());
  EXPECT_EQ(token, client["access_tocken"].asString());
  ASSERT_TRUE(ParseJson(rtcbase::RtBase64::decode(request.param("device_info")),
                        &device));
  EXPECT_EQ("MAC_00:1a:", device["identifier"].asString());

  const McuConfig config = engine_->mcuConfig();
  EXPECT_TRUE(config.isCluster);
  EXPECT_EQ("tcp://10.0.0.1:7000", config.roomServerUri);
  ASSERT_EQ(2u, config.iceServers.size());
  EXPECT_EQ("turn:10.0.0.2:3478", config.iceServers[0].url);
  EXPECT_EQ("c1", config.iceServers[0].credential);
  EXPECT_EQ("stun:10.0.0.3:3478", config.iceServers[1].url);
  EXPECT_EQ("https://rest.example:8443",
            engine_->getOption(vexo::nyx::eo_rest_uri));
  EXPECT_FALSE(log.Contains(request.param("client_info")));
  EXPECT_FALSE(log.Contains(token));

  // A second init on a working engine keeps the base and reports again.
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), token));
  ASSERT_TRUE(WaitResults(2));
  EXPECT_EQ((std::vector<int>{0, 0}), listener_.results);

  EXPECT_EQ(0, engine_->uninit());
  EXPECT_FALSE(engine_->isWorking());
  EXPECT_EQ("", engine_->mcuConfig().roomServerUri);
  EXPECT_EQ("", engine_->getOption(vexo::nyx::eo_rest_uri));
}

struct ReplyCase {
  const char* name;
  int status;
  const char* body;
  int result;
};

class EngineReplyTest : public EngineServiceTest,
                        public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(EngineReplyTest, ReportsTheConfigurationOutcome) {
  const ReplyCase& c = GetParam();
  ASSERT_TRUE(service_.SetReply(kServerInfo, c.status, c.body));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{c.result}, listener_.results);
  EXPECT_EQ(c.result == 0, engine_->isWorking());
  EXPECT_EQ(c.result == 0 ? NYXEngineImp::Status_working
                          : NYXEngineImp::Status_initing,
            engine_->status());
  // A failure keeps what an earlier init accepted: here, nothing.
  if (c.result != 0) {
    EXPECT_TRUE(engine_->mcuConfig().iceServers.empty());
    EXPECT_EQ("", engine_->mcuConfig().roomServerUri);
  }
  // Once only per init call.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 100);
  EXPECT_EQ(1u, listener_.results.size());
}

INSTANTIATE_TEST_SUITE_P(
    Replies,
    EngineReplyTest,
    ::testing::Values(ReplyCase{"full", 200, kFullConfig, 0},
                      ReplyCase{"refused", 200,
                                "{\"ret\":602,\"msg\":\"authentication failed\","
                                "\"ice_servers\":[{\"url\":\"stun:x\"}]}",
                                602},
                      ReplyCase{"status500", 500, "{\"ret\":0}", 1014},
                      ReplyCase{"notJson", 200, "<html>", 1014},
                      ReplyCase{"array", 200, "[]", 1014},
                      ReplyCase{"string", 200, "\"x\"", 1014},
                      ReplyCase{"textRet", 200, "{\"ret\":\"0\"}", 1014},
                      ReplyCase{"empty", 200, "{}", 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(EngineServiceTest, AFailedInitKeepsTheAcceptedConfiguration) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
  ASSERT_TRUE(WaitResults(1));
  ASSERT_TRUE(service_.SetReply(kServerInfo, 500, "{\"ret\":0}"));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
  ASSERT_TRUE(WaitResults(2));
  EXPECT_EQ((std::vector<int>{0, 1014}), listener_.results);
  EXPECT_EQ(NYXEngineImp::Status_initing, engine_->status());
  EXPECT_EQ("tcp://10.0.0.1:7000", engine_->mcuConfig().roomServerUri);
  EXPECT_EQ(2u, engine_->mcuConfig().iceServers.size());
}

TEST_F(EngineServiceTest, AccessKeyFormAuthenticatesThenConfigures) {
  const std::string secret = "secret-key-9";
  ASSERT_TRUE(service_.SetKeys("ak-1", secret));
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "ak-1", secret));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, listener_.results);
  EXPECT_TRUE(engine_->isWorking());
  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(kAuth, request.path);
  const std::string digest = request.param("digest");
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(kServerInfo, request.path);
  // The configuration request carries the token made from the service's
  // answer.
  Json::Value client;
  ASSERT_TRUE(ParseJson(rtcbase::RtBase64::decode(request.param("client_info")),
                        &client));
  const std::string token = engine_->getToken();
  EXPECT_FALSE(token.empty());
  EXPECT_EQ(token, client["access_tocken"].asString());
  // Keys, digest and token stay out of the log; the access key may show.
  EXPECT_TRUE(log.Contains("accessKey=ak-1"));
  for (const std::string& hidden : {secret, digest, token})
    EXPECT_FALSE(log.Contains(hidden)) << hidden;
  const auto records = engine_->takeLogRecords();
  ASSERT_FALSE(records.empty());
  for (const auto& record : records) {
    for (const std::string& hidden : {secret, digest, token})
      EXPECT_EQ(std::string::npos, record.content.find(hidden));
  }
  EXPECT_EQ(2, records.back().level);
}

TEST_F(EngineServiceTest, ARefusedAuthenticationEndsInitWithoutConfiguration) {
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "ak", "wrong"));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{602}, listener_.results);
  EXPECT_EQ(NYXEngineImp::Status_initing, engine_->status());
  ServiceRequest request;
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(kAuth, request.path);
  EXPECT_FALSE(service_.HasRequest(300));
  // Bad keys are refused before anything is sent.
  EXPECT_EQ(1008, engine_->init(&listener_, service_.url(), "", "sk"));
}

TEST_F(EngineServiceTest, AReplyAfterUninitIsNotReported) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig, 300));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
  ServiceRequest request;
  ASSERT_TRUE(NextRequestFor(kServerInfo, &request));
  EXPECT_EQ(0, engine_->uninit());
  rtcbase::RtThread::sleepMs(500);
  // A new main thread would run anything still posted.
  rtcbase::RtThread::mainThread();
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 100);
  EXPECT_TRUE(listener_.results.empty());
  EXPECT_FALSE(engine_->isWorking());
}

TEST_F(EngineServiceTest, MediaServerQueryCarriesRoomTokenAndRegion) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  ASSERT_TRUE(service_.SetReply("/sdk/get_mcu", 200,
                                "{\"ret\":0,\"addr\":\"10.0.0.9:7000\"}"));
  ASSERT_EQ(0, engine_->setOption(vexo::nyx::eo_mcu_region,
                                  std::string("east&west=1")));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "to+ken"));
  ASSERT_TRUE(WaitResults(1));
  ASSERT_TRUE(engine_->isWorking());

  std::atomic<bool> done{false};
  std::string body;
  rtcbase::RtHttpRequest* request = nullptr;
  ASSERT_EQ(0, engine_->getMcuInCluster(
                   "room 1&2", &request,
                   rtcbase::RtHttpRequest::Callback(
                       [&](rtcbase::RtHttpRequest* r) {
                         body = r->response();
                         engine_->removeRequest(r);
                         done = true;
                       })));
  EXPECT_NE(nullptr, request);
  ServiceRequest seen;
  ASSERT_TRUE(NextRequestFor("/sdk/get_mcu", &seen));
  EXPECT_EQ((std::vector<std::string>{"access_token", "room_id", "options"}),
            seen.names());
  EXPECT_EQ("to+ken", seen.param("access_token"));
  EXPECT_EQ("room 1&2", seen.param("room_id"));
  EXPECT_EQ("east&west=1", seen.param("options"));
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] { return done.load(); }));
  EXPECT_EQ("{\"ret\":0,\"addr\":\"10.0.0.9:7000\"}", body);

  // A room's own token replaces the engine's for later requests.
  ASSERT_EQ(0, engine_->setToken("room-token"));
  done = false;
  ASSERT_EQ(0, engine_->getMcuInCluster(
                   "r2", &request,
                   rtcbase::RtHttpRequest::Callback([&](rtcbase::RtHttpRequest* r) {
                     engine_->removeRequest(r);
                     done = true;
                   })));
  ASSERT_TRUE(NextRequestFor("/sdk/get_mcu", &seen));
  EXPECT_EQ("room-token", seen.param("access_token"));
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] { return done.load(); }));
}

TEST_F(EngineServiceTest, TheTokenIsRefreshedEveryTenHours) {
  rtcbase::testing::SdkFakeClock clock;
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  // A second init replaces the first one's refresh: one refresh a round.
  for (size_t i = 1; i <= 2; ++i) {
    ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "ak", "sk"));
    ASSERT_TRUE(WaitResults(i));
  }
  ASSERT_EQ((std::vector<int>{0, 0}), listener_.results);
  ServiceRequest request;
  ASSERT_TRUE(NextRequestFor(kServerInfo, &request));
  ASSERT_TRUE(NextRequestFor(kServerInfo, &request));
  const std::string first = engine_->getToken();

  // Just before ten hours nothing happens; at ten hours the engine asks
  // for a new token, and reports nothing.
  clock.AdvanceMs(36000000 - 1);
  WakeWorkThread();
  EXPECT_FALSE(service_.HasRequest(300));
  clock.AdvanceMs(1);
  WakeWorkThread();
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(kAuth, request.path);
  EXPECT_FALSE(service_.HasRequest(300));
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return engine_->getToken() != first; }));
  EXPECT_EQ((std::vector<int>{0, 0}), listener_.results);
  EXPECT_TRUE(engine_->isWorking());

  // The next round is ten hours later again.
  clock.AdvanceMs(36000000);
  WakeWorkThread();
  ASSERT_TRUE(service_.NextRequest(&request));
  EXPECT_EQ(kAuth, request.path);
  // The engine's threads read the clock: they stop before it goes.
  EXPECT_EQ(0, engine_->uninit());
}

// Options are the application's to set while init runs on the SDK's
// threads.
TEST_F(EngineServiceTest, OptionsSetDuringInit) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  std::atomic<bool> stop{false};
  std::thread setter([&] {
    int i = 0;
    while (!stop) {
      engine_->setOption(vexo::nyx::eo_mcu_region, std::to_string(i++));
      engine_->getOption(vexo::nyx::eo_rest_uri);
      bool on = (i & 1) != 0;
      engine_->setOption(vexo::nyx::eo_media_over_tcp, &on);
    }
  });
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
    ASSERT_TRUE(WaitResults(round + 1));
  }
  stop = true;
  setter.join();
  EXPECT_EQ((std::vector<int>{0, 0, 0}), listener_.results);
}

// Configuration replies arriving while uninit cancels them, many times.
TEST_F(EngineServiceTest, CompletionsDuringUninitAreSafe) {
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  for (int round = 0; round < 8; ++round) {
    ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "token"));
    rtcbase::RtThread::sleepMs(round * 2);
    // From another thread than the one that made the init call.
    std::thread other([&] { EXPECT_EQ(0, engine_->uninit()); });
    other.join();
    EXPECT_FALSE(engine_->isWorking());
  }
}

class EngineHttpsTest : public EngineServiceTest {
 protected:
  EngineHttpsTest() : EngineServiceTest(RestServiceFixture::kHttps) {}
};

TEST_F(EngineHttpsTest, InitsOverTlsWithTheIceServersInOrder) {
  RTCOption::Instance()->setTrustedRootCertificateFile(service_.ca());
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_TRUE(service_.SetReply(kServerInfo, 200, kFullConfig));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "ak", "sk"));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{0}, listener_.results);
  EXPECT_TRUE(engine_->isWorking());
  const McuConfig config = engine_->mcuConfig();
  ASSERT_EQ(2u, config.iceServers.size());
  EXPECT_EQ("turn:10.0.0.2:3478", config.iceServers[0].url);
  EXPECT_EQ("stun:10.0.0.3:3478", config.iceServers[1].url);
}

TEST_F(EngineHttpsTest, AServiceOfAnotherCaFailsInit) {
  RTCOption::Instance()->setTrustedRootCertificateFile(service_.other_ca());
  ASSERT_TRUE(service_.SetKeys("ak", "sk"));
  ASSERT_EQ(0, engine_->init(&listener_, service_.url(), "ak", "sk"));
  ASSERT_TRUE(WaitResults(1));
  EXPECT_EQ(std::vector<int>{1014}, listener_.results);
  EXPECT_FALSE(engine_->isWorking());
  EXPECT_FALSE(service_.HasRequest(200));
}

}  // namespace
}  // namespace rtcimp
