// Conference lists through the list callback to a receiver on another
// thread (queued), against the bare conversion of the same blocks into
// records in the same run: 1,000 lists of 100 conferences of ten members
// each per iteration. Run with --benchmark_repetitions=5 and compare the
// medians.

#include <atomic>
#include <cstring>
#include <string>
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
                     r, [r](Agent_RequestGetConfInfoList, int, QList<Agent_ConfInfo> list,
                            QString) {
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
