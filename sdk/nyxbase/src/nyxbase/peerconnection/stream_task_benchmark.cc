// Admission and hand-out of 10,000 publish tasks of distinct media through
// the task queue, against the floor of any queue: pushing the same pointers
// through a bare std::deque under one mutex and popping them again.
//
// The queue's tasks are admitted on the SDK worker, as the sessions do, and
// handed out there one by one; the clock stands still so that none expires.
// Logging to the console is off for both.

#include <stdio.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/nyxbase/peerconnection/streamtaskmanager.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/event.h"
#include "webrtc/base/thread.h"

namespace {

using rtcimp::MediaTask;

constexpr int kTasks = 10000;

std::vector<rtcbase::scoped_refptr<MediaTask>> MakeTasks() {
  std::vector<rtcbase::scoped_refptr<MediaTask>> tasks;
  for (int i = 0; i < kTasks; ++i) {
    tasks.push_back(rtcimp::CreateMediaTask(
        rtcimp::MediaId("user" + std::to_string(i), "camera-device",
                        rtcimp::MediaId::kVideo),
        rtcimp::MediaOptType_Pub, 7000));
  }
  return tasks;
}

// Counts hand-outs on the worker; tells the waiting benchmark at the last.
class Sink : public sigslot::has_slots<> {
 public:
  void OnTask(rtcbase::scoped_refptr<MediaTask>) {
    if (++count == kTasks)
      all.Set();
  }
  int count = 0;
  rtc::Event all{false, false};
};

void BM_StreamTaskQueue(benchmark::State& state) {
  rtc::ScopedFakeClock clock;
  const auto tasks = MakeTasks();
  auto queue = rtcimp::StreamTaskManager::Create(
      rtcimp::StreamResourceManager::Create(nullptr), nullptr);
  Sink sink;
  queue->SignalDoTask.connect(&sink, &Sink::OnTask);
  queue->start();
  rtc::Thread* worker = rtcimp::GetSdkThread();
  for (auto _ : state) {
    worker->Invoke<void>([&] {
      sink.count = 0;
      for (const auto& t : tasks)
        queue->AsyncDoTask(t, false, false);
    });
    if (!sink.all.Wait(60000)) {
      state.SkipWithError("tasks not handed out");
      break;
    }
  }
  queue->stop();
  worker->Invoke<void>([] {});
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_StreamTaskQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DequeUnderMutex(benchmark::State& state) {
  const auto tasks = MakeTasks();
  std::deque<MediaTask*> queue;
  std::mutex mutex;
  int handed = 0;
  for (auto _ : state) {
    handed = 0;
    for (const auto& t : tasks) {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(t.get());
    }
    while (true) {
      MediaTask* t;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty())
          break;
        t = queue.front();
        queue.pop_front();
      }
      benchmark::DoNotOptimize(t);
      ++handed;
    }
    benchmark::DoNotOptimize(handed);
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_DequeUnderMutex)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* queue = reporter.Find("BM_StreamTaskQueue");
  const rtc::MedianReporter::Figures* deque = reporter.Find("BM_DequeUnderMutex");
  if (queue && deque && deque->real_time > 0) {
    printf("StreamTaskManager: %.0f us for %d tasks, %.1f times a deque\n",
           queue->real_time, kTasks, queue->real_time / deque->real_time);
  }
  return 0;
}
