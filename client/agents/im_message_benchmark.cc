// Received messages through the IM callback to a receiver on the GUI
// thread (queued from the library's thread), against the bare conversion
// of the same records in the same run: 10,000 records of 47,140 bytes with
// 1 KB texts per iteration. Run with --benchmark_repetitions=5 and compare
// the medians. Two further rows split the difference: the same callback to
// a receiver connected directly (no queue), and queued to a receiver on the
// producing thread itself (a queue, no second thread).

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "agents/im_agent.h"
#include "agents/im_callback_blocks.h"
#include "agents/im_callback_proxy.h"
#include "benchmark/benchmark.h"
#include "mxsdk/mx_call.h"

namespace {

constexpr int kMessages = 10000;
// Distinct records, used in turn.
constexpr int kRecords = 64;

std::vector<MXMessageInfo>& Records() {
  static std::vector<MXMessageInfo>* records = [] {
    auto* v = new std::vector<MXMessageInfo>(kRecords);
    std::memset(v->data(), 0, v->size() * sizeof(MXMessageInfo));
    for (int i = 0; i < kRecords; ++i) {
      MXMessageInfo& m = (*v)[i];
      m.msgType = 1;
      mxsdk::WriteField(m.msgId, "msg-" + std::to_string(1000000 + i));
      mxsdk::WriteField(m.dateCreated, "1766145600000");
      mxsdk::WriteField(m.sender, "alice@example.org");
      mxsdk::WriteField(m.receiver, "g8800123");
      mxsdk::WriteField(m.sessionId, "g8800123");
      mxsdk::WriteField(m.senderNickName, "Alice");
      mxsdk::WriteField(m.msgContent, std::string(1024, char('a' + i % 26)));
      mxsdk::WriteField(m.userData, std::string(1024, char('A' + i % 26)));
    }
    return v;
  }();
  return *records;
}

void BM_MessagesThroughCallback(benchmark::State& state) {
  int received = 0;
  QEventLoop loop;
  QObject receiver;
  QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onReceiveMessage, &receiver,
                   [&](ChatMsgData msg) {
                     if (msg.msgContent().size() == 1024 && ++received == kMessages)
                       loop.quit();
                   });
  const std::vector<MXMessageInfo>& records = Records();
  for (auto _ : state) {
    received = 0;
    std::thread library([&] {
      for (int i = 0; i < kMessages; ++i)
        IM_CallBackProxy::callback_onReceiveMessage(&records[i % kRecords]);
    });
    // The GUI thread's own event loop delivers while the library produces,
    // and sleeps when it has caught up.
    loop.exec();
    library.join();
  }
}
BENCHMARK(BM_MessagesThroughCallback)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BareConversion(benchmark::State& state) {
  const std::vector<MXMessageInfo>& records = Records();
  for (auto _ : state) {
    for (int i = 0; i < kMessages; ++i) {
      ChatMsgData msg = toChatMsgData(&records[i % kRecords]);
      benchmark::DoNotOptimize(msg);
    }
  }
}
BENCHMARK(BM_BareConversion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();


void BM_DirectReceiver(benchmark::State& state) {
  int received = 0;
  QObject receiver;
  QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onReceiveMessage, &receiver,
                   [&](ChatMsgData msg) { if (msg.msgContent().size() == 1024) ++received; },
                   Qt::DirectConnection);
  const std::vector<MXMessageInfo>& records = Records();
  for (auto _ : state) {
    received = 0;
    for (int i = 0; i < kMessages; ++i)
      IM_CallBackProxy::callback_onReceiveMessage(&records[i % kRecords]);
  }
}
BENCHMARK(BM_DirectReceiver)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_QueuedSameThreadProducer(benchmark::State& state) {
  int received = 0;
  QObject receiver;
  QObject::connect(IM_Agent::instance(), &IM_Agent::sig_onReceiveMessage, &receiver,
                   [&](ChatMsgData msg) { if (msg.msgContent().size() == 1024) ++received; },
                   Qt::QueuedConnection);
  const std::vector<MXMessageInfo>& records = Records();
  for (auto _ : state) {
    received = 0;
    for (int i = 0; i < kMessages; ++i)
      IM_CallBackProxy::callback_onReceiveMessage(&records[i % kRecords]);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_QueuedSameThreadProducer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  IM_Agent::instance();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
