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

// The bare thread: waits for a request, calls init, polls its host loop
// and pumps it until the listener has the answer.
class BareHost : public vexo::nyx::INYXEngine::IListener {
 public:
  explicit BareHost(FakeInitEngine* engine) : engine_(engine) {
    thread_ = std::thread([this] { run(); });
  }
  ~BareHost() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void initOnce() {
    std::unique_lock<std::mutex> lock(mutex_);
    requested_ = true;
    answered_ = false;
    wake_.notify_all();
    wake_.wait(lock, [&] { return answered_; });
  }

  void onInitResult(vexo::nyx::Result) override { got_ = true; }
  void onUninitResult(vexo::nyx::Result) override {}
  void onGetRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                       const vexo::nyx::RoomInfo&) override {}
  void onFindRoomsResult(vexo::nyx::uint32, vexo::nyx::Result,
                         const vexo::nyx::RoomInfosType&) override {}
  void onScheduleRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                            const vexo::RoomId&) override {}
  void onCancelRoomResult(vexo::nyx::uint32, vexo::nyx::Result,
                          const vexo::RoomId&) override {}
  void onGetUsersCountResult(vexo::nyx::uint32, vexo::nyx::Result,
                             vexo::nyx::uint32, const vexo::RoomId&) override {}
  void onCallOutgoingDeviceResult(vexo::nyx::uint32, vexo::nyx::Result,
                                  const vexo::UserId&) override {}

 private:
  void run() {
    rtcbase::RtThread* self = rtcbase::RtThread::wrapCurrentThread();
    const int fd = self->hostLoopFd();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || requested_; });
        if (quit_)
          break;
        requested_ = false;
      }
      got_ = false;
      engine_->uninit();
      engine_->init(this, "https://127.0.0.1:1", "token");
      while (!got_) {
        pollfd p = {fd, POLLIN, 0};
        ::poll(&p, 1, 1000);
        self->pumpHostLoop();
      }
      std::lock_guard<std::mutex> lock(mutex_);
      answered_ = true;
      wake_.notify_all();
    }
    engine_->release();
    rtcbase::RtThread::unwrapCurrentThread();
  }

  FakeInitEngine* engine_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool answered_ = false;
  bool quit_ = false;
  bool got_ = false;  // on the bare thread only
};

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
