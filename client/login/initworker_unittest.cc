#include "login/initworker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QThread>

#include "gtest/gtest.h"
#include "login/worker_event_dispatcher.h"
#include "testing/fake_init_engine.h"

namespace {

// The worker on a thread of its own, as the login window runs it: the
// thread's end deletes the worker, whose destructor releases the engine.
class InitWorkerTest : public testing::Test {
 protected:
  InitWorkerTest() {
    registerInitWorkerMetaTypes();
    worker_ = new initworker([this] { return &engine_; });
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_,
                     &QObject::deleteLater);
    // Set on the worker's thread as the worker goes (it releases the
    // engine then); read after the wait, so the thread checker sees the
    // release ordered before the engine's destruction here (Qt's wait is
    // under locks it does not see).
    QObject::connect(worker_, &QObject::destroyed, [this] {
      workerGone_.store(true, std::memory_order_release);
    });
    QObject::connect(worker_, &initworker::sig_onInitResult, &receiver_,
                     [this](int result) {
                       results_.push_back(result);
                       resultThreads_.push_back(QThread::currentThread());
                     });
  }
  ~InitWorkerTest() override { stop(); }

  void request(const QString& token, const QString& server = "https://127.0.0.1:1") {
    QMetaObject::invokeMethod(worker_, "slot_initSdkWithToken",
                              Qt::QueuedConnection, Q_ARG(QString, token),
                              Q_ARG(QString, server), Q_ARG(bool, false));
  }
  // Runs the GUI thread's events until |n| results came, within five
  // seconds of waiting for the worker.
  bool waitResults(size_t n) {
    QElapsedTimer clock;
    clock.start();
    while (results_.size() < n && clock.elapsed() < 5000)
      runEventsFor(20);
    return results_.size() >= n;
  }
  // A bounded moment for a result that must not come.
  void settle() { runEventsFor(50); }
  static void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }
  void stop() {
    if (thread_.isRunning()) {
      thread_.quit();
      thread_.wait();
      EXPECT_TRUE(workerGone_.load(std::memory_order_acquire));
    } else if (!thread_.isFinished()) {
      // A thread never started never finishes: the worker is deleted here.
      delete worker_;
      worker_ = nullptr;
    }
  }

  FakeInitEngine engine_;
  std::atomic<bool> workerGone_{false};
  QThread thread_;
  initworker* worker_;
  QObject receiver_;
  std::vector<int> results_;
  std::vector<QThread*> resultThreads_;
};

TEST_F(InitWorkerTest, ARefusedInitGivesExactlyOneResultOnTheGuiThread) {
  for (int code : {1014, 1016, 1001}) {
    SCOPED_TRACE(code);
    results_.clear();
    engine_.script(code, 0);
    if (!thread_.isRunning())
      thread_.start();
    request("tok");
    ASSERT_TRUE(waitResults(1));
    settle();
    EXPECT_EQ(std::vector<int>({code}), results_);
    EXPECT_EQ(QThread::currentThread(), resultThreads_[0]);
  }
}

TEST_F(InitWorkerTest, AStartedInitAnswersLaterThroughTheThreadsHostLoop) {
  // Written on the worker, read here after a hand-over through Qt's queue,
  // which the thread checker does not see: under a lock.
  std::mutex mutex;
  std::thread::id workerThread;
  QObject::connect(worker_, &initworker::sig_onInitResult, worker_,
                   [&] {
                     std::lock_guard<std::mutex> lock(mutex);
                     workerThread = std::this_thread::get_id();
                   },
                   Qt::DirectConnection);
  engine_.script(0, 0);
  thread_.start();
  request(QString::fromUtf8("令牌-1"), "https://svc.example:8443");
  ASSERT_TRUE(waitResults(1));
  EXPECT_EQ(std::vector<int>({0}), results_);
  EXPECT_EQ(QThread::currentThread(), resultThreads_[0]);

  const std::vector<FakeInitEngine::Call> calls = engine_.calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("uninit", calls[0].name);  // whatever the engine's state
  EXPECT_EQ("init", calls[1].name);
  EXPECT_EQ("https://svc.example:8443", calls[1].serverUrl);
  EXPECT_EQ(u8"令牌-1", calls[1].token);
  // The engine was called on the worker's thread, and answered there.
  EXPECT_NE(std::this_thread::get_id(), calls[1].thread);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(calls[1].thread, workerThread);
  }

  // A failed initialisation comes the same way.
  engine_.script(0, 1005);
  request("t2");
  ASSERT_TRUE(waitResults(2));
  EXPECT_EQ(1005, results_[1]);
}

TEST_F(InitWorkerTest, TheWatchFollowsTheLoopAnInitAdoptedTheThreadWith) {
  // An init that restarts the thread layer leaves the thread another host
  // loop; its answer comes only if the worker watches that one.
  using Adoption = FakeInitEngine::Adoption;
  const struct {
    Adoption adoption;
    bool sameDescriptor;
  } cases[] = {
      {Adoption::kKeep, true},
      {Adoption::kAnew, true},
      {Adoption::kAnewElsewhere, false},
      {Adoption::kKeep, true},
  };
  engine_.script(0, 0);
  thread_.start();
  int previousLoop = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    engine_.adopt(c.adoption);
    request("t");
    ASSERT_TRUE(waitResults(results_.size() + 1));
    EXPECT_EQ(0, results_.back());
    const int loop = engine_.calls().back().hostLoop;
    ASSERT_GE(loop, 0);
    if (previousLoop >= 0) {
      // What the case stands for: the descriptor's number kept or not.
      EXPECT_EQ(c.sameDescriptor, loop == previousLoop);
    }
    previousLoop = loop;
  }
  settle();
  EXPECT_EQ(std::vector<int>(4, 0), results_);
}

// The login window's dispatcher, counting the notifiers set on it.
class CountingDispatcher : public WorkerEventDispatcher {
 public:
  void registerSocketNotifier(QSocketNotifier* notifier) override {
    registered.fetch_add(1);
    WorkerEventDispatcher::registerSocketNotifier(notifier);
  }
  std::atomic<int> registered{0};
};

TEST_F(InitWorkerTest, ARoundThatKeepsTheLoopsNumberLeavesTheWatchAsItIs) {
  // Each change of a loop's notifiers costs that loop work (under glib, a
  // wake-up of its own): a loop kept, or made again under the same number,
  // is watched by the notifier already there.
  auto* dispatcher = new CountingDispatcher;
  thread_.setEventDispatcher(dispatcher);
  engine_.script(0, 0);
  thread_.start();
  request("first");
  ASSERT_TRUE(waitResults(1));
  const int first = dispatcher->registered.load();
  EXPECT_GE(first, 1);
  using Adoption = FakeInitEngine::Adoption;
  for (Adoption adoption : {Adoption::kKeep, Adoption::kAnew, Adoption::kKeep}) {
    SCOPED_TRACE(static_cast<int>(adoption));
    engine_.adopt(adoption);
    request("again");
    ASSERT_TRUE(waitResults(results_.size() + 1));
    EXPECT_EQ(0, results_.back());
  }
  EXPECT_EQ(first, dispatcher->registered.load());
}

TEST_F(InitWorkerTest, ASecondInitEndsTheFirstSessionSoOnlyOneAnswers) {
  // Both requests wait in the worker's queue before its loop starts: the
  // second runs before the host loop could deliver the first answer.
  engine_.script(0, 0);
  request("first");
  request("second");
  thread_.start();
  ASSERT_TRUE(waitResults(1));
  settle();
  EXPECT_EQ(std::vector<int>({0}), results_);
  std::vector<std::string> names;
  for (const auto& call : engine_.calls())
    names.push_back(call.name + (call.token.empty() ? "" : ":" + call.token));
  EXPECT_EQ(std::vector<std::string>(
                {"uninit", "init:first", "uninit", "init:second"}),
            names);
}

TEST_F(InitWorkerTest, TheOtherCallbacksEmitNothing) {
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (const char* signal :
       {SIGNAL(sig_onInitResult(Result)), SIGNAL(sig_onUninitResult(Result)),
        SIGNAL(sig_onGetRoomResult(uint32, Result, vexo::nyx::RoomInfo)),
        SIGNAL(sig_onFindRoomsResult(uint32, Result, vexo::nyx::RoomInfosType)),
        SIGNAL(sig_onScheduleRoomResult(uint32, Result, vexo::RoomId)),
        SIGNAL(sig_onCancelRoomResult(uint32, Result, vexo::RoomId)),
        SIGNAL(sig_onGetUsersCountResult(uint32, Result, uint32, vexo::RoomId))})
    spies.push_back(std::make_unique<QSignalSpy>(worker_, signal));
  for (const auto& spy : spies)
    ASSERT_TRUE(spy->isValid());
  vexo::nyx::INYXEngine::IListener* listener = worker_;
  listener->onUninitResult(0);
  listener->onGetRoomResult(1, 0, vexo::nyx::RoomInfo());
  listener->onFindRoomsResult(2, 0, vexo::nyx::RoomInfosType(2));
  listener->onScheduleRoomResult(3, 0, "r");
  listener->onCancelRoomResult(4, 0, "r");
  listener->onGetUsersCountResult(5, 0, 7, "r");
  listener->onCallOutgoingDeviceResult(6, 0, "u");
  for (const auto& spy : spies)
    EXPECT_EQ(0, spy->count());
  EXPECT_TRUE(engine_.calls().empty());
}

TEST_F(InitWorkerTest, TheThreadsEndReleasesTheEngineOnTheWorkersThread) {
  engine_.script(0, 0);
  thread_.start();
  request("t");
  ASSERT_TRUE(waitResults(1));
  QMetaObject::invokeMethod(worker_, "slot_uinitEngin", Qt::QueuedConnection);
  stop();
  const std::vector<FakeInitEngine::Call> calls = engine_.calls();
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("uninit", calls[2].name);
  EXPECT_EQ("release", calls[3].name);
  EXPECT_EQ(calls[1].thread, calls[3].thread);
}

TEST_F(InitWorkerTest, ATeardownWithAnInitInFlightEndsCleanly) {
  // Requests from the GUI thread while answers come from the worker, then
  // the thread is ended with one still in flight.
  engine_.script(0, 0);
  thread_.start();
  for (int i = 0; i < 20; ++i) {
    request(QString("t%1").arg(i));
    if (i % 4 == 0) {
      ASSERT_TRUE(waitResults(results_.size() + 1));
    }
  }
  // The thread may end before or after the worker took these.
  request("last");
  QMetaObject::invokeMethod(worker_, "slot_uinitEngin", Qt::QueuedConnection);
  stop();
  EXPECT_EQ("release", engine_.calls().back().name);
  settle();
  EXPECT_LE(results_.size(), 21u);
  for (int result : results_)
    EXPECT_EQ(0, result);
}

}  // namespace
