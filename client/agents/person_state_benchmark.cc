// 1,000 user-state callbacks of 100 entries each, turned into the list the
// sign-in agent emits to a queued receiver, against a bare loop that
// decodes the same fields with strnlen and QString::fromUtf8 into the same
// records; run with --benchmark_repetitions=5 and compare the medians.

#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QList>
#include <QObject>

#include "agents/sdk_agent.h"
#include "agents/sdk_callback_proxy.h"
#include "agents/sdk_records.h"
#include "benchmark/benchmark.h"
#include "mxsdk/mx_call.h"

namespace {

constexpr int kCallbacks = 1000;
constexpr int kEntries = 100;

// Built on the first call and then shared read-only, so both benchmarks decode the same bytes. The
// fields not written below stay zero.
const std::vector<MXPersonState>& Entries() {
  static const std::vector<MXPersonState> entries = [] {
    std::vector<MXPersonState> v(kEntries);
    std::memset(v.data(), 0, sizeof(MXPersonState) * v.size());
    for (int i = 0; i < kEntries; ++i) {
      mxsdk::WriteField(v[i].text1, "user-" + std::to_string(i));
      mxsdk::WriteField(v[i].text2, "device-pc-windows");
      mxsdk::WriteField(v[i].text3, "2026-12-19 12:00:00");
      mxsdk::WriteField(v[i].text4, "{\"status\":\"online\",\"note\":\"in a meeting\"}");
      v[i].value1 = i;
      v[i].value2 = 1;
    }
    return v;
  }();
  return entries;
}

// Times conversion plus posting: one iteration makes 1,000 lists of 100 entries, so 400,000 texts
// are decoded.
void BM_UserStateCallbacksIntoQueuedLists(benchmark::State& state) {
  const MXPersonState* entries = Entries().data();
  QObject receiver;
  // The receiver lives on the emitting thread, where an automatic connection would call the lambda
  // directly; the explicit type forces an event per emission. Its destruction at return ends the
  // connection, so repeated runs don't add receivers.
  QObject::connect(SDK_Agent::instance(), &SDK_Agent::sig_onGetUserState, &receiver,
                   [](int, QList<Agent_PersonState>) {}, Qt::QueuedConnection);
  for (auto _ : state) {
    for (int i = 0; i < kCallbacks; ++i)
      SDK_CallBackProxy::callback_onGetUserState(1, 200, kEntries, entries);
    // No event loop runs here, so 1,000 events pile up per iteration. They are dropped with the
    // clock stopped, which keeps their cleanup out of the result and the queue from growing.
    state.PauseTiming();
    QCoreApplication::removePostedEvents(&receiver);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UserStateCallbacksIntoQueuedLists)->Unit(benchmark::kMillisecond);

void BM_BareDecodeLoop(benchmark::State& state) {
  const MXPersonState* entries = Entries().data();
  for (auto _ : state) {
    for (int i = 0; i < kCallbacks; ++i) {
      QList<Agent_PersonState> list;
      for (int e = 0; e < kEntries; ++e) {
        const MXPersonState& s = entries[e];
        Agent_PersonState p;
        // The bound covers a field filled to its end without a terminator; "user-7" gives length
        // 6.
        p.text1 = QString::fromUtf8(s.text1, int(strnlen(s.text1, sizeof(s.text1))));
        p.text2 = QString::fromUtf8(s.text2, int(strnlen(s.text2, sizeof(s.text2))));
        p.text3 = QString::fromUtf8(s.text3, int(strnlen(s.text3, sizeof(s.text3))));
        p.text4 = QString::fromUtf8(s.text4, int(strnlen(s.text4, sizeof(s.text4))));
        p.value1 = s.value1;
        p.value2 = s.value2;
        p.value3 = s.value3;
        p.value4 = s.value4;
        list.append(p);
      }
      // Nothing reads the list, so this keeps the compiler from discarding the work. Each list is
      // also freed within the timed loop.
      benchmark::DoNotOptimize(list);
    }
  }
}
BENCHMARK(BM_BareDecodeLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
