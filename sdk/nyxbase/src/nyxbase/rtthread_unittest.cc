/*
 * Exercises the thread layer against real engine threads: the process-wide main and SDK threads,
 * posting, sending, clearing, naming, priorities and teardown. To keep messages queued, a test
 * leaves its target unstarted, occupies it with a body in place of its loop, or uses an
 * application thread that is not being pumped. Payloads count their deletion in a shared counter,
 * so a dropped message shows as a higher count while its handler has received nothing. The first
 * thread to ask becomes the main thread, so several tests call mainThread() before they start
 * others.
 */
#include "src/nyxbase/rtthread.h"

#include <sys/resource.h>

#include <atomic>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"
#include "webrtc/base/platform_thread.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"

#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/testing/rtthread_fixture.h"

namespace rtcbase {
namespace {

using testing::kTimeoutMs;
using testing::RecordingHandler;
using testing::TrackedData;

class RtThreadTest : public testing::RtThreadLayerTest {};

// Counts the SignalDestroyed emissions it receives.
class DestroyedListener : public has_slots {
 public:
  // The fields are plain, not atomic: the tests read them after joining the thread that tore the
  // engine thread down, or when the test thread did so itself.
  void OnDestroyed(RtThread* thread) {
    last = thread;
    ++count;
  }
  RtThread* last = nullptr;
  int count = 0;
};

// Notes that an engine thread's queue went away.
class QueueGoneListener : public sigslot::has_slots<> {
 public:
  void OnQueueDestroyed() { gone = true; }
  std::atomic<bool> gone{false};
};

// Blocks a started thread (it never runs its loop) until released.
class BlockingRunnable : public RtRunnable {
 public:
  // Both events are manual-reset and start unset, so once set they stay set, whichever of Set and
  // Wait comes first.
  BlockingRunnable() : release(true, false), entered(true, false) {}
  void Run(RtThread* thread) override {
    // Stored before entered is set, so a test that has waited for entered can read it without a
    // race.
    ran_on = thread;
    entered.Set();
    // Bounded, so a test that fails before it sets release does not hang the thread for good.
    release.Wait(kTimeoutMs);
  }
  rtc::Event release;
  rtc::Event entered;
  RtThread* ran_on = nullptr;
};

// Main and SDK threads.

TEST_F(RtThreadTest, MainThreadAttachesTheFirstCallerOnceNamedMainthread) {
  RtThread* main = RtThread::mainThread();
  ASSERT_NE(nullptr, main);
  RtThread* from_other = nullptr;
  // A second thread must get the existing main thread instead of being attached itself. The join
  // orders the write of from_other before the checks.
  std::thread other([&from_other] { from_other = RtThread::mainThread(); });
  other.join();

  EXPECT_EQ(main, from_other);
  EXPECT_EQ("mainthread", main->name());
  EXPECT_EQ(rtc::Thread::Current(), main->rtcThread());
  EXPECT_EQ(rtc::Thread::Current(), rtcimp::GetMainThread());
  EXPECT_TRUE(main->isCurrent());
  EXPECT_EQ(main, RtThread::current());
  // An adopted thread has no system thread of ours to start.
  EXPECT_FALSE(main->Start(nullptr));
}

// Runs on a thread of its own, which has no RtThread yet, so that current() is what attaches it
// and mainThread() then has to return the same object.
TEST_F(RtThreadTest, FirstCurrentOfAFreshLayerAttachesThatThreadAsMain) {
  std::thread app([] {
    RtThread* first = RtThread::current();
    EXPECT_EQ(first, RtThread::mainThread());
    EXPECT_EQ(rtc::Thread::Current(), first->rtcThread());
    EXPECT_EQ("mainthread", first->name());
    // The application thread shuts the layer down before it ends.
    UninitNyxBase();
  });
  app.join();
}

TEST_F(RtThreadTest, SdkThreadRunsNamedAndDeliversPostsWithTheirIdAndData) {
  RtThread* sdk = RtThread::sdkThread();
  ASSERT_NE(nullptr, sdk);
  EXPECT_EQ(sdk, RtThread::sdkThread());
  EXPECT_TRUE(sdk->isRunning());
  EXPECT_EQ("sdk_worker_thread", sdk->name());
  EXPECT_EQ(rtcimp::GetSdkThread(), sdk->rtcThread());
  EXPECT_FALSE(sdk->isCurrent());

  RecordingHandler handler;
  sdk->Post(&handler, 42, new TrackedData(7, nullptr));
  sdk->Post(&handler, 43, nullptr);
  ASSERT_TRUE(handler.WaitFor(2));
  std::vector<RecordingHandler::Received> got = handler.received();
  // One thread posted both messages to one queue, so their order is fixed: 42 first, then 43.
  EXPECT_EQ(&handler, got[0].handler);
  EXPECT_EQ(42u, got[0].id);
  EXPECT_EQ(7, got[0].value);
  EXPECT_EQ(sdk->rtcThread(), got[0].thread);
  EXPECT_EQ(43u, got[1].id);
  // A null payload must arrive as null, although the layer wraps each message in a queue payload
  // of its own.
  EXPECT_FALSE(got[1].had_data);
}

TEST_F(RtThreadTest, PostsToTheMainThreadRunWhenItsHostLoopPumps) {
  RtThread* main = RtThread::mainThread();
  RecordingHandler handler;
  std::thread poster([main, &handler] { main->Post(&handler, 5); });
  poster.join();
  // The join guarantees that the message is queued by now; it stays there because an adopted
  // thread runs no loop of its own.
  EXPECT_EQ(0u, handler.count());
  ASSERT_TRUE(PumpMainUntil([&handler] { return handler.count() == 1; }));
  EXPECT_EQ(main->rtcThread(), handler.received()[0].thread);
}

// Synchronous sends.

TEST_F(RtThreadTest, SendReturnsTheResultOfTheCallRunOnTheTarget) {
  RtThread* sdk = RtThread::sdkThread();
  rtc::Thread* ran_on = nullptr;
  auto call = [&ran_on] {
    ran_on = rtc::Thread::Current();
    return 41 + 1;
  };
  RtFunctorMessageHandler<int, decltype(call)> handler(call);
  // The functor writes ran_on on the SDK thread. Send returns only after it has run, so reading
  // ran_on here needs no lock.
  sdk->Send(&handler);
  EXPECT_EQ(42, handler.result());
  EXPECT_EQ(sdk->rtcThread(), ran_on);

  // Sent on the target itself, it runs at once.
  RtThread* main = RtThread::mainThread();
  RtFunctorMessageHandler<int, decltype(call)> local(call);
  // If this were queued it would never finish: the thread that would have to pump the message is
  // the one blocked in Send.
  main->Send(&local);
  EXPECT_EQ(42, local.result());
  EXPECT_EQ(main->rtcThread(), ran_on);
}

TEST_F(RtThreadTest, SendToAStoppedThreadReturnsAtOnceAndDeletesTheData) {
  RtThread thread;
  ASSERT_TRUE(thread.Start());
  thread.Stop();
  EXPECT_FALSE(thread.isRunning());

  std::atomic<int> deleted(0);
  RecordingHandler handler;
  thread.Send(&handler, 1, new TrackedData(1, &deleted));
  // Nothing ran, yet the payload is gone: the sender gives up ownership with the call, whether or
  // not the message is delivered.
  EXPECT_EQ(0u, handler.count());
  EXPECT_EQ(1, deleted.load());
}

TEST_F(RtThreadTest, SendWaitingForAThreadThatStopsReturnsWithoutRunning) {
  // The target runs a body instead of its loop, so the send stays pending.
  RtThread target;
  BlockingRunnable body;
  ASSERT_TRUE(target.Start(&body));
  ASSERT_TRUE(body.entered.Wait(kTimeoutMs));
  EXPECT_EQ(&target, body.ran_on);
  // A second start is refused and leaves the running body alone.
  BlockingRunnable second;
  EXPECT_FALSE(target.Start(&second));

  std::atomic<int> deleted(0);
  RecordingHandler handler;
  std::atomic<bool> returned(false);
  std::thread sender([&] {
    target.Send(&handler, 1, new TrackedData(1, &deleted));
    returned = true;
  });
  // Gives the send time to be pending; any order gives the same outcome.
  rtc::Event(false, false).Wait(20);
  // Stop waits for the body, which is released first; the pending send is
  // then dropped.
  body.release.Set();
  target.Stop();
  sender.join();
  EXPECT_TRUE(returned);
  // A send that was pending is dropped by the stop, and one that came later meets a stopped
  // thread. Either way the handler does not run and the payload is deleted once.
  EXPECT_EQ(0u, handler.count());
  EXPECT_EQ(1, deleted.load());
}

TEST_F(RtThreadTest, SendWaitingWhenTheEngineThreadIsDestroyedReturns) {
  // Fills the main slot first; otherwise the thread below would become the main thread when it
  // calls current().
  RtThread::mainThread();
  rtc::Event wrapped(true, false);
  rtc::Event unwrap(true, false);
  RtThread* app_thread = nullptr;
  DestroyedListener listener;
  std::thread app([&] {
    // A wrapped application thread that does not pump its messages.
    app_thread = RtThread::current();
    // Connected before wrapped is set, so the listener is in place before the test permits the
    // unwrap.
    app_thread->SignalDestroyed.connect(&listener,
                                        &DestroyedListener::OnDestroyed);
    wrapped.Set();
    unwrap.Wait(kTimeoutMs);
    // Deletes the engine thread while a send may be waiting on it. What the adapter queued there
    // is dropped, which lets the sender return.
    RtThread::unwrapCurrentThread();
  });
  ASSERT_TRUE(wrapped.Wait(kTimeoutMs));
  ASSERT_NE(RtThread::mainThread(), app_thread);

  std::atomic<int> deleted(0);
  RecordingHandler handler;
  std::thread sender(
      [&] { app_thread->Send(&handler, 1, new TrackedData(1, &deleted)); });
  // Gives the send time to be pending; any order gives the same outcome.
  rtc::Event(false, false).Wait(20);
  unwrap.Set();
  sender.join();
  app.join();

  EXPECT_EQ(0u, handler.count());
  EXPECT_EQ(1, deleted.load());
  EXPECT_EQ(1, listener.count);
  EXPECT_EQ(app_thread, listener.last);
  // The wrapper outlives its engine thread and answers as one without.
  EXPECT_EQ(nullptr, app_thread->rtcThread());
  EXPECT_EQ("", app_thread->name());
  EXPECT_FALSE(app_thread->isRunning());
  // With no engine thread to take it, the post must still dispose of its payload, so the count
  // goes from 1 to 2.
  app_thread->Post(&handler, 2, new TrackedData(2, &deleted));
  EXPECT_EQ(2, deleted.load());
}

// Clearing.

TEST_F(RtThreadTest, ClearWithAListHandsOverTheHandlersMessagesInQueueOrder) {
  RtThread thread;  // not started: everything stays queued
  RecordingHandler mine;
  RecordingHandler other;
  std::atomic<int> deleted(0);
  thread.Post(&mine, 10, new TrackedData(1, &deleted));
  thread.Post(&other, 11, new TrackedData(2, &deleted));
  thread.Post(&mine, 12, new TrackedData(3, &deleted));
  // The long delay keeps this one among the delayed messages. Clear takes those after the queued
  // ones, hence the ids 10, 12, 13.
  thread.PostDelayed(kTimeoutMs, &mine, 13, new TrackedData(4, &deleted));

  std::list<RtMessage> removed;
  thread.Clear(&mine, static_cast<unsigned>(-1), &removed);
  ASSERT_EQ(3u, removed.size());
  std::vector<uint32_t> ids;
  std::vector<int> values;
  for (RtMessage& msg : removed) {
    EXPECT_EQ(&mine, msg.phandler);
    ids.push_back(msg.message_id);
    // The list holds the object given to Post, not the wrapping that travels through the queue, so
    // the downcast is valid.
    values.push_back(static_cast<TrackedData*>(msg.pdata)->value);
    // Clear passed ownership to the caller along with the list, so the payload has to be deleted
    // here.
    delete msg.pdata;
  }
  EXPECT_EQ((std::vector<uint32_t>{10, 12, 13}), ids);
  EXPECT_EQ((std::vector<int>{1, 3, 4}), values);

  // Starting only now shows that the other handler's message survived the clear and is still
  // delivered.
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(other.WaitFor(1));
  EXPECT_EQ(11u, other.received()[0].id);
  // Nothing is delivered after the stop, so the zero count below is final.
  thread.Stop();
  EXPECT_EQ(0u, mine.count());
}

TEST_F(RtThreadTest, ClearWithoutAListDeletesTheDataAndReleasesSenders) {
  // Outlives the thread, which deletes the message it still holds.
  std::atomic<int> deleted(0);
  RtThread target;
  BlockingRunnable body;
  ASSERT_TRUE(target.Start(&body));
  ASSERT_TRUE(body.entered.Wait(kTimeoutMs));

  RecordingHandler mine;
  RecordingHandler other;
  target.Post(&mine, 1, new TrackedData(1, &deleted));
  target.Post(&other, 2, new TrackedData(2, &deleted));
  std::thread sender(
      [&] { target.Send(&mine, 3, new TrackedData(3, &deleted)); });
  // The send is pending once a clear of it lets the sender go.
  for (int i = 0; i < kTimeoutMs && deleted.load() < 2; ++i) {
    // Repeated because a clear may run before the sender has queued its message. The post for mine
    // gives one deletion and the send the other, so the loop ends at 2.
    target.Clear(&mine);
    rtc::Event(false, false).Wait(1);
  }
  sender.join();
  EXPECT_EQ(2, deleted.load());
  EXPECT_EQ(0u, mine.count());

  body.release.Set();
  target.Stop();
  // The other handler's message was kept (and goes with the thread).
  EXPECT_EQ(2, deleted.load());
}

// Names, priorities and starting.

TEST_F(RtThreadTest, NameAndPriorityAreSetBeforeStartOnly) {
  RtThread thread;
  EXPECT_TRUE(thread.SetName("x", &thread));
  EXPECT_EQ("x", thread.name());
  EXPECT_EQ(RtThread::PRIORITY_NORMAL, thread.priority());
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.Start());

  EXPECT_FALSE(thread.SetName("y", nullptr));
  EXPECT_EQ("x", thread.name());

  // 5 lies outside the declared range of -1 to 2. The enum's fixed int type keeps the cast well
  // defined, so the refusal can be tested.
  EXPECT_FALSE(thread.SetPriority(static_cast<RtThread::Priority>(5)));
  EXPECT_EQ(RtThread::PRIORITY_NORMAL, thread.priority());
  // Unlike the name, a known priority is accepted while the thread runs.
  ASSERT_TRUE(thread.SetPriority(RtThread::PRIORITY_IDLE));
  EXPECT_EQ(RtThread::PRIORITY_IDLE, thread.priority());
  // On Linux this reads the nice value of the calling thread, so Send has to run it on the target.
  // PRIORITY_IDLE must show there as 19, the weakest value.
  auto nice_value = [] { return getpriority(PRIO_PROCESS, 0); };
  RtFunctorMessageHandler<int, decltype(nice_value)> probe(nice_value);
  thread.Send(&probe);
  EXPECT_EQ(19, probe.result());
}

TEST_F(RtThreadTest, ThreadWithoutEngineThreadAnswersEmpty) {
  // A thread whose engine thread went away behaves like one without.
  RtThread* app_thread = nullptr;
  RtThread::mainThread();
  std::thread other([&] {
    app_thread = RtThread::current();
    // Only the engine thread is deleted; the RtThread stays allocated, so app_thread remains
    // usable after the join.
    RtThread::unwrapCurrentThread();
  });
  other.join();
  ASSERT_NE(nullptr, app_thread);
  EXPECT_EQ("", app_thread->name());
  EXPECT_EQ(RtThread::PRIORITY_NORMAL, app_thread->priority());
  EXPECT_FALSE(app_thread->isRunning());
  EXPECT_FALSE(app_thread->SetName("z", nullptr));
  EXPECT_FALSE(app_thread->SetPriority(RtThread::PRIORITY_IDLE));
  EXPECT_FALSE(app_thread->Start());
  // These calls report nothing; the point is that they return without an engine thread.
  app_thread->Stop();
  app_thread->ClearInvoke(app_thread);
  RecordingHandler handler;
  app_thread->Send(&handler);
  app_thread->Clear(&handler);
  EXPECT_EQ(0u, handler.count());
}

// Destruction and shutdown.

TEST_F(RtThreadTest, DestroyingAThreadDisconnectsItsListenersUnnotified) {
  rtc::LogCapture capture(rtc::LS_INFO);
  DestroyedListener listener;
  RtThread* thread = new RtThread();
  ASSERT_TRUE(thread->Start());
  thread->SignalDestroyed.connect(&listener, &DestroyedListener::OnDestroyed);
  delete thread;
  // The empty:0 in the log line below shows that the listener was still connected, so the zero is
  // not due to an earlier disconnect.
  EXPECT_EQ(0, listener.count);
  EXPECT_TRUE(capture.Contains(
      "rtcbase::RtThread::~RtThread: owned=1,SignalDestroyed.empty:0 this="));
}

TEST_F(RtThreadTest, UninitEmitsMainDestroyedOnceStopsSdkAndCountsNothing) {
  RtThread* main = RtThread::mainThread();
  DestroyedListener listener;
  main->SignalDestroyed.connect(&listener, &DestroyedListener::OnDestroyed);
  QueueGoneListener sdk_gone;
  RtThread* sdk = RtThread::sdkThread();
  sdk->rtcThread()->SignalQueueDestroyed.connect(
      &sdk_gone, &QueueGoneListener::OnQueueDestroyed);
  // Messages still queued at shutdown go with their data.
  std::atomic<int> deleted(0);
  RecordingHandler handler;
  // Not deleted here, as UninitNyxBase deletes every RtThread, this one included.
  RtThread* idle = new RtThread();  // never started
  idle->Post(&handler, 1, new TrackedData(1, &deleted));
  idle->PostDelayed(kTimeoutMs, &handler, 2, new TrackedData(2, &deleted));
  main->Post(&handler, 3, new TrackedData(3, &deleted));

  rtc::LogCapture capture(rtc::LS_INFO);
  UninitNyxBase();
  EXPECT_EQ(1, listener.count);
  // The object is already deleted; only the pointer values are compared.
  EXPECT_EQ(main, listener.last);
  EXPECT_TRUE(sdk_gone.gone);
  // One queued and one delayed message on idle, plus one on the unpumped main thread, make 3.
  EXPECT_EQ(3, deleted.load());
  EXPECT_EQ(0u, handler.count());
  EXPECT_TRUE(capture.Contains("rtcbase::UninitNyxBase: begin..."));
  // The first three counters must read 0. The text stops after the last label, so that value is
  // not checked.
  EXPECT_TRUE(capture.Contains(
      "rtcbase::UninitNyxBase:  end. invoker:0,combine:0,msgdata:0,"
      "rtcmsgdata:"));

  // The layer starts over.
  RtThread* again = RtThread::mainThread();
  EXPECT_EQ("mainthread", again->name());
  EXPECT_TRUE(again->isCurrent());
  EXPECT_TRUE(RtThread::sdkThread()->isRunning());
}

TEST_F(RtThreadTest, ConcurrentWrappingGivesEachThreadOneWrapper) {
  RtThread* main = RtThread::mainThread();
  constexpr int kThreads = 8;
  // Sized up front, and each thread writes only its own index, so no lock is needed.
  std::vector<RtThread*> first(kThreads, nullptr);
  std::vector<RtThread*> second(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([i, &first, &second] {
      first[i] = RtThread::current();
      second[i] = RtThread::wrapCurrentThread();
      EXPECT_TRUE(first[i]->isCurrent());
      // The wrapper itself stays allocated, so a later thread cannot get the same address and the
      // set below can reach 8 entries.
      RtThread::unwrapCurrentThread();
    });
  }
  for (std::thread& t : threads)
    t.join();
  std::set<RtThread*> distinct(first.begin(), first.end());
  EXPECT_EQ(static_cast<size_t>(kThreads), distinct.size());
  EXPECT_EQ(0u, distinct.count(main));
  EXPECT_EQ(first, second);
}

TEST(RtThreadIdTest, IdTextIsTheHexadecimalThreadIdInBrackets) {
  char expected[32];
  // The outer spaces belong to the text: an id of 255 would read " [ff] ".
  snprintf(expected, sizeof(expected), " [%llx] ",
           static_cast<unsigned long long>(rtc::CurrentThreadId()));
  EXPECT_EQ(expected, GetCurThreadIdStr());
  EXPECT_EQ(static_cast<uint64_t>(rtc::CurrentThreadId()), GetCurThreadId());
}

}  // namespace
}  // namespace rtcbase
