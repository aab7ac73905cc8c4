// Insert and take pairs of the pending-request map from two threads, against
// a std::unordered_map under a std::mutex holding the same records; run
// with --benchmark_repetitions=5 and compare the medians.

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <QVariant>

#include "agents/agent_request_map.h"
#include "agents/chat_msg_data.h"
#include "benchmark/benchmark.h"

namespace {

constexpr int kPairsPerThread = 50000;  // two threads: 100,000 pairs

QVariant Request() {
  ChatMsgData record;
  record.setMsgId("m-0123456789");
  record.setSessionId("g1234");
  record.setSender("alice");
  record.setReceiver("g1234");
  return QVariant::fromValue(record);
}

void BM_AgentRequestMap(benchmark::State& state) {
  // One map for both threads: the static is built once, whichever thread comes first.
  static AgentRequestMap* map = new AgentRequestMap();
  const QVariant request = Request();
  // Thread 0 uses keys 1 to 50000 and thread 1 keys 50001 to 100000. No key is 0, which insert
  // would drop, and neither thread takes the other's records.
  const quint32 base = 1 + static_cast<quint32>(state.thread_index()) * kPairsPerThread;
  for (auto _ : state) {
    for (quint32 i = 0; i < kPairsPerThread; ++i) {
      map->insert(base + i, request);
      QVariant out;
      map->take(base + i, out);
      benchmark::DoNotOptimize(out);
    }
  }
}
// Real time counts the waits for the contended lock, which CPU time can leave out.
BENCHMARK(BM_AgentRequestMap)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UnorderedMapUnderMutex(benchmark::State& state) {
  static std::mutex* mutex = new std::mutex();
  static auto* map = new std::unordered_map<uint32_t, QVariant>();
  const QVariant request = Request();
  const uint32_t base = 1 + static_cast<uint32_t>(state.thread_index()) * kPairsPerThread;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kPairsPerThread; ++i) {
      {
        // Store and removal lock separately, as insert and take do, so the other thread can get in
        // between and both benchmarks contend alike.
        std::lock_guard<std::mutex> lock(*mutex);
        (*map)[base + i] = request;
      }
      QVariant out;
      {
        std::lock_guard<std::mutex> lock(*mutex);
        auto it = map->find(base + i);
        if (it != map->end()) {
          out = it->second;
          map->erase(it);
        }
      }
      // Keeps the compiler from dropping the copy as unused.
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(BM_UnorderedMapUnderMutex)->Threads(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
