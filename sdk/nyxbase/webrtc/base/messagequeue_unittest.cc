#include "webrtc/base/messagequeue.h"

#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/nullsocketserver.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

const uint32_t kWrap32 = 0xFFFFFFFFu;

// A payload that counts how many of its kind are alive.
class CountedData : public MessageData {
 public:
  explicit CountedData(int* live) : live_(live) { ++*live_; }
  ~CountedData() override { --*live_; }

 private:
  int* live_;
};

// Records the ids it receives.
class RecordingHandler : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    ids.push_back(msg->message_id);
    delete msg->pdata;
  }
  std::vector<uint32_t> ids;
};

// Stands for another object, as a handler bound to that object's method does.
class StandInHandler : public MessageHandler {
 public:
  explicit StandInHandler(void* object) : MessageHandler(object) {}
  void OnMessage(Message* msg) override { delete msg->pdata; }
};

// Takes every message that is due now and returns their ids.
std::vector<uint32_t> DrainIds(MessageQueue* queue) {
  std::vector<uint32_t> ids;
  Message msg;
  while (queue->Get(&msg, 0)) {
    ids.push_back(msg.message_id);
    delete msg.pdata;
  }
  return ids;
}

// Delivery order. Each step posts, moves the clock, or drains what is due.
struct OrderStep {
  enum Kind { kPost, kDelayed, kAt, kAdvance, kExpect } kind;
  int32_t value;  // delay, offset from the start for kAt, ms to advance
  uint32_t id;
  std::vector<uint32_t> expected;
};

struct OrderCase {
  const char* name;
  uint32_t start_ms;
  std::vector<OrderStep> steps;
};

OrderStep Post(uint32_t id) {
  return {OrderStep::kPost, 0, id, {}};
}
OrderStep Delayed(int32_t delay, uint32_t id) {
  return {OrderStep::kDelayed, delay, id, {}};
}
OrderStep At(int32_t offset, uint32_t id) {
  return {OrderStep::kAt, offset, id, {}};
}
OrderStep Advance(int32_t ms) {
  return {OrderStep::kAdvance, ms, 0, {}};
}
OrderStep Expect(std::vector<uint32_t> ids) {
  return {OrderStep::kExpect, 0, 0, ids};
}

class MessageQueueOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MessageQueueOrderTest, DeliversInOrder) {
  const OrderCase& c = GetParam();
  ScopedFakeClock clock(c.start_ms);
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler handler;
  int step_index = 0;
  for (const OrderStep& step : c.steps) {
    SCOPED_TRACE(step_index++);
    switch (step.kind) {
      case OrderStep::kPost:
        queue.Post(&handler, step.id);
        break;
      case OrderStep::kDelayed:
        queue.PostDelayed(step.value, &handler, step.id);
        break;
      case OrderStep::kAt:
        queue.PostAt(c.start_ms + static_cast<uint32_t>(step.value), &handler,
                     step.id);
        break;
      case OrderStep::kAdvance:
        clock.AdvanceMs(static_cast<uint32_t>(step.value));
        break;
      case OrderStep::kExpect:
        EXPECT_EQ(step.expected, DrainIds(&queue));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MessageQueueOrderTest,
    ::testing::Values(
        OrderCase{"PostsInArrivalOrder",
                  1000,
                  {Post(1), Post(2), Post(3), Expect({1, 2, 3})}},
        // A zero delay still goes through the delayed heap: it comes after
        // every plain post queued when Get runs, later ones included.
        OrderCase{"ZeroDelayAfterPlainPosts",
                  1000,
                  {Post(1), Delayed(0, 2), Post(3), Expect({1, 3, 2})}},
        OrderCase{"DelayedByDueTime",
                  1000,
                  {Delayed(30, 1), Delayed(10, 2), Delayed(20, 3), Expect({}),
                   Advance(10), Expect({2}), Advance(9), Expect({}), Advance(1),
                   Expect({3}), Advance(10), Expect({1})}},
        OrderCase{"EqualDueTimesBySequence",
                  1000,
                  {Delayed(10, 1), At(10, 2), Delayed(5, 3), Advance(5),
                   Delayed(5, 4), Advance(5), Expect({3, 1, 2, 4})}},
        OrderCase{"PostAtInThePastIsDueNow",
                  1000,
                  {At(-50, 1), Post(2), Expect({2, 1})}},
        // Due times past the 32-bit wrap sort after those before it, and the
        // earlier one is not held up behind the later one.
        OrderCase{
            "AcrossTheWrap",
            kWrap32 - 19,
            {Delayed(30, 1), Delayed(10, 2), At(25, 3), Advance(10),
             Expect({2}), Advance(15), Expect({3}), Advance(5), Expect({1})}},
        OrderCase{
            "ManyWrapsOfPendingTimers",
            kWrap32 - 4,
            {Delayed(2, 1), Delayed(6, 2), Delayed(4, 3), Advance(3),
             Expect({1}), Advance(2), Expect({3}), Advance(1), Expect({2})}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      return std::string(info.param.name);
    });

// Clearing: handler, identifier, every identifier, and stand-in handlers,
// across posted, delayed and peeked messages.
struct ClearCase {
  const char* name;
  int handler;  // 0 none (null), 1 or 2
  uint32_t id;
  std::vector<uint32_t> kept;
};

class MessageQueueClearTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(MessageQueueClearTest, RemovesWhatMatchesOrStandsIn) {
  const ClearCase& c = GetParam();
  ScopedFakeClock clock;
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h1;
  RecordingHandler h2;
  StandInHandler for_h1(&h1);
  int live = 0;
  // The tens digit of an id tells the handler (3: the stand-in for h1).
  queue.Post(&h1, 11, new CountedData(&live));
  queue.Post(&h2, 21, new CountedData(&live));
  queue.PostDelayed(5, &h1, 12, new CountedData(&live));
  queue.PostDelayed(5, &h2, 22, new CountedData(&live));
  queue.Post(&for_h1, 31, new CountedData(&live));
  queue.PostDelayed(5, &for_h1, 32, new CountedData(&live));
  queue.Post(&h2, 12, new CountedData(&live));
  // The first message is peeked and held.
  Message peeked;
  ASSERT_TRUE(queue.Peek(&peeked));
  ASSERT_EQ(11u, peeked.message_id);
  ASSERT_EQ(7u, queue.size());

  MessageHandler* handler = c.handler == 1   ? &h1
                            : c.handler == 2 ? &h2
                                             : nullptr;

  // The removed list receives the messages with their payloads.
  MessageList removed;
  queue.Clear(handler, c.id, &removed);
  EXPECT_EQ(7, live);
  for (Message& msg : removed)
    delete msg.pdata;
  EXPECT_EQ(static_cast<int>(c.kept.size()), live);

  clock.AdvanceMs(5);
  std::vector<uint32_t> kept = DrainIds(&queue);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(c.kept, kept);
  EXPECT_EQ(0, live);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MessageQueueClearTest,
    ::testing::Values(
        // A handler clears its own messages and those of its stand-in.
        ClearCase{"HandlerEveryId", 1, MQID_ANY, {12, 21, 22}},
        ClearCase{"HandlerOneId", 2, 12, {11, 12, 21, 22, 31, 32}},
        // The stand-in goes whatever the identifier.
        ClearCase{"HandlerIdAndStandIn", 1, 11, {12, 12, 21, 22}},
        ClearCase{"AnyHandlerOneId", 0, 12, {11, 21, 22, 31, 32}},
        ClearCase{"Everything", 0, MQID_ANY, {}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) {
      return std::string(info.param.name);
    });

TEST(MessageQueueTest, ClearWithoutListDeletesPayloads) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  int live = 0;
  queue.Post(&h, 1, new CountedData(&live));
  queue.PostDelayed(100, &h, 2, new CountedData(&live));
  queue.Clear(&h);
  EXPECT_EQ(0, live);
  EXPECT_TRUE(queue.empty());
}

TEST(MessageQueueTest, ClearIfTakesWhatThePredicateSelectsEverywhere) {
  // Even identifiers go, from the queue, the delayed heap and the peeked
  // slot; the heap keeps its order for what stays.
  ScopedFakeClock clock;
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  int live = 0;
  queue.Post(&h, 2, new CountedData(&live));  // peeked below
  queue.Post(&h, 1, new CountedData(&live));
  queue.PostDelayed(9, &h, 4, new CountedData(&live));
  queue.PostDelayed(7, &h, 5, new CountedData(&live));
  queue.PostDelayed(3, &h, 6, new CountedData(&live));
  queue.PostDelayed(5, &h, 3, new CountedData(&live));
  Message peeked;
  ASSERT_TRUE(queue.Peek(&peeked));
  MessageList removed;
  queue.ClearIf([](const Message& m) { return m.message_id % 2 == 0; },
                &removed);
  std::vector<uint32_t> removed_ids;
  for (Message& m : removed) {
    removed_ids.push_back(m.message_id);
    delete m.pdata;
  }
  std::sort(removed_ids.begin(), removed_ids.end());
  EXPECT_EQ((std::vector<uint32_t>{2, 4, 6}), removed_ids);
  EXPECT_EQ(3, live);
  clock.AdvanceMs(9);
  EXPECT_EQ((std::vector<uint32_t>{1, 3, 5}), DrainIds(&queue));
  EXPECT_EQ(0, live);

  // Without a list the payloads are deleted.
  queue.Post(&h, 8, new CountedData(&live));
  queue.ClearIf([](const Message&) { return true; });
  EXPECT_EQ(0, live);
  EXPECT_TRUE(queue.empty());
}

TEST(MessageQueueTest, PeekHoldsTheMessageForTheNextGet) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  Message msg;
  EXPECT_FALSE(queue.Peek(&msg, 0));
  queue.Post(&h, 1);
  queue.Post(&h, 2);
  ASSERT_TRUE(queue.Peek(&msg, 0));
  EXPECT_EQ(1u, msg.message_id);
  ASSERT_TRUE(queue.Peek(&msg, 0));
  EXPECT_EQ(1u, msg.message_id);
  EXPECT_EQ(2u, queue.size());
  ASSERT_TRUE(queue.Get(&msg, 0));
  EXPECT_EQ(1u, msg.message_id);
  ASSERT_TRUE(queue.Get(&msg, 0));
  EXPECT_EQ(2u, msg.message_id);
  EXPECT_FALSE(queue.Get(&msg, 0));
  EXPECT_FALSE(queue.Peek(&msg, 0));
}

TEST(MessageQueueTest, DisposeDeletesOnGetOrClearAndIgnoresNull) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  int live = 0;
  queue.Dispose(new CountedData(&live));
  queue.Dispose(static_cast<CountedData*>(nullptr));
  EXPECT_EQ(1u, queue.size());
  Message msg;
  // Consumed inside Get, never returned.
  EXPECT_FALSE(queue.Get(&msg, 0));
  EXPECT_EQ(0, live);

  queue.Dispose(new CountedData(&live));
  queue.Clear(nullptr);
  EXPECT_EQ(0, live);
}

TEST(MessageQueueTest, GetDelay) {
  ScopedFakeClock clock;
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  EXPECT_EQ(MessageQueue::kForever, queue.GetDelay());
  queue.PostDelayed(40, &h, 1);
  EXPECT_EQ(40, queue.GetDelay());
  clock.AdvanceMs(15);
  EXPECT_EQ(25, queue.GetDelay());
  clock.AdvanceMs(100);
  EXPECT_EQ(0, queue.GetDelay());  // Overdue.
  queue.Clear(nullptr);
  queue.Post(&h, 2);
  EXPECT_EQ(0, queue.GetDelay());
}

TEST(MessageQueueTest, PostsWhileQuittingAreDroppedWithTheirPayload) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  int live = 0;
  queue.Quit();
  EXPECT_TRUE(queue.IsQuitting());
  queue.Post(&h, 1, new CountedData(&live));
  queue.PostDelayed(5, &h, 2, new CountedData(&live));
  queue.PostAt(Time(), &h, 3, new CountedData(&live));
  queue.Dispose(new CountedData(&live));
  EXPECT_EQ(0, live);
  EXPECT_TRUE(queue.empty());

  queue.Restart();
  queue.Post(&h, 4);
  EXPECT_EQ(1u, queue.size());
}

TEST(MessageQueueTest, GetReturnsFalseOnceQuitWithNothingQueued) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  queue.Post(&h, 1);
  queue.Quit();
  Message msg;
  // What was queued before quitting is still handed out.
  EXPECT_TRUE(queue.Get(&msg));
  EXPECT_FALSE(queue.Get(&msg));
}

TEST(MessageQueueTest, DestructionDeletesPayloadsAndSignals) {
  int live = 0;
  RecordingHandler h;
  struct Listener : public sigslot::has_slots<> {
    void OnDestroyed() { ++calls; }
    int calls = 0;
  } listener;
  {
    NullSocketServer ss;
    MessageQueue queue(&ss);
    queue.SignalQueueDestroyed.connect(&listener, &Listener::OnDestroyed);
    queue.Post(&h, 1, new CountedData(&live));
    queue.PostDelayed(5, &h, 2, new CountedData(&live));
    queue.Dispose(new CountedData(&live));
  }
  EXPECT_EQ(0, live);
  EXPECT_EQ(1, listener.calls);
}

TEST(MessageQueueTest, HandlerDestructionClearsEveryQueue) {
  NullSocketServer ss1;
  NullSocketServer ss2;
  MessageQueue q1(&ss1);
  MessageQueue q2(&ss2);
  RecordingHandler keeper;
  int live = 0;
  {
    RecordingHandler doomed;
    q1.Post(&doomed, 1, new CountedData(&live));
    q2.PostDelayed(10, &doomed, 2, new CountedData(&live));
    q1.Post(&keeper, 3);
  }
  EXPECT_EQ(0, live);
  EXPECT_EQ(1u, q1.size());
  EXPECT_TRUE(q2.empty());
}

// A handler with state and a destructor of its own, as a network request
// is: its destruction passes through several levels of the class.
class OwningHandler : public MessageHandler {
 public:
  OwningHandler() : state_(256, 1) {}
  ~OwningHandler() override {
    // Some work of its own before the base's destructor clears the queues.
    int sum = 0;
    for (int v : state_)
      sum += v;
    state_.assign(1, sum);
  }
  void OnMessage(Message* msg) override { delete msg->pdata; }

 private:
  std::vector<int> state_;
};

// One thread destroys handlers whose messages wait in its queue while
// another destroys handlers of its own, each of which clears every queue of
// the process: that clearing must not look into a handler that is being
// destroyed elsewhere.
TEST(MessageQueueTest, HandlersDestroyedOnTwoThreadsAtOnce) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  int live = 0;
  std::atomic<bool> done(false);
  std::thread other([&done] {
    while (!done.load()) {
      RecordingHandler passing;
    }
  });
  std::deque<std::unique_ptr<OwningHandler>> pending;
  for (uint32_t i = 0; i < 3000; ++i) {
    pending.push_back(std::make_unique<OwningHandler>());
    queue.Post(pending.back().get(), i, new CountedData(&live));
    if (pending.size() > 4)
      pending.pop_front();
  }
  pending.clear();
  done.store(true);
  other.join();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(0, live);
}

TEST(MessageQueueTest, ClearAndCollectHandsOverThePayloads) {
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  int live = 0;
  queue.Post(&h, 1, new CountedData(&live));
  queue.PostDelayed(10, &h, 2, new CountedData(&live));
  MessageList removed;
  MessageQueueManager::ClearAndCollect(&h, &removed);
  ASSERT_EQ(2u, removed.size());
  EXPECT_EQ(2, live);
  DeleteMessagePayloads(&removed);
  EXPECT_EQ(0, live);
}

TEST(MessageQueueTest, LiveCountFollowsPayloads) {
  const int before = MessageData::LiveCount();
  {
    NullSocketServer ss;
    MessageQueue queue(&ss);
    RecordingHandler h;
    queue.Post(&h, 1, new TypedMessageData<int>(5));
    queue.Post(&h, 2, new DisposeData<std::string>(new std::string("x")));
    EXPECT_EQ(before + 2, MessageData::LiveCount());
  }
  EXPECT_EQ(before, MessageData::LiveCount());
}

// A late time-sensitive message is reported once, with the time since it
// was posted; one within the allowed latency is not.
struct LatenessCase {
  uint32_t start_ms;
  uint32_t taken_after_ms;
  const char* line;  // null: no warning
};

class MessageQueueLatenessTest : public ::testing::TestWithParam<LatenessCase> {
};

TEST_P(MessageQueueLatenessTest, WarnsOnlyWhenLate) {
  const LatenessCase& c = GetParam();
  ScopedFakeClock clock(c.start_ms);
  NullSocketServer ss;
  MessageQueue queue(&ss);
  RecordingHandler h;
  LogCapture capture(LS_WARNING);
  queue.Post(&h, 7, nullptr, true);
  clock.AdvanceMs(c.taken_after_ms);
  Message msg;
  ASSERT_TRUE(queue.Get(&msg, 0));
  if (c.line) {
    EXPECT_EQ(1u, capture.Count("rtc::MessageQueue::Get: "));
    EXPECT_TRUE(capture.Contains(c.line)) << capture.Text();
  } else {
    EXPECT_EQ(0u, capture.Count("rtc::MessageQueue::Get: ")) << capture.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MessageQueueLatenessTest,
    ::testing::Values(
        LatenessCase{1000, 200, "rtc::MessageQueue::Get: id: 7  delay: 200ms"},
        LatenessCase{1000, 150, nullptr},
        LatenessCase{1000, 151, "id: 7  delay: 151ms"},
        LatenessCase{kWrap32 - 100, 200, "id: 7  delay: 200ms"},
        LatenessCase{1000, 0, nullptr}));

}  // namespace
}  // namespace rtc
