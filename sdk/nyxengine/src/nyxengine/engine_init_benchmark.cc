// An access-key init of the engine up to onInitResult(0) on the fake
// service (tests/fixtures/rest_service.py), against the two bare HTTP round
// trips it needs (authentication, then the server configuration) made with
// blocking sockets to the same service in the same run. The engine is
// initialised once before the loop, so that each step is one more init
// call on an engine whose threads are up, as an application's re-init is.
//
//   engine_init_benchmark --benchmark_repetitions=5
// prints the medians and their ratio (aim: at most 1.5).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/authrestfulclient.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/recording_auth_client.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace rtcimp {
namespace {

using testing::RestServiceFixture;

const char kConfig[] =
    "{\"ret\":0,\"room_server\":{\"uri\":\"tcp://10.0.0.1:7000\"},"
    "\"is_cluster\":false,\"ice_servers\":[{\"url\":\"stun:10.0.0.3:3478\"}],"
    "\"rest_uri\":\"http://10.0.0.4\"}";

class CountingListener : public testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    ++count;
    last = result;
  }
  int count = 0;
  int last = -1;
};

// The service, its keys and replies, for the whole run.
RestServiceFixture* Service() {
  static RestServiceFixture* service = [] {
    RestServiceFixture* s = new RestServiceFixture(RestServiceFixture::kHttp);
    if (s->ok()) {
      s->SetKeys("ak", "sk");
      s->SetReply("/sdk/config/serverinfo", 200, kConfig);
    }
    return s;
  }();
  return service;
}

// The service prints every request; reading them keeps its pipe flowing.
void Drain(RestServiceFixture* service) {
  while (service->HasRequest(1)) {
  }
}

// One GET on a new connection, read to the end; false on any failure.
bool BareGet(int port, const std::string& target, std::string* reply) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return false;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  const std::string request = "GET " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Connection: close\r\n\r\n";
  ok = ok && send(fd, request.data(), request.size(), 0) ==
                 static_cast<ssize_t>(request.size());
  reply->clear();
  char buffer[4096];
  ssize_t n;
  while (ok && (n = recv(fd, buffer, sizeof(buffer), 0)) > 0)
    reply->append(buffer, n);
  close(fd);
  return ok && reply->find("\r\n\r\n") != std::string::npos;
}

void BM_EngineAccessKeyInit(benchmark::State& state) {
  RestServiceFixture* service = Service();
  if (!service->ok()) {
    state.SkipWithError(service->error().c_str());
    return;
  }
  NYXEngineImp* engine = NYXEngineImp::instance();
  CountingListener listener;
  auto initOnce = [&] {
    const int before = listener.count;
    if (engine->init(&listener, service->url(), "ak", "sk") != 0)
      return false;
    return rtcbase::testing::PumpMainThreadUntil(
               [&] { return listener.count > before; }) &&
           listener.last == 0;
  };
  if (!initOnce()) {
    state.SkipWithError("the first init failed");
    engine->release();
    return;
  }
  Drain(service);
  for (auto _ : state) {
    if (!initOnce()) {
      state.SkipWithError("init failed");
      break;
    }
    state.PauseTiming();
    Drain(service);
    state.ResumeTiming();
  }
  engine->release();
}
BENCHMARK(BM_EngineAccessKeyInit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoBareRoundTrips(benchmark::State& state) {
  RestServiceFixture* service = Service();
  if (!service->ok()) {
    state.SkipWithError(service->error().c_str());
    return;
  }
  const std::string auth =
      "/rtc/auth/valid?access_key=ak&digest=" +
      RestFulClient::transform(AuthRestFulClient::signature("sk", "ak"));
  const std::string config =
      "/sdk/config/serverinfo?client_info=" +
      RestFulClient::transform(
          RestFulClient::encodeJsonParam("access_tocken", "t")) +
      "&device_info=" +
      RestFulClient::transform(
          RestFulClient::encodeJsonParam("identifier", "MAC_"));
  std::string reply;
  for (auto _ : state) {
    if (!BareGet(service->port(), auth, &reply) ||
        !BareGet(service->port(), config, &reply)) {
      state.SkipWithError("a round trip failed");
      break;
    }
    state.PauseTiming();
    Drain(service);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TwoBareRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two requests through the SDK's HTTP client on its worker thread,
// one after the other: what the engine's init costs beyond its transfers.
void BM_TwoSdkRequests(benchmark::State& state) {
  RestServiceFixture* service = Service();
  if (!service->ok()) {
    state.SkipWithError(service->error().c_str());
    return;
  }
  rtcbase::RtThread* worker = rtcbase::RtThread::sdkThread();
  RestFulClient client;
  testing::RunOn(worker, [&] { client.initRestFul(service->url(), nullptr); });
  const std::string auth =
      "/rtc/auth/valid?access_key=ak&digest=" +
      RestFulClient::transform(AuthRestFulClient::signature("sk", "ak"));
  const std::string config =
      "/sdk/config/serverinfo?client_info=" +
      RestFulClient::transform(
          RestFulClient::encodeJsonParam("access_tocken", "t"));
  std::mutex mutex;
  std::condition_variable changed;
  int done = 0;
  std::function<void(const std::string&)> start = [&](const std::string& path) {
    rtcbase::RtHttpRequest* request = client.createHttpRequest(path, 1);
    request->start(
        rtcbase::RtHttpRequest::Callback([&, path](rtcbase::RtHttpRequest* r) {
          client.removeRequest(r);
          if (path == auth) {
            start(config);
            return;
          }
          std::lock_guard<std::mutex> lock(mutex);
          ++done;
          changed.notify_all();
        }));
  };
  for (auto _ : state) {
    const int before = done;
    testing::RunOn(worker, [&] { start(auth); });
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(5),
                          [&] { return done > before; })) {
      state.SkipWithError("a request failed");
      break;
    }
    lock.unlock();
    state.PauseTiming();
    Drain(service);
    state.ResumeTiming();
  }
  testing::RunOn(worker, [&] { client.uninitRestFul(); });
}
BENCHMARK(BM_TwoSdkRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.medians.find("BM_EngineAccessKeyInit");
  const auto reference = reporter.medians.find("BM_TwoBareRoundTrips");
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf(
        "ratio engine init / two bare round trips (aim: at most 1.5): %.3f\n",
        ours->second / reference->second);
  }
  const auto sdk = reporter.medians.find("BM_TwoSdkRequests");
  if (ours != reporter.medians.end() && sdk != reporter.medians.end() &&
      sdk->second > 0) {
    printf("ratio engine init / the same two SDK requests: %.3f\n",
           ours->second / sdk->second);
  }
  return 0;
}
