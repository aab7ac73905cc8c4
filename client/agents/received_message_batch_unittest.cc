// Received messages handed from producing threads to the GUI thread in
// batches: each delivered once, in the order added, on the GUI thread,
// with one posted call per batch, and none stranded once the producers
// are done.

#include "agents/received_message_batch.h"

#include "agents/im_callback_blocks.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "gtest/gtest.h"

namespace {

// A record of |producer|'s |n|th message, reused by the next call: the
// batch copies it at once, as the library expects.
const MXMessageInfo* Numbered(int producer, int n) {
  thread_local std::unique_ptr<MXMessageInfo> record = [] {
    std::unique_ptr<MXMessageInfo> r(new MXMessageInfo);
    std::memset(r.get(), 0, sizeof(MXMessageInfo));
    return r;
  }();
  record->msgType = producer;
  std::snprintf(record->msgId, sizeof(record->msgId), "%d", n);
  return record.get();
}

// Counts the events of the application's own types delivered, to any
// object: here, the batch's calls.
class PostedCalls : public QObject {
 public:
  PostedCalls() { qApp->installEventFilter(this); }
  ~PostedCalls() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser)
      ++count;
    return false;
  }
  int count = 0;
};

struct Delivered {
  int producer;
  int n;
  bool onGuiThread;
};

class ReceivedMessageBatchTest : public ::testing::Test {
 protected:
  ReceivedMessageBatchTest()
      : batch([this](const ChatMsgData& msg) {
          delivered.push_back({msg.msgType(), msg.msgId().toInt(),
                               QThread::currentThread() == qApp->thread()});
          if (onDeliver)
            onDeliver(msg);
        }) {}
  void TearDown() override { QCoreApplication::processEvents(); }

  // Runs |count| producers, each adding |perProducer| numbered messages,
  // and waits for them: nothing is delivered meanwhile.
  void Produce(int count, int perProducer) {
    std::vector<std::thread> producers;
    for (int p = 0; p < count; ++p)
      producers.emplace_back([this, p, perProducer] {
        for (int i = 0; i < perProducer; ++i)
          batch.add(Numbered(p, i));
      });
    for (std::thread& t : producers)
      t.join();
  }

  // Each producer's messages exactly once and in its order, all on the
  // GUI thread.
  void ExpectEachOnceInOrder(int count, int perProducer) {
    ASSERT_EQ(delivered.size(), size_t(count * perProducer));
    std::vector<int> next(count, 0);
    for (const Delivered& d : delivered) {
      ASSERT_GE(d.producer, 0);
      ASSERT_LT(d.producer, count);
      EXPECT_EQ(d.n, next[d.producer]++) << "producer " << d.producer;
      EXPECT_TRUE(d.onGuiThread);
    }
  }

  std::vector<Delivered> delivered;
  std::function<void(const ChatMsgData&)> onDeliver;
  ReceivedMessageBatch batch;
};

TEST_F(ReceivedMessageBatchTest, ABurstFromOneThreadIsOnePostedCallDeliveredInOrder) {
  PostedCalls posted;
  Produce(1, 1000);
  EXPECT_TRUE(delivered.empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(posted.count, 1);
  ExpectEachOnceInOrder(1, 1000);
}

TEST_F(ReceivedMessageBatchTest, MessagesAddedAfterADeliveryPostTheNextBatch) {
  PostedCalls posted;
  Produce(1, 3);
  QCoreApplication::processEvents();
  ASSERT_EQ(delivered.size(), 3u);
  // None may wait for a call that was already made.
  std::thread([this] {
    for (int i = 3; i < 5; ++i)
      batch.add(Numbered(0, i));
  }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(posted.count, 2);
  ExpectEachOnceInOrder(1, 5);
}

TEST_F(ReceivedMessageBatchTest, ProducersRacingTheDeliveryLoseAndRepeatNothing) {
  constexpr int kProducers = 4, kEach = 5000;
  std::atomic<bool> done{false};
  std::thread run([&] {
    Produce(kProducers, kEach);
    done = true;
  });
  // Deliveries run while the producers still add.
  while (!done.load())
    QCoreApplication::processEvents();
  run.join();
  QCoreApplication::processEvents();
  ExpectEachOnceInOrder(kProducers, kEach);
}

TEST_F(ReceivedMessageBatchTest, AReceiverRunningTheEventLoopKeepsTheOrder) {
  // The second receiver's dialog spins the loop: the rest of the batch
  // and the batch after it come out in order, once each.
  onDeliver = [this](const ChatMsgData& msg) {
    if (msg.msgId() == "1") {
      std::thread([this] {
        for (int i = 5; i < 8; ++i)
          batch.add(Numbered(0, i));
      }).join();
      QCoreApplication::processEvents();
    }
  };
  Produce(1, 5);
  QCoreApplication::processEvents();
  ExpectEachOnceInOrder(1, 8);
}

TEST_F(ReceivedMessageBatchTest, AMessageAddedOnTheGuiThreadComesAtOnceAfterTheWaitingOnes) {
  Produce(1, 2);
  batch.add(Numbered(0, 2));
  ExpectEachOnceInOrder(1, 3);
  // The call posted for the first two finds nothing left.
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered.size(), 3u);
}

TEST_F(ReceivedMessageBatchTest, ASealEndsTheBatchAndEveryPostedCallFindsItsOwn) {
  PostedCalls posted;
  std::thread([this] {
    batch.add(Numbered(0, 0));
    batch.seal();
    batch.add(Numbered(0, 1));
    batch.add(Numbered(0, 2));
  }).join();
  // Delivered with a message of the GUI thread's own: the two calls
  // posted for them find nothing, and take nothing added after.
  batch.add(Numbered(0, 3));
  ExpectEachOnceInOrder(1, 4);
  std::thread([this] { batch.add(Numbered(0, 4)); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(posted.count, 3);
  ExpectEachOnceInOrder(1, 5);
}

TEST(ReceivedMessageBatch, ABatchMadeOnAnotherThreadDeliversOnTheGuiThread) {
  std::vector<std::pair<QString, bool>> delivered;
  std::unique_ptr<ReceivedMessageBatch> batch;
  std::thread([&] {
    batch.reset(new ReceivedMessageBatch([&](const ChatMsgData& msg) {
      delivered.emplace_back(msg.msgId(), QThread::currentThread() == qApp->thread());
    }));
    batch->add(Numbered(0, 7));
  }).join();
  EXPECT_TRUE(delivered.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].first, "7");
  EXPECT_TRUE(delivered[0].second);
}

}  // namespace
