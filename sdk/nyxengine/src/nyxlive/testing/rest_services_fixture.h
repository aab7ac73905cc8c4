#pragma once

// A working engine against the fake REST service (rest_service.py), its
// REST address pointing at that service, for the tests of the live, record
// and outgoing-device services: they script the replies, read back the
// requests and pump the main thread for the listener calls.

#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/recording_auth_client.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace rtcimp {
namespace testing {

class WorkingEngineTest : public ::testing::Test {
 protected:
  // "+", "/" and "=" must reach the service encoded.
  static constexpr const char* kToken = "a+b/c==";

  WorkingEngineTest()
      : service_(RestServiceFixture::kHttp), engine_(NYXEngineImp::instance()) {}
  ~WorkingEngineTest() override { engine_->release(); }

  void SetUp() override {
    ASSERT_TRUE(service_.ok()) << service_.error();
    ASSERT_TRUE(service_.SetReply(
        "/sdk/config/serverinfo", 200,
        "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://127.0.0.1:1\","
        "\"protocol\":\"tcp\"},\"rest_uri\":\"" + service_.url() + "\"}"));
    ASSERT_EQ(0, engine_->init(&engine_listener_, service_.url(), kToken));
    ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
        [this] { return engine_listener_.inits > 0; }));
    ASSERT_TRUE(engine_->isWorking());
    ServiceRequest config;
    ASSERT_TRUE(service_.NextRequest(&config));
  }

  // The next request the service saw.
  ServiceRequest Next() {
    ServiceRequest request;
    EXPECT_TRUE(service_.NextRequest(&request));
    return request;
  }
  // Pumps the main thread until |done|.
  static bool Pump(const std::function<bool()>& done) {
    return rtcbase::testing::PumpMainThreadUntil(done);
  }
  // Lets the main thread run for |ms| of real time: nothing that should
  // not come does.
  static void PumpFor(int ms) {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, ms);
  }
  // Lets the work thread look at its queue.
  static void WakeWorkThread() {
    RunOn(rtcbase::RtThread::sdkThread(), [] {});
  }

  class InitListener : public NullEngineListener {
   public:
    void onInitResult(vexo::nyx::Result) override { ++inits; }
    int inits = 0;
  };

  RestServiceFixture service_;
  NYXEngineImp* engine_;
  InitListener engine_listener_;
};

}  // namespace testing
}  // namespace rtcimp
