// The engine's REST client paths against a hostile service (the hostile
// answers of tests/fixtures/rest_service.py): a body that is no JSON, one
// far larger than any answer, one that never ends, one trickled a byte at
// a time, one cut short, an HTML page, bytes that are no HTTP at all. The
// engine's init and the live service each report the failure once, with
// the engine's code for a failed request, within the request's time-out;
// the process's memory stays bounded; a good answer afterwards works.
// With NYX_LONG_RUN set each case runs for NYX_HOSTILE_ROUNDS rounds
// (default 20).

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "nyx/nyx_live.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "src/nyxengine/testing/rss_sampler.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using testing::RestServiceFixture;
using testing::RssSampler;
using vexo::nyx::INYXLive;
using vexo::nyx::LiveInfo;

const char kServerInfo[] = "/sdk/config/serverinfo";
const char kFindLives[] = "/nyx/api/live/findLives";
// A failed request, as the engine reports it.
constexpr int kRequestFailed = 1014;
// The request's own time-out, and room for a loaded machine.
constexpr int kResultWithinMs = 5000 + 5000;
// How far the process's resident memory may grow while an answer comes.
// A small one: a few MB. The HTTP client keeps at most 64 MB of a body
// (a longer one fails), which the growing buffer and the text handed to
// the reader hold up to some three times over: what an endless or huge
// body may cost, far below what a client keeping every byte would hold
// (the service sends some 100 MB a second).
constexpr long kSmallGrowthKb = 16 * 1024;
constexpr long kBodyCapGrowthKb = (3 * 64 + 32) * 1024;

struct HostileCase {
  const char* name;
  const char* kind;  // a hostile answer of the service, or "" for |body|
  long long size;
  int intervalMs;
  const char* body;  // a plain answer with this body, when |kind| is ""
  long growthKb;     // the bound of the resident memory's growth
};

const HostileCase kCases[] = {
    {"malformedJson", "", 0, 0, "{\"ret\":0,\"room_server\":{\"uri\":",
     kSmallGrowthKb},
    // 100000 "[": deeper than the reader's limit.
    {"nestedDeep", "", 0, 0, nullptr, kSmallGrowthKb},
    // Announced larger than the client takes: refused at the header.
    {"huge", "huge", 512ll << 20, 0, nullptr, kSmallGrowthKb},
    // Just below what it takes: read whole, then no JSON.
    {"hugeButTaken", "huge", 60ll << 20, 0, nullptr, kBodyCapGrowthKb},
    {"endless", "endless", 0, 0, nullptr, kBodyCapGrowthKb},
    {"trickle", "trickle", 0, 400, nullptr, kSmallGrowthKb},
    {"cutShort", "short", 100000, 0, nullptr, kSmallGrowthKb},
    {"htmlPage", "wrong_type", 0, 0, nullptr, kSmallGrowthKb},
    {"notHttp", "garbage", 8192, 0, nullptr, kSmallGrowthKb},
};

class InitListener : public testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    results.push_back(result);
  }
  std::vector<int> results;  // main thread only
};

class FindListener : public INYXLive::IListener {
 public:
  void onCreateUserLive(unsigned, int, const LiveInfo&) override {}
  void onStopLive(unsigned, int, const std::string&) override {}
  void onLiveInfo(unsigned, int, const LiveInfo&) override {}
  void onLiveInfos(unsigned,
                   int result,
                   unsigned,
                   unsigned,
                   const std::vector<LiveInfo>&) override {
    results.push_back(result);
  }
  void onDeleteLive(unsigned, int, const std::string&) override {}
  std::vector<int> results;  // main thread only
};

int Rounds() {
  if (!getenv("NYX_LONG_RUN"))
    return 1;
  const char* rounds = getenv("NYX_HOSTILE_ROUNDS");
  return rounds && atoi(rounds) > 0 ? atoi(rounds) : 20;
}

class HostileRestTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  HostileRestTest()
      : service_(RestServiceFixture::kHttp), engine_(NYXEngineImp::instance()) {}
  ~HostileRestTest() override {
    INYXLive::release();
    engine_->release();
  }
  void SetUp() override { ASSERT_TRUE(service_.ok()) << service_.error(); }

  // Scripts the case's answer for |path|.
  bool Script(const std::string& path) {
    const HostileCase& c = GetParam();
    if (*c.kind)
      return service_.SetHostileReply(path, c.kind, c.size, c.intervalMs);
    if (c.body)
      return service_.SetReply(path, 200, c.body);
    return service_.SetReply(path, 200, std::string(100000, '['));
  }
  // Pumps the main thread, sampling memory, until |results| holds one more
  // than |before|; the time it took, or -1.
  long long WaitResult(const std::vector<int>& results, size_t before) {
    const auto start = std::chrono::steady_clock::now();
    const bool came = rtcbase::testing::PumpMainThreadUntil(
        [&] {
          rss_.Sample();
          return results.size() > before;
        },
        rtc::testing::SlowdownScaled(kResultWithinMs));
    if (!came)
      return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
  }
  // What the service sent of its hostile answer (0 for a plain one).
  long long Sent() {
    if (!*GetParam().kind)
      return 0;
    Json::Value answer;
    EXPECT_TRUE(service_.NextHostile(&answer, 15000));
    return answer["sent"].asInt64();
  }
  void Report(const char* path, long long ms, long long sent) {
    printf("hostile %s on %s: result in %lld ms, %lld bytes sent, rss "
           "%ld kB first, %ld kB peak\n",
           GetParam().name, path, ms, sent, rss_.firstKb(), rss_.peakKb());
    RecordProperty(std::string(path[1] == 's' ? "init" : "live") + "_ms",
                   static_cast<int>(ms));
  }

  RestServiceFixture service_;
  NYXEngineImp* engine_;
  InitListener initListener_;
  FindListener findListener_;
  RssSampler rss_;
};

// The engine's init reads the configuration from the hostile service: it
// reports the failure once and holds no configuration; a good answer
// afterwards makes it work. Then the live service's query meets the same
// answer and reports the failure to its listener, and works again after.
TEST_P(HostileRestTest, FailuresAreReportedOnceAndMemoryStaysBounded) {
  const std::string good =
      "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://127.0.0.1:1\","
      "\"protocol\":\"tcp\"},\"rest_uri\":\"" + service_.url() + "\"}";
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(Script(kServerInfo));
    const size_t inits = initListener_.results.size();
    ASSERT_EQ(0, engine_->init(&initListener_, service_.url(), "token"));
    const long long initMs = WaitResult(initListener_.results, inits);
    ASSERT_NE(-1, initMs) << "no init result";
    EXPECT_EQ(kRequestFailed, initListener_.results.back());
    EXPECT_FALSE(engine_->isWorking());
    EXPECT_EQ("", engine_->mcuConfig().roomServerUri);
    Report(kServerInfo, initMs, Sent());

    ASSERT_TRUE(service_.SetReply(kServerInfo, 200, good));
    ASSERT_EQ(0, engine_->init(&initListener_, service_.url(), "token"));
    ASSERT_NE(-1, WaitResult(initListener_.results, inits + 1));
    EXPECT_EQ(0, initListener_.results.back());
    ASSERT_TRUE(engine_->isWorking());

    INYXLive* live = INYXLive::getLive(engine_);
    ASSERT_NE(nullptr, live);
    live->setListener(&findListener_);
    ASSERT_TRUE(Script(kFindLives));
    const size_t finds = findListener_.results.size();
    unsigned callId = 0;
    ASSERT_EQ(0, live->findLiveInfos(callId, 0, 10, ""));
    const long long findMs = WaitResult(findListener_.results, finds);
    ASSERT_NE(-1, findMs) << "no find result";
    EXPECT_EQ(kRequestFailed, findListener_.results.back());
    Report(kFindLives, findMs, Sent());

    ASSERT_TRUE(service_.SetReply(
        kFindLives, 200,
        "{\"result\":0,\"data\":{\"total\":0,\"begin\":0,\"items\":[]}}"));
    callId = 0;
    ASSERT_EQ(0, live->findLiveInfos(callId, 0, 10, ""));
    ASSERT_NE(-1, WaitResult(findListener_.results, finds + 1));
    EXPECT_EQ(0, findListener_.results.back());
    // Only one report per call, nothing more later.
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 200);
    EXPECT_EQ(finds + 2, findListener_.results.size());
    EXPECT_EQ(inits + 2, initListener_.results.size());
    EXPECT_EQ(0, engine_->uninit());
  }
  if (testing::kRssBoundsHold)
    EXPECT_LT(rss_.GrowthKb(), GetParam().growthKb)
      << "first " << rss_.firstKb() << " kB, peak " << rss_.peakKb() << " kB";
}

INSTANTIATE_TEST_SUITE_P(
    Answers,
    HostileRestTest,
    ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcimp
