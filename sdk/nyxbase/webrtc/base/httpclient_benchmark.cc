// GET of a 1 MiB body from the local fixture server
// (tests/fixtures/http_server.py): with AsyncHttpRequest, a fresh request
// object and so a fresh connection each time, and, for reference, with
// libcurl in this process, a fresh easy handle (so a fresh connection) each
// time, the body kept in memory as ours is. Both make the same number of
// requests; the program prints the ratio of the throughputs (medians of the
// repetitions when run with --benchmark_repetitions).

#include <curl/curl.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/asynchttprequest.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/benchmark_medians.h"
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

size_t KeepBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_LibcurlGet1MiB(benchmark::State& state) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(g_server->port()) + Path();
  for (auto _ : state) {
    std::string body;
    body.reserve(kBodySize);
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "SDK");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || status != 200 || body.size() != kBodySize) {
      state.SkipWithError("libcurl GET failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_LibcurlGet1MiB)
    ->Iterations(kRequests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
  curl_global_init(CURL_GLOBAL_DEFAULT);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_AsyncHttpRequestGet1MiB");
  const rtc::MedianReporter::Figures* curl = reporter.Find("BM_LibcurlGet1MiB");
  if (ours && curl && ours->real_time > 0) {
    printf(
        "AsyncHttpRequest throughput / libcurl's, GET of 1 MiB on a fresh "
        "connection: %.3f (%.2f ms against %.2f ms per GET)\n",
        curl->real_time / ours->real_time, ours->real_time, curl->real_time);
  }
  curl_global_cleanup();
  return 0;
}
