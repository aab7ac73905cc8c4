// The login window's engine start against the engine's own: from
// requestSdkInit to slot_onInitResult(0) through the start-up worker (a
// queued request, init on the worker thread, the answer through its host
// loop and a queued result), against INYXEngine::init on a bare host-loop
// thread that polls the descriptor and pumps it, asked and answered
// through a condition variable. Both use the same fake engine, whose init
// posts its answer to the calling thread's host loop, and both do the same
// engine work per round: one uninit, then one init.

#include <poll.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "login/loginframe.h"
#include "login/testing/bare_host_loop.h"
#include "src/nyxbase/rtthread.h"
#include "testing/fake_init_engine.h"

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Runs the GUI thread's events until |done|. Qt's dispatchers end a wait
// at different points: glib's after the posted events it woke for, the
// plain Unix one before them (they run at the start of the next pass, which
// would then wait again). The posted events are run before each check.
template <typename Done>
void runEventsUntil(Done done) {
  for (;;) {
    QCoreApplication::sendPostedEvents();
    if (done())
      return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void BM_LoginWindowInit(benchmark::State& state) {
  FakeInitEngine engine;
  engine.script(0, 0);
  loginframe window(nullptr, [&] { return &engine; });
  for (auto _ : state) {
    // The re-login road, whose flag slot_onInitResult(0) clears as its last
    // step: the round ends there. The worker uninitialises before each
    // init, so a round is one uninit and one init, as on the bare thread.
    window.setReloginPending(true);
    window.requestSdkInit("token", false);
    runEventsUntil([&] { return !window.reloginPending(); });
  }
}
BENCHMARK(BM_LoginWindowInit)->Unit(benchmark::kMicrosecond)->UseRealTime();

using login_testing::BareHost;

void BM_BareHostLoopInit(benchmark::State& state) {
  FakeInitEngine engine;
  engine.script(0, 0);
  BareHost host(&engine);
  for (auto _ : state)
    host.initOnce();
}
BENCHMARK(BM_BareHostLoopInit)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window's data root (its remembered data, the key) goes with the run.
  QTemporaryDir home;
  qputenv("CORVALA_HOME", QFile::encodeName(home.path()));
  qInstallMessageHandler(quiet);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
