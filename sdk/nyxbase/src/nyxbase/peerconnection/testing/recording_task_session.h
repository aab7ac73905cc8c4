#pragma once

// Stands in for a stream session on the task queue's signals: records
// every task handed out, timed out or cleared, with the thread it came on,
// and can
// hold the worker inside a hand-out until the test lets it go, or call back
// into the queue from there.
//
//   RecordingTaskSession session;
//   session.Connect(queue.get());
//   ... queue->start(); queue->AsyncDoTask(...) ...
//   session.WaitForDone(1);

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/streamtaskmanager.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

class RecordingTaskSession : public sigslot::has_slots<> {
 public:
  struct Outcome {
    rtcbase::scoped_refptr<MediaTask> task;
    int32_t level;  // of a subscribe-camera task when performed, else -1
    rtc::Thread* thread;
  };

  void Connect(StreamTaskManager* queue) {
    queue->SignalDoTask.connect(this, &RecordingTaskSession::OnDoMediaTask);
    queue->SignalTaskTimeout.connect(this,
                                     &RecordingTaskSession::OnMediaTaskTimeout);
    queue->SignalTaskCleared.connect(this,
                                     &RecordingTaskSession::OnMediaTaskCleared);
  }

  // Called inside each hand-out, on the worker, before it is recorded.
  void set_on_task(std::function<void(MediaTask*)> f) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_task_ = std::move(f);
  }
  // Hand-outs wait inside the signal until Release.
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // Until a hand-out is held inside the signal.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [this] { return held_; });
  }
  bool WaitForDone(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return done_.size() >= n; });
  }

  std::vector<Outcome> done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }
  std::vector<Outcome> timedOut() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timed_out_;
  }
  std::vector<Outcome> cleared() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cleared_;
  }
  // How often |task| came back, through any of the three signals.
  size_t OutcomesOf(const MediaTask* task) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const auto* list : {&done_, &timed_out_, &cleared_}) {
      for (const Outcome& o : *list)
        n += o.task.get() == task ? 1 : 0;
    }
    return n;
  }
  // "user+device:Kind" of each task, in order.
  static std::vector<std::string> Names(const std::vector<Outcome>& list) {
    std::vector<std::string> names;
    for (const Outcome& o : list)
      names.push_back(Name(*o.task));
    return names;
  }
  static std::string Name(const MediaTask& task) {
    return task.mediaId.userId + task.mediaId.deviceId + ":" +
           task.typeText().substr(sizeof(", task = ") - 1);
  }

 private:
  void OnDoMediaTask(rtcbase::scoped_refptr<MediaTask> task) {
    std::function<void(MediaTask*)> f;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      f = on_task_;
      held_ = hold_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
      held_ = false;
    }
    if (f)
      f(task.get());
    SubscribeCameraTask* sub = AsSubscribeCameraTask(task.get());
    std::lock_guard<std::mutex> lock(mutex_);
    done_.push_back(
        Outcome{task, sub ? sub->level.load() : -1, rtc::Thread::Current()});
    changed_.notify_all();
  }
  void OnMediaTaskTimeout(rtcbase::scoped_refptr<MediaTask> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    timed_out_.push_back(Outcome{task, -1, rtc::Thread::Current()});
    changed_.notify_all();
  }
  void OnMediaTaskCleared(rtcbase::scoped_refptr<MediaTask> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    cleared_.push_back(Outcome{task, -1, rtc::Thread::Current()});
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void(MediaTask*)> on_task_;
  bool hold_ = false;
  bool held_ = false;
  std::vector<Outcome> done_;
  std::vector<Outcome> timed_out_;
  std::vector<Outcome> cleared_;
};

}  // namespace testing
}  // namespace rtcimp
