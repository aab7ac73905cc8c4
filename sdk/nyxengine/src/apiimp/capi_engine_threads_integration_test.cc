// The engine's C functions over the real engine and the fake REST service:
// an application re-inits the engine while the results of the init before
// and of its room queries wait on the main thread, round after round. Each
// result is delivered to the adapter it was queued for, which the re-init
// must not have deleted (the address checker sees it when it has).

#include <string.h>

#include <atomic>
#include <string>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_engine.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace {

constexpr int kRounds = 200;

// The callbacks take no context: what they count lives here.
std::atomic<int> g_inits(0);
std::atomic<int> g_rooms(0);

const char kServerInfo[] = "/sdk/config/serverinfo";
// A configuration with no room server to reach: the init succeeds on it.
const char kConfig[] =
    "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://127.0.0.1:9\","
    "\"protocol\":\"tcp\"},\"is_cluster\":false,\"ice_servers\":[]}";

NYXEngineCallback Table() {
  NYXEngineCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onInitResult = [](int) { ++g_inits; };
  cb.onGetRoomResult = [](unsigned, int, const _NYXRoomInfo*) { ++g_rooms; };
  return cb;
}

TEST(CapiEngineThreadsTest, ReinitsWhileResultsWaitOnTheMainThread) {
  rtcimp::testing::RestServiceFixture service(
      rtcimp::testing::RestServiceFixture::kHttp);
  ASSERT_TRUE(service.ok()) << service.error();
  ASSERT_TRUE(service.SetReply(kServerInfo, 200, kConfig));
  ASSERT_TRUE(service.SetReply("/rtc/room/get", 200,
                               "{\"ret\":0,\"room_id\":\"r1\"}"));
  const NYXEngineCallback table = Table();
  int queries = 0;
  for (int round = 0; round < kRounds; ++round) {
    // An init while the one before still asks for the configuration is
    // refused (1015), after it took the new adapter.
    const int rv =
        nyx_engine_initWithToken(&table, service.url().c_str(), "t");
    ASSERT_TRUE(rv == 0 || rv == 1015) << rv << " in round " << round;
    // The first rounds wait for the init, so that the engine works and
    // queries; later ones re-init with the results under way.
    if (round % 10 == 0) {
      ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
          [&] { return g_inits.load() > 0; }));
    }
    if (nyx_engine_isWorking()) {
      unsigned int callId = 0;
      if (nyx_engine_getRoomByRoomId(&callId, "r1") == 0)
        ++queries;
    }
    rtcbase::testing::PumpMainThreadPending();
  }
  // What is still queued reaches its adapters.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 200);
  EXPECT_GT(g_inits.load(), 0);
  EXPECT_GT(queries, 0);
  nyx_engine_uninit();
}

}  // namespace
