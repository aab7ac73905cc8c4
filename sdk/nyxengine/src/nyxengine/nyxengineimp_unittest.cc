// The engine object without a service: one engine under concurrent first
// calls, the ordered argument checks of the three init forms, the partner
// deployment, uninit and release, the user, the temp folder, options and
// the trace facet.

#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"

#include <stdlib.h>

#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"

namespace rtcimp {
namespace {

using vexo::nyx::INYXEngine;
using vexo::nyx::INYXTrace;

class CountingListener : public testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    results.push_back(result);
  }

  std::vector<int> results;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine_(NYXEngineImp::instance()) {}
  ~EngineTest() override {
    NYXEngineImp::setOemPartnerName("");
    engine_->release();
  }

  NYXEngineImp* engine_;
  CountingListener listener_;
};

TEST(EngineInstanceTest, OneEngineUntilReleasedThenAFreshOne) {
  INYXEngine* first = INYXEngine::Instance();
  EXPECT_EQ(first, INYXEngine::Instance());
  EXPECT_EQ(static_cast<INYXTrace*>(NYXEngineImp::existing()),
            INYXTrace::Instance());
  first->release();
  EXPECT_EQ(nullptr, NYXEngineImp::existing());
  INYXEngine* second = INYXEngine::Instance();
  EXPECT_FALSE(second->isWorking());
  EXPECT_EQ(NYXEngineImp::Status_uninit, NYXEngineImp::existing()->status());
  second->release();
}

TEST(EngineInstanceTest, ConcurrentFirstCallsMakeOneEngine) {
  for (int round = 0; round < 20; ++round) {
    std::vector<INYXEngine*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([&seen, i] { seen[i] = INYXEngine::Instance(); });
    for (std::thread& t : threads)
      t.join();
    EXPECT_EQ(1u, std::set<INYXEngine*>(seen.begin(), seen.end()).size());
    EXPECT_EQ(seen[0], NYXEngineImp::existing());
    seen[0]->release();
  }
}

// Each form checks its arguments in order and changes nothing on a refusal.
TEST_F(EngineTest, ArgumentChecksComeFirstAndInOrder) {
  struct Case {
    const char* what;
    std::function<int(NYXEngineImp*, INYXEngine::IListener*)> call;
  };
  const Case cases[] = {
      {"token: no listener (even without token)",
       [](NYXEngineImp* e, INYXEngine::IListener*) {
         return e->init(nullptr, "http://127.0.0.1:9", "");
       }},
      {"token: empty token",
       [](NYXEngineImp* e, INYXEngine::IListener* l) {
         return e->init(l, "http://127.0.0.1:9", "");
       }},
      {"access key: no listener",
       [](NYXEngineImp* e, INYXEngine::IListener*) {
         return e->init(nullptr, "http://127.0.0.1:9", "ak", "sk");
       }},
      {"partner: empty URL (even without name)",
       [](NYXEngineImp* e, INYXEngine::IListener* l) {
         return e->initWithOEM(l, "", "");
       }},
      {"partner: empty name",
       [](NYXEngineImp* e, INYXEngine::IListener* l) {
         return e->initWithOEM(l, "http://127.0.0.1:9", "");
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1008, c.call(engine_, &listener_)) << c.what;
    EXPECT_EQ(NYXEngineImp::Status_uninit, engine_->status()) << c.what;
    EXPECT_FALSE(engine_->isModuleInited()) << c.what;
  }
}

TEST_F(EngineTest, InitCallsAreRecordedWithoutTheirSecrets) {
  engine_->init(nullptr, "http://127.0.0.1:9", "secret-token");
  engine_->init(nullptr, "http://127.0.0.1:9", "ak", "secret-key");
  const auto records = engine_->takeLogRecords();
  ASSERT_EQ(2u, records.size());
  for (const auto& record : records) {
    EXPECT_EQ(1, record.level);
    EXPECT_EQ(0, record.timestamp % 1000);
    EXPECT_EQ(0u, record.content.find("rtcimp::NYXEngineImp::init:"))
        << record.content;
    EXPECT_NE(std::string::npos, record.content.find("http://127.0.0.1:9"));
    EXPECT_EQ(std::string::npos, record.content.find("secret"));
  }
  EXPECT_NE(std::string::npos, records[1].content.find("accessKey=ak"));
  EXPECT_TRUE(engine_->takeLogRecords().empty());
}

TEST_F(EngineTest, AnUnusableServerUrlLeavesInitingAndTheNextInitStartsClean) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1008, engine_->init(&listener_, "", "token"));
  EXPECT_EQ(NYXEngineImp::Status_initing, engine_->status());
  EXPECT_EQ(1008, engine_->init(&listener_, "http://host/with/path", "token"));
  EXPECT_EQ(1u, log.Count("NYXEngineImp begin..."));
  EXPECT_EQ(NYXEngineImp::Status_initing, engine_->status());
  EXPECT_FALSE(engine_->isWorking());
}

TEST_F(EngineTest, PartnerFormWorksAtOnceWithTheConfiguredNameOnly) {
  EXPECT_EQ(602, engine_->initWithOEM(&listener_, "10.1.2.3:8443", "acme"));
  EXPECT_FALSE(engine_->isModuleInited());

  NYXEngineImp::setOemPartnerName("acme");
  EXPECT_EQ(602, engine_->initWithOEM(&listener_, "10.1.2.3:8443", "Acme"));
  EXPECT_EQ(0, engine_->initWithOEM(&listener_, "10.1.2.3:8443", "acme"));
  EXPECT_TRUE(engine_->isWorking());
  const McuConfig config = engine_->mcuConfig();
  EXPECT_TRUE(config.isCluster);
  EXPECT_EQ("10.1.2.3:8443", config.roomServerUri);
  // Nothing is reported for this form.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 100);
  EXPECT_TRUE(listener_.results.empty());

  EXPECT_EQ(0, engine_->uninit());
  EXPECT_FALSE(engine_->isWorking());
  EXPECT_EQ("", engine_->mcuConfig().roomServerUri);
  EXPECT_FALSE(engine_->isModuleInited());
}

TEST_F(EngineTest, UninitOfANewEngineWarnsAndChangesNothing) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  EXPECT_EQ(0, engine_->uninit());
  EXPECT_TRUE(log.Contains("NYXEngine is already uninitialized."));
  EXPECT_EQ(NYXEngineImp::Status_uninit, engine_->status());
}

TEST_F(EngineTest, UserTempFolderTraceAndServiceCallsBeforeInit) {
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "Ann";
  EXPECT_EQ(0, engine_->setUserInfo(user));
  vexo::nyx::User nameless;
  nameless.userName = "Bob";
  EXPECT_EQ(1008, engine_->setUserInfo(nameless));
  EXPECT_EQ("u1", engine_->getUserInfo().userId);
  EXPECT_EQ("Ann", engine_->getUserInfo().userName);

  const char* tmp = getenv("TMPDIR");
  std::string expected = tmp && *tmp ? tmp : "/tmp";
  if (expected.back() != '/')
    expected += '/';
  EXPECT_EQ(expected, engine_->getTempDir());

  EXPECT_EQ(1004, engine_->startTrace("x"));
  EXPECT_EQ(1004, engine_->stopTrace());
  EXPECT_EQ(0, engine_->setTraceListener(this));

  vexo::nyx::uint32 callId = 0;
  EXPECT_EQ(1015, engine_->getRoomByRoomId(callId, "r1"));
  EXPECT_EQ(1004, engine_->findRooms(callId, "x"));
  rtcbase::RtHttpRequest* request = nullptr;
  EXPECT_EQ(1015, engine_->getMcuInCluster(
                      "r1", &request, rtcbase::RtHttpRequest::Callback(
                                          [](rtcbase::RtHttpRequest*) {})));
  EXPECT_EQ(1008, engine_->getMcuInCluster(
                      "", &request, rtcbase::RtHttpRequest::Callback(
                                        [](rtcbase::RtHttpRequest*) {})));
  EXPECT_EQ(nullptr, request);
  EXPECT_EQ(1008, engine_->setToken(""));
  EXPECT_EQ(0, engine_->setToken("t2"));
  EXPECT_EQ("t2", engine_->getToken());
}

TEST_F(EngineTest, OptionsGoThroughTheEngineOptions) {
  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_video_codec, std::string("h265")));
  EXPECT_EQ("h265", engine_->getOption(vexo::nyx::eo_video_codec));
  int codec = -1;
  EXPECT_EQ(0, engine_->getOption(vexo::nyx::eo_video_codec, &codec));
  EXPECT_EQ(3, codec);
  EXPECT_EQ(1004, engine_->setOption(vexo::nyx::eo_rest_uri, std::string("x")));
  EXPECT_EQ(1004, engine_->setOption(static_cast<vexo::nyx::EngineOption>(999),
                                     std::string("x")));

  // The identifier the application sets is the one the service is told.
  std::string id = "HDS_given";
  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_hardware_identifier, &id));
  EXPECT_EQ("HDS_given", engine_->getHardwareIdentifier());
  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_hardware_identifier,
                                  std::string("MAC_text")));
  EXPECT_EQ("MAC_text", engine_->getHardwareIdentifier());
}

// The SDES key set through the engine is the one the next session takes,
// in either form; a text that is no key is refused and leaves the last
// key. The key is never read back and no line shows it.
TEST_F(EngineTest, TheSdesKeyOptionIsWhatTheNextSessionTakes) {
  const std::string library = SessionSdesKey();
  const std::string first = std::string(39, 'Q') + "w";
  std::string second = "0123456789abcdefghijABCDEFGHIJ+/+/+/+/+/";
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);

  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_sdes_key, first));
  EXPECT_EQ(first, SessionSdesKey());
  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_sdes_key, &second));
  EXPECT_EQ(second, SessionSdesKey());
  for (const std::string& bad :
       {std::string("short"), second + "A", std::string(39, 'Q') + "=",
        std::string(40, '*')}) {
    EXPECT_EQ(1008, engine_->setOption(vexo::nyx::eo_sdes_key, bad)) << bad;
    EXPECT_EQ(second, SessionSdesKey()) << bad;
  }
  EXPECT_EQ("", engine_->getOption(vexo::nyx::eo_sdes_key));
  std::string out = "unchanged";
  EXPECT_EQ(1004, engine_->getOption(vexo::nyx::eo_sdes_key, &out));
  EXPECT_EQ("unchanged", out);
  EXPECT_FALSE(log.Contains(first));
  EXPECT_FALSE(log.Contains(second));
  EXPECT_FALSE(log.Contains(std::string(40, '*')));

  EXPECT_EQ(0, engine_->setOption(vexo::nyx::eo_sdes_key, std::string()));
  EXPECT_EQ(library, SessionSdesKey());
}

}  // namespace
}  // namespace rtcimp
