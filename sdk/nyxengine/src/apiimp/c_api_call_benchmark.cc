// The cost of a C call: nyx_usermanager_getUser into a C record against
// the C++ getUser it wraps, over the same scripted user manager.

#include <string>

#include "benchmark/benchmark.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_usermanager.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_usermanager.h"

namespace {

vexo::nyx::IMUserManager* Manager() {
  static vexo::nyx::IMUserManager* manager = [] {
    rtcimp::testing::FakeEngine::Current()->working = true;
    NYXHandle room = nullptr;
    nyx_room_init("bench", nullptr, &room);
    auto* fake = static_cast<rtcimp::testing::FakeUserManager*>(
        nyx_usermanager_gethandle(room));
    for (int i = 0; i < 8; ++i) {
      vexo::nyx::User u;
      u.userId = "participant-" + std::to_string(i);
      u.userName = "Participant Number " + std::to_string(i);
      u.userData = "{\"role\":\"speaker\",\"seat\":" + std::to_string(i) + "}";
      fake->users.push_back(u);
    }
    return fake;
  }();
  return manager;
}

const char kUserId[] = "participant-5";

void BM_CGetUser(benchmark::State& state) {
  NYXHandle manager = Manager();
  NYXUser user;
  for (auto _ : state) {
    benchmark::DoNotOptimize(nyx_usermanager_getUser(manager, kUserId, &user));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CGetUser);

void BM_CppGetUser(benchmark::State& state) {
  vexo::nyx::IMUserManager* manager = Manager();
  const std::string id(kUserId);
  for (auto _ : state) {
    vexo::nyx::User user = manager->getUser(id);
    benchmark::DoNotOptimize(user);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CppGetUser);

}  // namespace

BENCHMARK_MAIN();
