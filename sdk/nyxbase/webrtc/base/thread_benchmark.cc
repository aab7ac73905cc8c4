// Cross-thread latency from Post to the start of the handler on the target
// thread, which is asleep in its socket server each time. The reference is
// the same hand-over with a bare event between two system threads.
//
// Counters: median_us, the median latency of all iterations; p90_us. Both
// depend on how fast the system wakes an idle core: on a virtual machine the
// latencies fall in two groups (a few us while the target has not gone
// fully idle, tens of us after), for the reference as much as for the queue;
// compare the rows, and read the median of the five repetitions.

#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/base/event.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ReportLatencies(benchmark::State& state,
                     std::vector<int64_t>* latencies_ns) {
  if (latencies_ns->empty())
    return;
  std::sort(latencies_ns->begin(), latencies_ns->end());
  const double median = (*latencies_ns)[latencies_ns->size() / 2] / 1000.0;
  const double p90 = (*latencies_ns)[latencies_ns->size() * 9 / 10] / 1000.0;
  state.counters["median_us"] = median;
  state.counters["p90_us"] = p90;
}

// Measures on the target thread, then lets the poster go on.
class LatencyHandler : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    const int64_t now = NowNs();
    std::unique_ptr<TypedMessageData<int64_t>> posted(
        static_cast<TypedMessageData<int64_t>*>(msg->pdata));
    latencies_ns.push_back(now - posted->data());
    done.Set();
  }
  std::vector<int64_t> latencies_ns;
  Event done{false, false};
};

void RunPostLatency(benchmark::State& state, Thread* target) {
  LatencyHandler handler;
  handler.latencies_ns.reserve(1 << 20);
  target->Start();
  for (auto _ : state) {
    target->Post(&handler, 0, new TypedMessageData<int64_t>(NowNs()));
    handler.done.Wait(Event::kForever);
  }
  target->Stop();
  ReportLatencies(state, &handler.latencies_ns);
}

// The default server of an SDK thread: the physical socket server.
void BM_PostToDispatch_PhysicalServer(benchmark::State& state) {
  Thread target;
  RunPostLatency(state, &target);
}
BENCHMARK(BM_PostToDispatch_PhysicalServer)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_PostToDispatch_NullServer(benchmark::State& state) {
  NullSocketServer ss;
  Thread target(&ss);
  RunPostLatency(state, &target);
}
BENCHMARK(BM_PostToDispatch_NullServer)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Reference: one event wakes a sleeping thread, another wakes the poster.
// The argument is how long (ns) the woken thread stays busy after answering
// before it waits again, as a message loop does on its way back to sleep:
// a thread that goes to sleep later is woken more slowly on some systems.
void BM_Reference_EventHandOff(benchmark::State& state) {
  const int64_t busy_ns = state.range(0);
  Event go(false, false);
  Event done(false, false);
  int64_t posted_ns = 0;
  bool quit = false;
  std::vector<int64_t> latencies_ns;
  latencies_ns.reserve(1 << 20);
  std::thread waiter([&] {
    while (true) {
      go.Wait(Event::kForever);
      if (quit)
        break;
      latencies_ns.push_back(NowNs() - posted_ns);
      done.Set();
      const int64_t until = NowNs() + busy_ns;
      while (NowNs() < until) {
      }
    }
  });
  for (auto _ : state) {
    posted_ns = NowNs();
    go.Set();
    done.Wait(Event::kForever);
  }
  quit = true;
  go.Set();
  waiter.join();
  ReportLatencies(state, &latencies_ns);
}
BENCHMARK(BM_Reference_EventHandOff)
    ->Arg(0)
    ->Arg(3000)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace rtc

BENCHMARK_MAIN();
