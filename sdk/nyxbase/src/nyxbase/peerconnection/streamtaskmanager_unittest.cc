/*
 * Runs a StreamTaskManager through admission, hand-out, timeout and release, with a fake clock and
 * a session that records what becomes of the tasks. AsyncDoTask merges a new task with those of
 * the same medium; what stays waiting is handed out one at a time on the SDK thread. Tests steer
 * this with start() and stop(), with Tick() for the clock, and with Hold() and Release(), which
 * keep the worker inside a hand-out. Results are written on the worker, so a test passes a barrier
 * or waits on the session before reading them. Two tables cover the merge rules with a new queue
 * per case.
 */
#include "src/nyxbase/peerconnection/streamtaskmanager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/recording_task_session.h"
#include "src/nyxbase/peerconnection/testing/settable_resources.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakeRoom;
using testing::RecordingTaskSession;
using Names = std::vector<std::string>;

// The three media share a device id and differ by user, so a queue that compared devices alone
// would merge them and fail. Recorded names join user, device and operation: a publish of this one
// reads "u1cam:Pub".
const MediaId kCam("u1", "cam", MediaId::kVideo);
const MediaId kOther("u2", "cam", MediaId::kVideo);
const MediaId kThird("u3", "cam", MediaId::kVideo);

using Resources = testing::SettableResources;

// Counts the periodic checks.
class CountingQueue : public StreamTaskManager {
 public:
  CountingQueue(const rtcbase::scoped_refptr<StreamResourceManager>& rm,
                vexo::nyx::IRoom* room)
      : StreamTaskManager(rm, room) {}
  // Counts before the base class acts, so a check that finds nothing to do still counts, and an
  // unchanged count means that no check was delivered.
  void OnMessage(rtc::Message* msg) override {
    // The check is message 0; hand-outs and answers come as others.
    if (msg->message_id == 0)
      ++checks;
    StreamTaskManager::OnMessage(msg);
  }
  // Atomic because the worker writes it while the test thread reads it.
  std::atomic<int> checks{0};
};

using rtcbase::testing::SdkThreadBarrier;

class StreamTaskManagerTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  // The order follows the dependencies: the resources need the room, the queue needs both, and the
  // session connects to a finished queue. The queue is left stopped, so a test can line up tasks
  // before it calls start().
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    resources_ = new rtcbase::RefCountedObject<Resources>(&room_);
    queue_ = new rtcbase::RefCountedObject<CountingQueue>(resources_, &room_);
    session_.Connect(queue_.get());
  }
  void TearDown() override {
    // Comes first because a test that failed early may have left the worker held inside a
    // hand-out, and the barrier below would then wait for it in vain.
    session_.Release();
    queue_->stop();
    // Lets the worker finish what was already posted before the references go.
    SdkThreadBarrier();
    queue_ = nullptr;
    resources_ = nullptr;
    RtThreadLayerTest::TearDown();
  }

  // Moves the clock and lets the worker run what became due.
  void Tick(uint32_t ms) {
    clock_.AdvanceMs(ms);
    // The first barrier lets the due message run, the second lets the worker run what that message
    // posted in turn.
    SdkThreadBarrier();
    SdkThreadBarrier();
  }

  int32_t Admit(const rtcbase::scoped_refptr<MediaTask>& task,
                bool allowRepeat = false,
                bool toFront = false) {
    return queue_->AsyncDoTask(task, allowRepeat, toFront);
  }

  Names Waiting() {
    MediaTaskList all;
    queue_->TakeAllTasks(all);
    Names names;
    for (const auto& t : all) {
      names.push_back(RecordingTaskSession::Name(*t));
      queue_->AsyncDoTask(t, true, false);  // back, in order
    }
    return names;
  }

  // Starts 5000 ms below the 32-bit maximum, so a test that advances further carries its deadlines
  // and check times across zero.
  rtc::ScopedFakeClock clock_{0xFFFFFFFFu - 5000u};  // wraps in the tests
  FakeRoom room_;
  RecordingTaskSession session_;
  rtcbase::scoped_refptr<Resources> resources_;
  rtcbase::scoped_refptr<CountingQueue> queue_;
};

// One call of AsyncDoTask as table data. The kinds are 1 publish, 2 unpublish, 3 subscribe and 4
// unsubscribe.
struct Admission {
  int32_t kind;
  MediaId id;
  bool allowRepeat;
  bool toFront;
};

// What the resource check finds for the medium. In the table a local status of 2 is published and
// 1 is not; a remote status of 3 is subscribed and 0 is not.
struct ResourceState {
  int kind;  // 0: no resource
  int status;
  // Matters for a subscribe of an already subscribed medium: with 0 the expected code is 1015 and
  // two refusals are reported, with 1 it is 1021 and one refusal.
  int remotePubed;
};

struct AdmissionCase {
  const char* name;
  ResourceState resource;  // of kCam
  int32_t running;         // kind of kCam's running task, 0 none
  std::vector<Admission> before;
  Admission task;
  // Zero means accepted, not queued: a dropped repeat of the running task also returns 0 and
  // leaves nothing waiting.
  int32_t code;
  // Waiting tasks after the admission, front first. The running task is not among them.
  Names queue;
  // Expected for refused tasks too, since the rule is chosen and reported whether or not the
  // resource check then refuses.
  const char* message;  // the rule's report
  // When empty, the test also asserts that the resource check reported nothing at all.
  std::vector<const char*> refusals;  // the resource check's reports
  size_t cancelled;
};

// These texts are matched letter by letter with the task's own text appended directly, so their
// spelling, spaces and missing spaces are part of the expectation.
const char kNormal[] = "Do task as normal, task: ";
// Nothing of the medium runs but something waits: the waiting tasks are cleared and the new one
// takes their place. A waiting task of another medium does not trigger it.
const char kRule2[] =
    "pub wait -> (...) -> pub insert, insert it after clear the others.task:";
// The running publish will be undone by the waiting unpublish, so the new publish is needed to end
// up published, and both stay queued.
const char kRule3a[] =
    "pubing -> unpub wait -> pub insert, all task will be done one by "
    "one.task:";
const char kRule3b[] =
    "subing -> unsub wait -> sub insert, all task will be done one by "
    "one.task:";
// Unlike a repeated publish or subscribe, a repeated unsubscribe is not queued here: the running
// one already leads to the wanted state, so the waiting subscribe is cleared and the new task
// dropped.
const char kRule3c[] = "unsubing -> sub wait -> unsub insert, clear all.task:";
// Applies when the last waiting task is of the running task's kind and the new one is its
// opposite. With publish running and unpublish, publish waiting, both are cleared and just the new
// unpublish stays.
const char kRule4[] =
    "pubing -> unpub wait -> pub wait -> unpub insert, insert it after clear "
    "the others.task:";
// The new task repeats the running one and allowRepeat is false, so it is dropped along with
// whatever waits for the medium.
const char kRule5[] = "pubing -> pub insert, clear all of the task. task:";
// The new task is the opposite of the running one and must still follow it. It stays alone: a
// waiting subscribe is cleared, for example.
const char kRule6[] =
    "pubing -> (...) -> unpub insert, insert it after clear the others, task:";
// Reported for a repeat of the running task with allowRepeat set. The task is queued in spite of
// being a repeat, and replaces an earlier waiting repeat.
const char kRule7[] = "task is error, task:";

TEST_F(StreamTaskManagerTest, AdmissionMergesByTheRules) {
  const ResourceState none{0, 0, 0};
  // Note that sub has toFront set. This is why the case with a waiting unsubscribe expects
  // "u1cam:Sub" ahead of "u1cam:UnSub", while pub lands behind a waiting unpub.
  const Admission pub{1, kCam, false, false}, unpub{2, kCam, false, false},
      sub{3, kCam, false, true}, unsub{4, kCam, false, false};
  const AdmissionCase cases[] = {
      {"fresh publish", none, 0, {}, pub, 0, {"u1cam:Pub"}, kNormal, {}, 0},
      {"publish of a published medium", {kStreamLocal, 2, 0}, 0, {}, pub,
       1021, {}, kNormal, {"Media is allready pubed."}, 0},
      {"newer publish replaces the waiting one", none, 0, {pub}, pub, 0,
       {"u1cam:Pub"}, kRule2, {}, 1},
      {"unpublish replaces a waiting publish, unchecked", {kStreamLocal, 0, 0},
       0, {pub}, unpub, 0, {"u1cam:UnPub"}, kRule2, {}, 1},
      {"publish waits behind the unpublish of the running one", none, 1,
       {unpub}, pub, 0, {"u1cam:UnPub", "u1cam:Pub"}, kRule3a, {}, 0},
      {"subscribe waits behind the unsubscribe of the running one", none, 3,
       {unsub}, sub, 0, {"u1cam:Sub", "u1cam:UnSub"}, kRule3b, {}, 0},
      {"running unsubscribe repeated cancels the waiting subscribe", none, 4,
       {sub}, unsub, 0, {}, kRule3c, {}, 1},
      {"unpublish clears pub and unpub behind the running publish", none, 1,
       {unpub, pub}, unpub, 0, {"u1cam:UnPub"}, kRule4, {}, 2},
      {"repeat of the running publish is dropped", none, 1, {}, pub, 0, {},
       kRule5, {}, 0},
      {"repeat of the running publish cancels what waits", none, 1,
       {unpub, pub}, pub, 0, {}, kRule5, {}, 2},
      {"unpublish of the running publish", none, 1, {}, unpub, 0,
       {"u1cam:UnPub"}, kRule6, {}, 0},
      {"unpublish of the running publish replaces what waits", none, 1, {sub},
       unpub, 0, {"u1cam:UnPub"}, kRule6, {}, 1},
      {"peer repeat of the running subscribe", none, 3, {},
       {3, kCam, true, false}, 0, {"u1cam:Sub"}, kRule7, {}, 0},
      {"peer repeat replaces the waiting repeat", none, 3,
       {{3, kCam, true, false}}, {3, kCam, true, false}, 0, {"u1cam:Sub"},
       kRule7, {}, 1},
      {"toFront goes ahead of other media", none, 0, {{1, kOther, false, false}},
       sub, 0, {"u1cam:Sub", "u2cam:Pub"}, kNormal, {}, 0},
      {"subscribe of a subscribed medium no longer published",
       {kStreamRemote, 3, 0}, 0, {}, sub, 1015, {}, kNormal,
       {"Remote Media is allready subed.",
        "Remote Media is not pubed. Can't sub a unpud media."}, 0},
      {"subscribe of a subscribed, published medium", {kStreamRemote, 3, 1},
       0, {}, sub, 1021, {}, kNormal, {"Remote Media is allready subed."}, 0},
      {"unsubscribe of a medium not subscribed", {kStreamRemote, 0, 1}, 0, {},
       unsub, 1021, {}, kNormal,
       {"Remote Media is not subed. Can't unsub a unsubed media."}, 0},
      {"unpublish of an unpublished medium", {kStreamLocal, 1, 0}, 0, {},
       unpub, 1021, {}, kNormal, {"Media is not pubed."}, 0},
      {"subscribe without a resource", none, 0, {}, sub, 0, {"u1cam:Sub"},
       kNormal, {}, 0},
  };
  for (const AdmissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRoom room;
    rtcbase::scoped_refptr<Resources> resources(
        new rtcbase::RefCountedObject<Resources>(&room));
    auto queue = StreamTaskManager::Create(resources, &room);
    RecordingTaskSession session;
    session.Connect(queue.get());
    if (c.running) {
      // Must precede start(), or the task could be finished before the case gets to admit anything
      // against it.
      session.Hold();
      queue->start();
      ASSERT_EQ(0, queue->AsyncDoTask(CreateMediaTask(kCam, c.running, 7000),
                                      false, false));
      ASSERT_TRUE(session.WaitUntilHeld());
      // The held task stays the running one, but nothing further is handed out once it is
      // released, so the waiting list can be compared undisturbed.
      queue->stop();
    }
    for (const Admission& a : c.before) {
      ASSERT_EQ(0, queue->AsyncDoTask(CreateMediaTask(a.id, a.kind, 7000),
                                      a.allowRepeat, a.toFront));
    }
    // Put in after the earlier admissions, so that those are judged without a resource and just
    // the tested task meets it.
    if (c.resource.kind)
      resources->Put(kCam, c.resource.kind, c.resource.status,
                     c.resource.remotePubed);
    // Drops the reports of the setup, so the checks below, the one for no resource report
    // included, concern the tested admission alone.
    room.Clear();
    auto task = CreateMediaTask(c.task.id, c.task.kind, 7000);
    EXPECT_EQ(c.code,
              queue->AsyncDoTask(task, c.task.allowRepeat, c.task.toFront));
    MediaTaskList all;
    // Empties the queue before the release, which leaves the running task as the one that can
    // still be done.
    queue->TakeAllTasks(all);
    Names names;
    for (const auto& t : all)
      names.push_back(RecordingTaskSession::Name(*t));
    EXPECT_EQ(c.queue, names);
    EXPECT_TRUE(room.Contains(std::string("rtcimp::StreamTaskManager::"
                                          "AsyncDoTask:") +
                                  c.message + task->toString(),
                              2));
    for (const char* refusal : c.refusals) {
      EXPECT_TRUE(room.Contains(
          "rtcimp::StreamTaskManager::CheckOptByResource:" + task->toString() +
              refusal,
          3))
          << refusal;
    }
    if (c.refusals.empty()) {
      EXPECT_FALSE(room.Contains("CheckOptByResource"));
    }
    session.Release();
    if (c.running) {
      ASSERT_TRUE(session.WaitForDone(1));
    }
    // Cleared tasks are answered on the worker, so their count is final only after it has run.
    SdkThreadBarrier();
    EXPECT_EQ(c.cancelled, session.cleared().size());
    EXPECT_TRUE(session.timedOut().empty());
    EXPECT_EQ(c.running ? 1u : 0u, session.done().size());
    // The session and queue are local to this round; the worker must be through with them before
    // they leave scope.
    queue->stop();
    SdkThreadBarrier();
  }
}

struct OutcomeCase {
  const char* name;
  // Here the queue is not stopped again after the running task is held. The blocked worker itself
  // keeps the later tasks waiting; with 0 the queue has not been started yet.
  int32_t running;  // kind of kCam's running task, 0 none
  std::vector<Admission> before;
  // Tasks marked engineMade expect no outcome when they are replaced, so they count neither in
  // cleared nor as answered.
  bool beforeEngineMade;  // the waiting tasks are the engine's own
  Admission task;
  const char* message;
  // Counts the tasks that come back as cleared. With publish running and unpublish, publish
  // waiting, a new unpublish clears 2, while the running and the new task come back in another
  // way.
  size_t cleared;
  // The new task is dropped as a repeat of the running one, which answers.
  bool dropped = false;
};

// Whatever an admission does to the waiting tasks, each request that was
// queued comes back exactly once (performed, timed out or cleared), and
// the engine's own requests are cleared without an answer.
TEST_F(StreamTaskManagerTest, EveryQueuedRequestGetsOneOutcome) {
  const Admission pub{1, kCam, false, false}, unpub{2, kCam, false, false},
      sub{3, kCam, false, true}, unsub{4, kCam, false, false},
      peerSub{3, kCam, true, false};
  const OutcomeCase cases[] = {
      {"newer publish replaces the waiting one", 0, {pub}, false, pub, kRule2,
       1},
      {"unsubscribe replaces waiting subscribe and unsubscribe", 0,
       {sub, unsub}, false, unsub, kRule2, 2},
      {"the engine's own waiting subscribe is replaced silently", 0, {sub},
       true, unsub, kRule2, 0},
      {"unpublish clears pub and unpub behind the running publish", 1,
       {unpub, pub}, false, unpub, kRule4, 2},
      {"publish clears the peer's unpublish behind the running one", 2,
       {{2, kCam, true, false}}, false, pub, kRule4, 1},
      {"unpublish of the running publish replaces a waiting subscribe", 1,
       {sub}, false, unpub, kRule6, 1},
      {"subscribe of the running unsubscribe replaces the engine's own", 4,
       {pub}, true, sub, kRule6, 0},
      {"peer repeat replaces the waiting repeat", 3, {peerSub}, false, peerSub,
       kRule7, 1},
      {"running unsubscribe repeated cancels the waiting subscribe", 4, {sub},
       false, unsub, kRule3c, 1, true},
      {"repeat of the running publish cancels what waits", 1, {unpub, pub},
       false, pub, kRule5, 2, true},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRoom room;
    rtcbase::scoped_refptr<Resources> resources(
        new rtcbase::RefCountedObject<Resources>(&room));
    auto queue = StreamTaskManager::Create(resources, &room);
    RecordingTaskSession session;
    session.Connect(queue.get());
    // Tasks in asked must have one outcome, those in own none. Holding references also keeps the
    // addresses from being reused, which matters because OutcomesOf looks tasks up by pointer.
    std::vector<rtcbase::scoped_refptr<MediaTask>> asked, own;
    if (c.running) {
      session.Hold();
      queue->start();
      auto running = CreateMediaTask(kCam, c.running, 7000);
      asked.push_back(running);
      ASSERT_EQ(0, queue->AsyncDoTask(running, false, false));
      ASSERT_TRUE(session.WaitUntilHeld());
    }
    for (const Admission& a : c.before) {
      auto t = CreateMediaTask(a.id, a.kind, 7000);
      t->engineMade = c.beforeEngineMade;
      (c.beforeEngineMade ? own : asked).push_back(t);
      ASSERT_EQ(0, queue->AsyncDoTask(t, a.allowRepeat, a.toFront));
    }
    room.Clear();
    auto task = CreateMediaTask(c.task.id, c.task.kind, 7000);
    EXPECT_EQ(0, queue->AsyncDoTask(task, c.task.allowRepeat, c.task.toFront));
    (c.dropped ? own : asked).push_back(task);
    EXPECT_TRUE(room.Contains(std::string("rtcimp::StreamTaskManager::"
                                          "AsyncDoTask:") +
                                  c.message + task->toString(),
                              2));
    // Release comes first so that the worker can move again. The start then serves the cases
    // without a running task, and for the others repeats a start already made.
    session.Release();
    queue->start();
    // Past every deadline, so that what still waits times out if it is
    // not handed out first.
    for (int i = 0; i < 80; ++i)
      Tick(100);
    queue->stop();
    SdkThreadBarrier();
    for (const auto& t : asked)
      EXPECT_EQ(1u, session.OutcomesOf(t.get())) << t->toString();
    for (const auto& t : own)
      EXPECT_EQ(0u, session.OutcomesOf(t.get())) << t->toString();
    // Together with the single outcome per request this shows which way the tasks went: a task
    // that was performed instead of cleared would pass the loops above but not this.
    EXPECT_EQ(c.cleared, session.cleared().size());
    for (const auto& o : session.cleared())
      EXPECT_EQ(GetSdkThread(), o.thread);
  }
}

TEST_F(StreamTaskManagerTest, RefusalIsLoggedWithTheFailedLine) {
  resources_->Put(kCam, kStreamLocal, StreamStatus_pubed, 0);
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_EQ(1021, Admit(CreateMediaTask(kCam, 1, 7000)));
  // The words "PubMedia" come from two texts joined without a space: the task's text ends in "task
  // = Pub" and the refusal starts with "Media".
  EXPECT_TRUE(log.Contains(
      "rtcimp::StreamTaskManager::CheckOptByResource: userId = u1, deviceId = "
      "cam, type = video, task = PubMedia is allready pubed. this="))
      << log.Text();
  EXPECT_TRUE(log.Contains(
      ", rtcimp::StreamTaskManager::AsyncDoTask Failed: (RT_FAILED(rv))"));
  EXPECT_TRUE(log.Contains("rtcimp::StreamTaskManager::AsyncDoTask: Do task "
                           "as normal, task: userId = u1"));
  Tick(1000);
  EXPECT_TRUE(session_.done().empty());
}

TEST_F(StreamTaskManagerTest, HandsOutOneAtATimeOnTheWorkerAfterStart) {
  rtc::LogCapture log(rtc::LS_WARNING);
  // The publish goes to the back, then each subscribe goes to the front, so the expected order is
  // u3, u2, u1.
  EXPECT_EQ(0, Admit(CreateMediaTask(kCam, 1, 7000)));
  EXPECT_EQ(0, Admit(CreateSubscribeCameraTask(kOther, 0, 4, 7000), false,
                     true));
  EXPECT_EQ(0, Admit(CreateSubscribeCameraTask(kThird, 0, 4, 7000), false,
                     true));
  // Stays below the 7000 ms deadlines and brings the clock to its maximum, so the 100 ms to the
  // first check after the start span the wrap.
  Tick(5000);
  EXPECT_TRUE(session_.done().empty());
  EXPECT_TRUE(log.Contains(": rtcimp::StreamTaskManager::HandleOpt: operator "
                           "not start."));

  queue_->start();
  // Pins the delay from start() to the first check: nothing after 99 ms, one task at 100 ms.
  Tick(99);
  EXPECT_TRUE(session_.done().empty());
  Tick(1);
  EXPECT_EQ(Names{"u3cam:Sub"}, RecordingTaskSession::Names(session_.done()));
  Tick(100);
  Tick(100);
  EXPECT_EQ((Names{"u3cam:Sub", "u2cam:Sub", "u1cam:Pub"}),
            RecordingTaskSession::Names(session_.done()));
  for (const auto& o : session_.done())
    EXPECT_EQ(GetSdkThread(), o.thread);
  EXPECT_TRUE(session_.timedOut().empty());
}

TEST_F(StreamTaskManagerTest, AdmissionToAnIdleQueueHandsOutAfterReturning) {
  queue_->start();
  // Starts at a value the session cannot have, so that a lambda that did not run is not taken for
  // an empty result.
  size_t inside = 99;
  // Admits on the worker itself, where a direct hand-out would show at once. The count of 0 shows
  // that the hand-out is posted and runs after the caller has returned.
  GetSdkThread()->Invoke<void>([&] {
    EXPECT_EQ(0, Admit(CreateMediaTask(kCam, 1, 7000)));
    inside = session_.done().size();
  });
  EXPECT_EQ(0u, inside);
  // The clock is not moved: a started, idle queue hands out at once and does not wait for a check.
  SdkThreadBarrier();
  EXPECT_EQ(Names{"u1cam:Pub"}, RecordingTaskSession::Names(session_.done()));
}

TEST_F(StreamTaskManagerTest, LateTasksTimeOutButTheHandedOutOneRuns) {
  Admit(CreateMediaTask(kCam, 1, 7000));
  Admit(CreateMediaTask(kOther, 3, 7000));
  Admit(CreateRecoverAllPublishMediasTask());
  Admit(CreateMediaTask(kThird, 4, 9000));
  Tick(8000);  // across the clock's wrap
  EXPECT_TRUE(session_.timedOut().empty());  // stopped: nothing times out
  queue_->start();
  // At 8100 ms the first three tasks are late. The front one is handed out all the same, the two
  // behind it time out, and the unsubscribe with its 9000 ms goes on to the next check.
  Tick(100);
  EXPECT_EQ(Names{"u1cam:Pub"}, RecordingTaskSession::Names(session_.done()));
  EXPECT_EQ((Names{"u2cam:Sub", ":RecoverAllPublishMedias"}),
            RecordingTaskSession::Names(session_.timedOut()));
  Tick(100);
  EXPECT_EQ((Names{"u1cam:Pub", "u3cam:UnSub"}),
            RecordingTaskSession::Names(session_.done()));
  for (const auto& o : session_.timedOut())
    EXPECT_EQ(GetSdkThread(), o.thread);
}

TEST_F(StreamTaskManagerTest, HandlerThatStopsFinishesItsTaskAndHoldsTheRest) {
  // From another thread that the handler waits for: the queue holds no lock
  // while the handler runs.
  session_.set_on_task([this](MediaTask* t) {
    // Without this the later tasks would stop the queue too and the restart below would not get
    // through them.
    if (t->mediaId.userId != "u1")
      return;
    // Joined inside the handler, so a lock held by the queue during the hand-out would end in a
    // deadlock here.
    std::thread([this] {
      queue_->stop();
      EXPECT_EQ(0, Admit(CreateMediaTask(kThird, 1, 7000)));
    }).join();
  });
  Admit(CreateMediaTask(kCam, 1, 7000));
  Admit(CreateMediaTask(kOther, 1, 7000));
  queue_->start();
  Tick(100);
  EXPECT_EQ(Names{"u1cam:Pub"}, RecordingTaskSession::Names(session_.done()));
  Tick(1000);
  Tick(1000);
  EXPECT_EQ(1u, session_.done().size());
  // The stop leaves waiting tasks in place. About 2100 ms have passed, well within their
  // deadlines, so they can be resumed.
  EXPECT_TRUE(queue_->isTaskWaiting(kOther, "pub"));
  EXPECT_FALSE(queue_->isTaskOngoing(kOther, "pub"));
  queue_->start();
  Tick(100);
  Tick(100);
  EXPECT_EQ((Names{"u1cam:Pub", "u2cam:Pub", "u3cam:Pub"}),
            RecordingTaskSession::Names(session_.done()));
}

TEST_F(StreamTaskManagerTest, HandlerMayAdmitAndQueryFromInside) {
  session_.set_on_task([this](MediaTask* t) {
    // The publish admitted here comes through the same handler later and must not admit another.
    if (t->optType == MediaOptType_RecoverAllPublishMedias) {
      EXPECT_TRUE(queue_->isTaskOngoing(MediaId(), "pub") == false);
      EXPECT_EQ(0, Admit(CreateMediaTask(kCam, 1, 7000)));
      EXPECT_TRUE(queue_->isTaskWaiting(kCam, "pub"));
    }
  });
  queue_->start();
  Admit(CreateRecoverAllPublishMediasTask());
  SdkThreadBarrier();
  EXPECT_EQ(Names{":RecoverAllPublishMedias"},
            RecordingTaskSession::Names(session_.done()));
  Tick(100);  // admitted during a hand-out: the next check
  EXPECT_EQ((Names{":RecoverAllPublishMedias", "u1cam:Pub"}),
            RecordingTaskSession::Names(session_.done()));
}

TEST_F(StreamTaskManagerTest, SubscriptionLevelFollowsWhileWaitingOrRunning) {
  Admit(CreateSubscribeCameraTask(kCam, 0, 1, 7000), false, true);
  // Goes in front of the camera subscribe, which is why the level is looked up at index 1 below.
  Admit(CreateMediaTask(kOther, 3, 7000), false, true);
  // Quality 0 is not taken, even though the task is there and has a level.
  EXPECT_FALSE(queue_->HandleSubVideoQuality(kCam, 0));
  EXPECT_FALSE(queue_->HandleSubVideoQuality(kOther, 3));  // no level to set
  EXPECT_FALSE(queue_->HandleSubVideoQuality(kThird, 3));
  EXPECT_TRUE(queue_->HandleSubVideoQuality(kCam, 3));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::StreamTaskManager::HandleSubVideoQuality:mediaId=cam,quality=3",
      2));
  queue_->start();
  Tick(100);
  Tick(100);
  ASSERT_EQ(2u, session_.done().size());
  EXPECT_EQ(3, session_.done()[1].level);

  // Running: held inside the hand-out while the level changes.
  session_.Hold();
  // The queue is started and idle by now, so this is handed out without a tick and the worker
  // stops at the hold.
  Admit(CreateSubscribeCameraTask(kThird, 0, 1, 7000));
  ASSERT_TRUE(session_.WaitUntilHeld());
  EXPECT_TRUE(queue_->HandleSubVideoQuality(kThird, 2));
  EXPECT_TRUE(room_.Contains("HandleSubVideoQuality:cur mediaId=cam,quality=2"));
  session_.Release();
  ASSERT_TRUE(session_.WaitForDone(3));
  // The new level arrives although the task had been handed out with level 1: the change is made
  // to the running task itself, and the session records it after the hold.
  EXPECT_EQ(2, session_.done()[2].level);
}

TEST_F(StreamTaskManagerTest, QueriesAndTakeAll) {
  Admit(CreateMediaTask(kCam, 1, 7000));
  Admit(CreateMediaTask(kOther, 4, 7000));
  Admit(CreateMediaTask(kThird, 3, 7000), false, true);
  EXPECT_TRUE(queue_->isTaskWaiting(kCam, "pub"));
  // Operation names are compared with case.
  EXPECT_FALSE(queue_->isTaskWaiting(kCam, "Pub"));
  EXPECT_FALSE(queue_->isTaskWaiting(kCam, "unpub"));
  EXPECT_TRUE(queue_->isTaskWaiting(MediaId("u1", "cam", 3), "pub"));
  EXPECT_FALSE(queue_->isTaskOngoing(kCam, "pub"));
  MediaTaskList all;
  // Takes the tasks out in queue order, which is why the start below has nothing to hand out.
  queue_->TakeAllTasks(all);
  Names names;
  for (const auto& t : all)
    names.push_back(RecordingTaskSession::Name(*t));
  EXPECT_EQ((Names{"u3cam:Sub", "u1cam:Pub", "u2cam:UnSub"}), names);
  EXPECT_FALSE(queue_->isTaskWaiting(kCam, "pub"));
  queue_->start();
  Tick(1000);
  EXPECT_TRUE(session_.done().empty());

  session_.Hold();
  Admit(CreateMediaTask(kCam, 1, 7000));
  ASSERT_TRUE(session_.WaitUntilHeld());
  // A task leaves the waiting list when its hand-out begins, so it is ongoing or waiting but not
  // both.
  EXPECT_TRUE(queue_->isTaskOngoing(kCam, "pub"));
  EXPECT_FALSE(queue_->isTaskWaiting(kCam, "pub"));
  session_.Release();
  ASSERT_TRUE(session_.WaitForDone(1));
}

TEST_F(StreamTaskManagerTest, RepeatedStartKeepsOneChainOfChecks) {
  queue_->start();
  queue_->start();
  queue_->start();
  // Three chains would deliver three checks here. An idle queue checks once in this 1000 ms step.
  Tick(1000);
  EXPECT_EQ(1, queue_->checks.load());
  Tick(1000);
  EXPECT_EQ(2, queue_->checks.load());
  queue_->stop();
  Tick(1000);
  Tick(1000);
  EXPECT_EQ(2, queue_->checks.load());
  // Waiting tasks bring the next check to 100 ms.
  Admit(CreateMediaTask(kCam, 1, 7000));
  Admit(CreateMediaTask(kOther, 1, 7000));
  SdkThreadBarrier();  // their hand-outs find the queue stopped
  // Has to follow the barrier: a hand-out message still pending at this point would find the queue
  // started and hand out a task ahead of the check counted below.
  queue_->start();
  Tick(100);
  EXPECT_EQ(3, queue_->checks.load());
  EXPECT_EQ(1u, session_.done().size());
  Tick(100);
  EXPECT_EQ(2u, session_.done().size());
}

TEST_F(StreamTaskManagerTest, SubscribeRequestTaskCarriesTheRequest) {
  rtc::LogCapture log(rtc::LS_INFO);
  auto task = StreamTaskManager::CreateSubscribeReqTask(kCam, "offer", 5000);
  P2PSubscribeReqTask* req = AsP2PSubscribeReqTask(task.get());
  ASSERT_NE(nullptr, req);
  EXPECT_EQ("offer", req->request);
  EXPECT_TRUE(log.Contains("rtcimp::StreamTaskManager::CreateSubscribeReqTask: "
                           "MediaId : userId = u1, deviceId = cam, type = "
                           "video"));
  // Creating the task does not admit it.
  EXPECT_FALSE(queue_->isTaskWaiting(kCam, "sub"));
}

// Admissions from three threads while the worker hands out, a fourth
// thread stops and starts the queue, and the handler itself stops it, admits
// and changes levels. Run under ThreadSanitizer; it must end, and every
// task must come out on the worker.
// The last reference may go on any thread, also while the worker waits for
// that thread, and inside a hand-out.
TEST_F(StreamTaskManagerTest, TheLastReferenceGoesWithoutWaitingOnTheWorker) {
  const char kGone[] = "rtcimp::StreamTaskManager::~StreamTaskManager";
  {
    // Work is pending for the queue when it goes.
    rtcbase::scoped_refptr<StreamTaskManager> queue =
        StreamTaskManager::Create(resources_, &room_);
    queue->start();
    queue->AsyncDoTask(CreateMediaTask(kCam, 1, 7000), false, false);
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool waiting = false;
    bool freed_in_time = false;
    std::thread worker([&] {
      GetSdkThread()->Invoke<void>([&] {
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        changed.notify_all();
        // Bounded, so that a release waiting on this thread fails the test
        // rather than hanging it.
        freed_in_time = changed.wait_for(lock, std::chrono::seconds(10),
                                         [&] { return released; });
      });
    });
    {
      std::unique_lock<std::mutex> lock(mutex);
      // Makes sure the worker is occupied before the last reference goes; otherwise the release
      // might not meet a blocked worker.
      changed.wait(lock, [&] { return waiting; });
    }
    queue->stop();
    // If the release waited for the worker it would return only after the ten seconds, with
    // released still false, and freed_in_time would be false.
    queue = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
      changed.notify_all();
    }
    worker.join();
    SdkThreadBarrier();
    EXPECT_TRUE(freed_in_time);
  }
  {
    // A handler drops the last reference: the queue stays until the
    // hand-out is over.
    rtcbase::scoped_refptr<StreamTaskManager> queue =
        StreamTaskManager::Create(resources_, &room_);
    RecordingTaskSession session;
    session.Connect(queue.get());
    rtc::LogCapture log(rtc::LS_INFO);
    // Starts as true so that a handler that never ran fails the test as well.
    bool gone_inside = true;
    session.set_on_task([&](MediaTask*) {
      queue->stop();
      queue = nullptr;
      gone_inside = log.Contains(kGone);
    });
    queue->start();
    queue->AsyncDoTask(CreateMediaTask(kCam, 1, 7000), false, false);
    // The first barrier covers the hand-out, the second anything posted as it ends, before the log
    // is searched for the destructor's line.
    SdkThreadBarrier();
    SdkThreadBarrier();
    ASSERT_EQ(1u, session.done().size());
    EXPECT_FALSE(gone_inside);
    EXPECT_TRUE(log.Contains(kGone));
  }
}

TEST_F(StreamTaskManagerTest, AdmissionsFromThreadsWhileStartAndStopRun) {
  std::atomic<int> handled{0};
  session_.set_on_task([this, &handled](MediaTask* t) {
    const int n = ++handled;
    if (n % 7 == 0)
      queue_->stop();
    // Each fifth task asks for its own opposite with a 50 ms deadline, shorter than the 100 ms
    // checks, so timeouts can mix with the hand-outs.
    if (n % 5 == 0)
      Admit(CreateMediaTask(t->mediaId, oppositeMediaOptType(t->optType), 50));
    queue_->HandleSubVideoQuality(t->mediaId, 2);
  });
  queue_->start();
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int k = 0; k < 3; ++k) {
    threads.emplace_back([this, k, &go] {
      while (!go.load()) {
      }
      for (int i = 0; i < 300; ++i) {
        // User and kind both follow i % 4, so these threads give each medium a single kind: i = 5
        // yields u1 and kind 2. The opposite kinds come from the handler.
        const MediaId id("u" + std::to_string(i % 4), "cam" + std::to_string(k),
                         MediaId::kVideo);
        const int kind = 1 + (i % 4);
        auto task = kind == 3 ? CreateSubscribeCameraTask(id, 0, 1, 7000)
                              : CreateMediaTask(id, kind, 7000);
        // The result is not checked, since the tasks it merges with depend on how the threads
        // interleave.
        Admit(task, i % 3 == 0, i % 2 == 0);
        queue_->isTaskWaiting(id, "pub");
        queue_->HandleSubVideoQuality(id, 3);
      }
    });
  }
  threads.emplace_back([this, &go] {
    while (!go.load()) {
    }
    for (int i = 0; i < 200; ++i) {
      // Called in each round because the handler, or this thread in an earlier round, may have
      // stopped the queue.
      queue_->start();
      Tick(100);
      if (i % 3 == 0)
        queue_->stop();
    }
  });
  // Lets the four threads begin together, so that their calls overlap.
  go = true;
  for (std::thread& t : threads)
    t.join();
  queue_->start();
  for (int i = 0; i < 50 && queue_->isTaskWaiting(kCam, "pub"); ++i)
    Tick(100);
  queue_->stop();
  // After the stop and this barrier the worker no longer adds results, so the lists can be read
  // without a lock.
  SdkThreadBarrier();
  EXPECT_GT(handled.load(), 0);
  for (const auto& o : session_.done())
    EXPECT_EQ(GetSdkThread(), o.thread);
  for (const auto& o : session_.timedOut())
    EXPECT_EQ(GetSdkThread(), o.thread);
}

}  // namespace
}  // namespace rtcimp
