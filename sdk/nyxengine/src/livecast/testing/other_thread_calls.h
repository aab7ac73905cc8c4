#pragma once

// Calls into a module from a thread of their own, made from inside one of
// the module's callbacks while the callback waits for them a bounded
// while: a call that needs a lock the callback's caller holds shows as a
// late call instead of a hung test.
//
//   testing::OtherThreadCalls calls;
//   ... in the callback:
//   if (!calls.Returns([&] { module->getParams(); })) ++late;
//   ... after the callback:
//   calls.Join();

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace rtcimp {
namespace testing {

class OtherThreadCalls {
 public:
  // Starting a thread and taking a free lock there, measured 200 times on
  // the shared 15-core machine at a load of 38: median 0.6 to 0.9 ms, at
  // most 10 ms (8 ms under the thread checker). Two seconds leave a wide
  // margin and still end a deadlock quickly.
  static constexpr std::chrono::milliseconds kBound{2000};

  ~OtherThreadCalls() { Join(); }

  // Runs |call| on a new thread; true when it returned within the bound. A
  // late call goes on and is joined by Join.
  bool Returns(std::function<void()> call) {
    std::packaged_task<void()> task(std::move(call));
    std::future<void> done = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.emplace_back(std::move(task));
    }
    return done.wait_for(kBound) == std::future_status::ready;
  }

  // Waits for every call made so far.
  void Join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads)
      thread.join();
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace testing
}  // namespace rtcimp
