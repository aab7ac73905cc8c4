/*
 * Binds modules to the main thread, to threads of their own and to adopted application threads,
 * then ends threads or modules and checks which pointers remain and which posted calls ran. Module
 * exposes the bound threads and counts destruction notices; AdoptedThread supplies a thread whose
 * end the test controls. The fixture shuts the thread layer down around each test, so no thread or
 * binding carries over. Calls posted to the main thread run only while the test pumps it.
 */
#include "src/nyxcommon/moduleinternal.h"

#include <atomic>
#include <future>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"

namespace rtcimp {
namespace {

using rtcbase::RtThread;
using rtcbase::testing::PumpMainThreadUntil;
using rtcbase::testing::SdkLogCapture;

// A ceiling for waits and not a delay: a wait ends as soon as its condition holds.
constexpr auto kWait = std::chrono::seconds(5);

// Shows the bound threads and counts the destruction notices.
class Module : public ModuleInternal {
 public:
  using ModuleInternal::mainThread;
  using ModuleInternal::signalThread;
  using ModuleInternal::workThread;

  // Runs on the thread that is going away, hence the atomic counter. The base version must still
  // be called, as it is what clears the pointers.
  void OnThreadDestroyedSignal(RtThread* thread) override {
    ++destroyed;
    ModuleInternal::OnThreadDestroyedSignal(thread);
  }

  // Posts a call that counts |ran| on |thread|.
  void PostTo(RtThread* thread, std::atomic<int>* ran) {
    // The call keeps only the address of |ran|, so the counter must outlive any call that may
    // still run.
    m_invoker->InvokeAsync(thread, [ran] { ++*ran; });
  }

  std::atomic<int> destroyed{0};
};

// An application thread the SDK adopts, used as a module's thread; it
// never pumps, and goes away (its engine thread with it) when told.
class AdoptedThread {
 public:
  AdoptedThread() {
    // A local can be captured by reference here because the constructor does not return before the
    // thread has set it.
    std::promise<RtThread*> adopted;
    std::future<RtThread*> result = adopted.get_future();
    thread_ = std::thread([this, &adopted] {
      adopted.set_value(RtThread::current());
      leave_.get_future().wait();
      // Made on the adopted thread itself. It ends the engine thread and so sends the destruction
      // notices, which are therefore delivered before join returns in Leave.
      RtThread::unwrapCurrentThread();
    });
    result.wait_for(kWait);
    rt_ = result.get();
  }
  ~AdoptedThread() { Leave(); }

  // Returns once the engine thread is gone.
  void Leave() {
    // Lets the destructor follow an explicit Leave: setting the promise a second time would throw.
    if (!thread_.joinable())
      return;
    leave_.set_value();
    thread_.join();
  }
  RtThread* rt() const { return rt_; }

 private:
  std::promise<void> leave_;
  std::thread thread_;
  RtThread* rt_ = nullptr;
};

// Every test starts and ends with the thread layer shut down; the test
// thread becomes the main thread.
class ModuleInternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test may have left, so that the next line makes this thread the main
    // thread.
    rtcbase::UninitNyxBase();
    main_ = RtThread::mainThread();
  }
  void TearDown() override { rtcbase::UninitNyxBase(); }

  RtThread* main_ = nullptr;
};

TEST_F(ModuleInternalTest, NullThreadsBindEveryRoleToTheMainThreadOnce) {
  // The module logs its life cycle at the verbose level, so a higher level would miss these lines.
  SdkLogCapture capture(rtcbase::LS_VERBOSE);
  {
    Module module;
    EXPECT_TRUE(capture.Contains("rtcimp::ModuleInternal::ModuleInternal"));
    EXPECT_FALSE(module.isModuleInited());
    module.initModule(nullptr, nullptr);
    EXPECT_TRUE(module.isModuleInited());
    EXPECT_EQ(main_, module.mainThread());
    EXPECT_EQ(main_, module.workThread());
    EXPECT_EQ(main_, module.signalThread());
    EXPECT_EQ(1u, capture.Count("sdk threads: mainThread="));

    // The main thread going away is heard of once, and drops all three.
    rtcbase::UninitNyxBase();
    // Three roles on one thread share a single connection, so there is one notice and not three.
    EXPECT_EQ(1, module.destroyed.load());
    EXPECT_FALSE(module.isModuleInited());
    EXPECT_EQ(1u, capture.Count("destroyedThread="));
  }
  // Checked outside the block, once the destructor has run. By then all three pointers were null
  // already.
  EXPECT_TRUE(capture.Contains("rtcimp::ModuleInternal::~ModuleInternal"));
}

TEST_F(ModuleInternalTest, SecondInitChangesNothingUninitLetsItBindAgain) {
  // Declared before the module, so that the module is destroyed first and unbinds while the
  // threads still exist.
  AdoptedThread first;
  AdoptedThread second;
  Module module;
  module.initModule(first.rt(), nullptr);
  // Has no effect, as the module is bound: the work thread stays the first one and the signal
  // thread the main one.
  module.initModule(second.rt(), second.rt());
  EXPECT_EQ(first.rt(), module.workThread());
  EXPECT_EQ(main_, module.signalThread());

  SdkLogCapture capture(rtcbase::LS_VERBOSE);
  module.uninitModule();
  EXPECT_TRUE(capture.Contains("rtcimp::ModuleInternal::uninitModule"));
  EXPECT_FALSE(module.isModuleInited());
  EXPECT_EQ(nullptr, module.mainThread());

  // Both roles now go to the second thread, which sets up the single notice expected when it ends.
  module.initModule(second.rt(), second.rt());
  EXPECT_EQ(main_, module.mainThread());
  EXPECT_EQ(second.rt(), module.workThread());
  EXPECT_EQ(second.rt(), module.signalThread());
  // Unbound from the first thread: its end goes unnoticed.
  first.Leave();
  EXPECT_EQ(0, module.destroyed.load());
  second.Leave();
  EXPECT_EQ(1, module.destroyed.load());
  EXPECT_EQ(main_, module.mainThread());
  // One notice clears both slots that held the thread, while the main thread's slot does not match
  // and stays.
  EXPECT_EQ(nullptr, module.workThread());
  EXPECT_EQ(nullptr, module.signalThread());
}

TEST_F(ModuleInternalTest, AGoneWorkThreadDropsOutAlone) {
  AdoptedThread work;
  Module module;
  module.initModule(work.rt(), nullptr);
  EXPECT_EQ(work.rt(), module.workThread());
  work.Leave();
  EXPECT_EQ(1, module.destroyed.load());
  EXPECT_EQ(nullptr, module.workThread());
  EXPECT_EQ(main_, module.mainThread());
  EXPECT_EQ(main_, module.signalThread());
  // The two pointers left are enough for the module to count as bound.
  EXPECT_TRUE(module.isModuleInited());
}

TEST_F(ModuleInternalTest, PresetThreadsWinOverTheGivenOnesWithoutBinding) {
  AdoptedThread preset;
  AdoptedThread given;
  Module module;
  module.setWorkThread(preset.rt());
  module.setSignalThread(nullptr);  // Ignored.
  EXPECT_FALSE(module.isModuleInited());
  module.initModule(given.rt(), given.rt());
  // The preset wins for the work thread. The null preset was ignored, so the signal thread is the
  // one given.
  EXPECT_EQ(preset.rt(), module.workThread());
  EXPECT_EQ(given.rt(), module.signalThread());
}

TEST_F(ModuleInternalTest, OwnThreadsAreStarted) {
  RtThread* work = new RtThread();
  RtThread* signal = new RtThread();
  Module module;
  // Neither thread is the main one or running yet, so initModule has to start both.
  module.initModule(work, signal);
  EXPECT_TRUE(work->isRunning());
  EXPECT_TRUE(signal->isRunning());
  std::atomic<int> ran(0);
  module.PostTo(work, &ran);
  module.PostTo(signal, &ran);
  // Both calls run on their own threads; this waits until each has counted, and the target of 2
  // fails if either thread does not run its call.
  EXPECT_TRUE(PumpMainThreadUntil([&ran] { return ran.load() == 2; }));
  // Unbound before the layer deletes the threads it made.
  module.uninitModule();
}

TEST_F(ModuleInternalTest, UninitAndDestructionDropPendingCalls) {
  std::atomic<int> ran(0);
  {
    Module module;
    module.initModule(nullptr, nullptr);
    module.PostTo(main_, &ran);
    // Drops the first call. The module is then bound again, and the second call is left for the
    // destructor to drop at the end of the block.
    module.uninitModule();
    module.initModule(nullptr, nullptr);
    module.PostTo(main_, &ran);
  }
  Module witness;
  // A separate module, since its call must survive the end of the first one to mark the point in
  // the queue.
  witness.initModule(nullptr, nullptr);
  std::atomic<int> later(0);
  witness.PostTo(main_, &later);
  // Calls of one thread run in order: the witness's ran after any other.
  EXPECT_TRUE(PumpMainThreadUntil([&later] { return later.load() == 1; }));
  EXPECT_EQ(0, ran.load());
}

TEST_F(ModuleInternalTest, WorkThreadGoesAwayWhileAnotherThreadPosts) {
  // Repeated because the order in which the two threads meet differs from round to round.
  for (int round = 0; round < 20; ++round) {
    AdoptedThread work;
    Module module;
    module.initModule(work.rt(), nullptr);
    std::atomic<bool> stop(false);
    std::atomic<int> ran(0);
    std::atomic<int> posted(0);
    std::thread poster([&] {
      while (!stop.load()) {
        RtThread* thread = module.workThread();
        // A null pointer is how the poster learns that the thread has gone.
        if (!thread)
          break;
        module.PostTo(thread, &ran);
        ++posted;
      }
    });
    // The thread goes while posts are under way.
    const auto end = std::chrono::steady_clock::now() + kWait;
    // Makes sure that the poster is in its loop before the thread leaves. The time limit keeps a
    // stuck poster from hanging the test.
    while (posted.load() < 10 && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    work.Leave();
    // Ends the poster in case it has not met the null pointer itself.
    stop = true;
    poster.join();
    EXPECT_EQ(nullptr, module.workThread());
    EXPECT_EQ(main_, module.signalThread());
    // The adopted thread never pumped: nothing of it ran.
    EXPECT_EQ(0, ran.load());
  }
}

TEST_F(ModuleInternalTest, InitializeThreadMakesTheEnginesOwnThreads) {
  EXPECT_EQ(0, InitializeThread(true, true));
  RtThread* work = TakePresetEngineWorkThread();
  RtThread* signal = TakePresetEngineSignalThread();
  ASSERT_NE(nullptr, work);
  ASSERT_NE(nullptr, signal);
  // The first take emptied the slot, so the thread is handed out once.
  EXPECT_EQ(nullptr, TakePresetEngineWorkThread());
  EXPECT_EQ("nyxengine_workthread", work->name());
  EXPECT_EQ("nyxengine_signalthread", signal->name());
  EXPECT_TRUE(work->isRunning());
  EXPECT_TRUE(signal->isRunning());
  // Of the two threads, the work thread is the one that becomes the SDK thread.
  EXPECT_EQ(work, RtThread::sdkThread());

  // With both flags false no thread is made, and the slot emptied above stays null.
  EXPECT_EQ(0, InitializeThread(false, false));
  EXPECT_EQ(nullptr, TakePresetEngineSignalThread());
}

}  // namespace
}  // namespace rtcimp
