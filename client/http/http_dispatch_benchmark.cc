// 1,000 sign-ins from HttpSender through the REST client's thread to its
// result signal, against the fake meeting service on 127.0.0.1; beside
// them, bare QNetworkAccessManager GETs of the same addresses with a
// handler that only counts and releases the replies.

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include "benchmark/benchmark.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "http/testing/service_loop.h"
#include "src/nyxengine/testing/rest_service_fixture.h"

namespace {

const int kRequests = 1000;
// A complete sign-in reply, so that the parser accepts it. BM_HttpSenderSignIn counts only
// accepted answers and would not reach its total with a reply the parser refuses.
const char kLogin[] =
    R"({"ret":0,"name":"n","room_id":"r","room_token":"t","session_id":"s",
        "user_id":1,"site_id":2,"room_servers":["a","b"]})";

// Points at the service in main and is set before the benchmarks run.
rtcimp::testing::RestServiceFixture* g_service = nullptr;

QString site() { return QString::fromStdString(g_service->url()); }

template <typename Done>
void runUntil(Done done) {
  runServiceLoopUntil(g_service, done);
}

// Measures the whole round: the signal to the handle's thread, address, GET, parsing, and the
// queued result signal back to this thread.
void BM_HttpSenderSignIn(benchmark::State& state) {
  CHttpHandle handle;
  HttpSender sender;
  sender.initConnect(&handle);
  QThread thread;
  handle.moveToThread(&thread);
  thread.start();
  int answered = 0;
  // Lives on this thread while the handle emits on the other, so the lambda is queued to this
  // thread's event loop and answered needs no lock.
  QObject context;
  QObject::connect(&handle, &CHttpHandle::sig_http_login_respond, &context,
                   [&answered](bool ok, LoginRespond) { answered += ok ? 1 : 0; });
  for (auto _ : state) {
    answered = 0;
    for (int i = 0; i < kRequests; ++i)
      Q_EMIT sender.sig_http_login_request("user" + QString::number(i), "pw", site());
    runUntil([&] { return answered == kRequests; });
    if (answered != kRequests)
      state.SkipWithError("not every sign-in was answered");
  }
  // An object can be moved only from the thread it lives in, so the move back runs there. It must
  // come before quit(), as the call needs that thread's event loop, and it blocks so that the
  // handle is back here when it is destroyed.
  QMetaObject::invokeMethod(&handle, [&] { handle.moveToThread(qApp->thread()); },
                            Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_HttpSenderSignIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_BareManagerGet(benchmark::State& state) {
  QNetworkAccessManager manager;
  int answered = 0;
  QObject::connect(&manager, &QNetworkAccessManager::finished,
                   [&answered](QNetworkReply* reply) {
                     // Failed replies do not count, so a failure shows as a total that is never
                     // reached.
                     answered += reply->error() == QNetworkReply::NoError ? 1 : 0;
                     reply->readAll();
                     reply->deleteLater();
                   });
  for (auto _ : state) {
    answered = 0;
    for (int i = 0; i < kRequests; ++i) {
      // The same path and digest as the sign-in sends, so that both benchmarks put the same
      // request on the wire.
      manager.get(QNetworkRequest(QUrl(
          site() + "/nyx2api/v1/auth/login?email=user" + QString::number(i) +
          "&password=" + md5Hex("pw"))));
    }
    runUntil([&] { return answered == kRequests; });
    if (answered != kRequests)
      state.SkipWithError("not every GET was answered");
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_BareManagerGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QCoreApplication app(argc, argv);
  // LoginRespond travels between threads in a queued signal, and Qt can queue only argument types
  // it has registered.
  registerHttpMetaTypes();
  // The log would measure the terminal, not the dispatch.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  rtcimp::testing::RestServiceFixture service(rtcimp::testing::RestServiceFixture::kHttp);
  // The sign-in answer has to be in place before the first request, so it is set here and not in a
  // benchmark.
  if (!service.ok() ||
      !service.SetReply("/nyx2api/v1/auth/login", 200, kLogin)) {
    fprintf(stderr, "fake service: %s\n", service.error().c_str());
    return 1;
  }
  g_service = &service;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
