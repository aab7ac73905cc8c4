// GET of a 1 MiB body from the local fixture server
// (tests/fixtures/http_server.py): with AsyncHttpRequest, a fresh request
// object and so a fresh connection each time, and, for reference, with
// `curl -s -o /dev/null` run as a process each time. Both make the same
// number of requests; the program prints the ratio of their times.

#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/asynchttprequest.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/http_fixture_server.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

const int kRequests = 50;
const uint32_t kBodySize = 1024 * 1024;

HttpFixtureServer* g_server = nullptr;

std::string Path() {
  return "/sized/" + std::to_string(kBodySize);
}

class Done : public sigslot::has_slots<> {
 public:
  void OnWorkDone(SignalThread*) { done = true; }
  bool done = false;
};

void BM_AsyncHttpRequestGet1MiB(benchmark::State& state) {
  // A thread of the SDK's own, waiting in a physical socket server.
  AutoThread thread;
  Thread* const previous = ThreadManager::Instance()->CurrentThread();
  ThreadManager::Instance()->SetCurrentThread(&thread);
  for (auto _ : state) {
    Done done;
    AsyncHttpRequest* request = new AsyncHttpRequest("SDK");
    request->set_host("127.0.0.1");
    request->set_port(g_server->port());
    request->request().path = Path();
    request->response().setBody(new MemoryStream);
    request->SignalWorkDone.connect(&done, &Done::OnWorkDone);
    request->Start();
    // Socket events are handled inside the wait; the worker's completion
    // wakes it.
    while (!done.done) {
      thread.ProcessMessages(0);
      if (!done.done)
        thread.socketserver()->Wait(10, true);
    }
    uint32_t size = 0;
    request->response().body()->GetSize(&size);
    if (request->response().status != 200 || size != kBodySize)
      state.SkipWithError("wrong response");
    request->Release();
  }
  ThreadManager::Instance()->SetCurrentThread(previous);
  state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_AsyncHttpRequestGet1MiB)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CurlGet1MiB(benchmark::State& state) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(g_server->port()) + Path();
  const char* argv[] = {"curl", "-s", "-o", "/dev/null", url.c_str(), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr,
                     const_cast<char* const*>(argv), environ) != 0) {
      state.SkipWithError("cannot start curl");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_CurlGet1MiB)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The console output, plus the time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace
}  // namespace rtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::HttpFixtureServer server;
  if (!server.ok()) {
    fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  rtc::g_server = &server;
  rtc::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, curl = 0;
  for (const auto& entry : reporter.times) {
    if (entry.first.find("AsyncHttpRequest") != std::string::npos)
      ours = entry.second;
    if (entry.first.find("Curl") != std::string::npos)
      curl = entry.second;
  }
  if (ours > 0 && curl > 0) {
    printf("AsyncHttpRequest / curl time per GET of 1 MiB: %.3f\n",
           ours / curl);
  }
  return 0;
}
