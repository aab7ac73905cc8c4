// Conference lists through the list callback to a receiver on another
// thread (queued), against the bare conversion of the same blocks into
// records in the same run: 1,000 lists of 100 conferences of ten members
// each per iteration. Run with --benchmark_repetitions=5 and compare the
// medians.
//
// A second reference, BM_BareConversionFreedOnAnotherThread, converts the
// same blocks the same way and hands each list to a plain thread that only
// drops it, through a locked queue and no Qt at all: what the allocator
// costs when the lists are freed away from the thread that allocated
// them, as every queued receiver does.

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "agents/conference_agent.h"
#include "agents/conference_blocks.h"
#include "agents/conference_callback.h"
#include "benchmark/benchmark.h"
#include "mxsdk/mx_call.h"

namespace {

constexpr int kLists = 1000;
constexpr int kConferences = 100;
constexpr int kMembers = 10;

struct Data {
  std::vector<ConferenceInfoData> infos;
  std::vector<ConferenceMemberData> members;
  Data() : infos(kConferences), members(kConferences * kMembers) {
    std::memset(infos.data(), 0, infos.size() * sizeof(ConferenceInfoData));
    std::memset(members.data(), 0, members.size() * sizeof(ConferenceMemberData));
    for (int c = 0; c < kConferences; ++c) {
      ConferenceInfoData& info = infos[c];
      mxsdk::WriteField(info.confId, "conf-" + std::to_string(100000 + c));
      mxsdk::WriteField(info.text2, "Weekly planning meeting " + std::to_string(c));
      mxsdk::WriteField(info.text4, "owner-4711");
      mxsdk::WriteField(info.text13, std::string(200, 'd'));
      mxsdk::WriteField(info.text29, "{\"room\":\"r1\"}");
      info.memberCount = kMembers;
      info.members = &members[c * kMembers];
      for (int m = 0; m < kMembers; ++m) {
        ConferenceMemberData& member = members[c * kMembers + m];
        mxsdk::WriteField(member.memberId, "member-" + std::to_string(m) + "@example.org");
        mxsdk::WriteField(member.text2, "Member " + std::to_string(m));
        mxsdk::WriteField(member.text7, "13800000000");
        member.flags = 0x805;
      }
    }
  }
};

const Data& TheData() {
  static Data data;
  return data;
}

class Receiver : public QObject {
 public:
  std::atomic<int> lists{0};
};

void BM_ListThroughCallback(benchmark::State& state) {
  static QThread* thread = [] {
    QThread* t = new QThread;
    t->start();
    return t;
  }();
  static Receiver* receiver = [] {
    Receiver* r = new Receiver;
    r->moveToThread(thread);
    QObject::connect(Conference_Agent::instance(), &Conference_Agent::sig_onGetConferenceInfoList,
                     r, [r](const Agent_RequestGetConfInfoList&, int,
                            const QList<Agent_ConfInfo>& list, const QString&) {
                       if (list.size() == kConferences)
                         r->lists.fetch_add(1, std::memory_order_relaxed);
                     });
    return r;
  }();
  const Data& data = TheData();
  for (auto _ : state) {
    const int before = receiver->lists.load();
    for (int i = 0; i < kLists; ++i)
      Conference_CallBack::callback_onGetConferenceInfoList(0, 200, kConferences,
                                                            data.infos.data(), "{}");
    // Count the time until the receiver has all of them.
    while (receiver->lists.load() - before < kLists)
      QThread::yieldCurrentThread();
  }
}
BENCHMARK(BM_ListThroughCallback)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BareConversion(benchmark::State& state) {
  const Data& data = TheData();
  for (auto _ : state) {
    for (int i = 0; i < kLists; ++i) {
      QList<Agent_ConfInfo> list = toConfInfoList(data.infos.data(), kConferences, "bench");
      benchmark::DoNotOptimize(list);
    }
  }
}
BENCHMARK(BM_BareConversion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Drops the lists it is given, on a thread of its own.
class Dropper {
 public:
  Dropper() : thread_([this] { Run(); }) {}
  ~Dropper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Give(QList<Agent_ConfInfo>&& list) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(list));
    }
    wake_.notify_one();
  }
  std::atomic<int> dropped{0};

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty())
        return;
      QList<Agent_ConfInfo> list = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      list = QList<Agent_ConfInfo>();
      dropped.fetch_add(1, std::memory_order_relaxed);
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QList<Agent_ConfInfo>> queue_;
  bool stop_ = false;
  std::thread thread_;
};

void BM_BareConversionFreedOnAnotherThread(benchmark::State& state) {
  static Dropper* dropper = new Dropper;
  const Data& data = TheData();
  for (auto _ : state) {
    const int before = dropper->dropped.load();
    for (int i = 0; i < kLists; ++i)
      dropper->Give(toConfInfoList(data.infos.data(), kConferences, "bench"));
    while (dropper->dropped.load() - before < kLists)
      std::this_thread::yield();
  }
}
BENCHMARK(BM_BareConversionFreedOnAnotherThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
