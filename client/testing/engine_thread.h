#pragma once

// The engine-like thread of the module doubles: runs work there, one task
// at a time in order, and waits for it, as the engine's callback thread
// calls the listeners. The thread starts with the first task and ends with
// the object.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class EngineThread {
 public:
  EngineThread() = default;
  ~EngineThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }
  EngineThread(const EngineThread&) = delete;
  EngineThread& operator=(const EngineThread&) = delete;

  // Runs |work| on the thread and waits for it.
  void run(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable())
      thread_ = std::thread([this] { loop(); });
    bool done = false;
    tasks_.push_back([&] {
      work();
      std::lock_guard<std::mutex> doneLock(mutex_);
      done = true;
      done_.notify_all();
    });
    wake_.notify_all();
    done_.wait(lock, [&] { return done; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
      if (tasks_.empty())
        return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::thread thread_;
};
