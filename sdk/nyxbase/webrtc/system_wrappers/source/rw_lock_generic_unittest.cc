#include "webrtc/system_wrappers/source/rw_lock_generic.h"

#include <sched.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/event.h"

namespace webrtc {
namespace {

class RWLockGenericTest : public ::testing::Test {
 protected:
  // Yields until the given numbers of threads wait for the lock.
  void AwaitWaiting(int readers, int writers) {
    for (;;) {
      int r, w;
      lock_.WaitingForTesting(&r, &w);
      if (r == readers && w == writers)
        return;
      sched_yield();
    }
  }

  void Record(const std::string& what) {
    std::lock_guard<std::mutex> guard(order_mutex_);
    order_ += what;
  }
  std::string Order() {
    std::lock_guard<std::mutex> guard(order_mutex_);
    return order_;
  }

  RWLockGeneric lock_;
  std::mutex order_mutex_;
  std::string order_;
};

TEST_F(RWLockGenericTest, FactoryGivesAWorkingLock) {
  std::unique_ptr<RWLockWrapper> lock(RWLockWrapper::CreateRWLock());
  ASSERT_TRUE(lock);
  // A writer holding the lock keeps a reader of another thread out until it
  // lets go; then the reader gets in.
  rtc::Event reading(false, false);
  std::thread reader;
  {
    WriteLockScoped write(*lock);
    reader = std::thread([&] {
      ReadLockScoped read(*lock);
      reading.Set();
    });
    EXPECT_FALSE(reading.Wait(20));
  }
  EXPECT_TRUE(reading.Wait(rtc::Event::kForever));
  reader.join();
  // Released by both: a writer gets in at once.
  { WriteLockScoped again(*lock); }
}

TEST_F(RWLockGenericTest, ReadersShare) {
  lock_.AcquireLockShared();
  rtc::Event read(false, false);
  std::thread reader([&] {
    ReadLockScoped scoped(lock_);
    read.Set();
  });
  // A second reader gets in while the first holds the lock.
  EXPECT_TRUE(read.Wait(rtc::Event::kForever));
  reader.join();
  lock_.ReleaseLockShared();
}

TEST_F(RWLockGenericTest, WriterWaitsForReadersAndExcludesThem) {
  lock_.AcquireLockShared();
  std::thread writer([&] {
    WriteLockScoped scoped(lock_);
    Record("W");
  });
  AwaitWaiting(0, 1);
  EXPECT_EQ("", Order());

  lock_.ReleaseLockShared();
  writer.join();
  EXPECT_EQ("W", Order());
}

TEST_F(RWLockGenericTest, WaitingWriterGoesBeforeNewReaders) {
  lock_.AcquireLockShared();
  std::thread writer([&] {
    WriteLockScoped scoped(lock_);
    Record("W");
  });
  AwaitWaiting(0, 1);

  // Readers that come after the writer wait although only a reader holds
  // the lock.
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&] {
      ReadLockScoped scoped(lock_);
      Record("R");
    });
  }
  AwaitWaiting(2, 1);

  lock_.ReleaseLockShared();
  writer.join();
  for (std::thread& t : readers)
    t.join();
  EXPECT_EQ("WRR", Order());
}

TEST_F(RWLockGenericTest, WritersGoOneAfterAnotherBeforeWaitingReaders) {
  lock_.AcquireLockExclusive();
  std::vector<std::thread> writers;
  for (int i = 0; i < 2; ++i) {
    writers.emplace_back([&] {
      WriteLockScoped scoped(lock_);
      Record("W");
    });
  }
  AwaitWaiting(0, 2);
  std::thread reader([&] {
    ReadLockScoped scoped(lock_);
    Record("R");
  });
  AwaitWaiting(1, 2);

  lock_.ReleaseLockExclusive();
  for (std::thread& t : writers)
    t.join();
  reader.join();
  EXPECT_EQ("WWR", Order());
}

}  // namespace
}  // namespace webrtc
