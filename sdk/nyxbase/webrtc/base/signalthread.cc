#include "webrtc/base/signalthread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "nyx_os/crash_guard.h"

namespace rtc {

// Joins the workers of signal threads left without a main thread. Its own
// thread starts with the first orphan and is joined at exit, after the
// orphans handed to it; one handed later (during exit) is left alone.
class SignalThreadReaper {
 public:
  static void Add(SignalThread* orphan) {
    static SignalThreadReaper reaper;
    reaper.Push(orphan);
  }

  ~SignalThreadReaper() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
      thread_.join();
  }

 private:
  void Push(SignalThread* orphan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_)
      return;
    orphans_.push_back(orphan);
    if (!thread_.joinable())
      // A plain function and pointer: a lambda here would make the
      // thread's state a type named after this class, exported with it.
      thread_ = std::thread(&SignalThreadReaper::Run, static_cast<void*>(this));
    wake_.notify_one();
  }

  static void Run(void* reaper) {
    platform::prepareCrashStackForThisThread();
    static_cast<SignalThreadReaper*>(reaper)->Loop();
  }

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return closing_ || !orphans_.empty(); });
      if (orphans_.empty())
        return;
      SignalThread* orphan = orphans_.front();
      orphans_.pop_front();
      lock.unlock();
      orphan->Reap();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SignalThread*> orphans_;
  bool closing_ = false;
  std::thread thread_;
};

SignalThread::SignalThread() : SignalThread(kWorkerThread) {}

SignalThread::SignalThread(WorkerMode mode)
    : main_(Thread::Current()),
      main_queue_(main_),
      worker_(mode == kWorkerThread ? new Worker(this) : nullptr),
      state_(kInit),
      refcount_(1) {
  if (main_queue_)
    main_queue_->SignalQueueDestroyed.connect(
        this, &SignalThread::OnMainThreadDestroyed);
  if (worker_)
    worker_->SetName("SignalThread", this);
}

SignalThread::~SignalThread() {}

void SignalThread::Start() {
  EnterExit ee(this);
  if (state_ == kInit || state_ == kComplete) {
    state_ = kRunning;
    // A completed one starts again: its last run's end is not this one's.
    finished_ = false;
    finish_posted_ = false;
    OnWorkStart();
    if (worker_)
      worker_->Start();
  }
}

void SignalThread::FinishWork() {
  // Called from the main loop, often from inside a socket's signal, whose
  // lock must not come before ours: the lock is taken when the message
  // comes, as with a worker.
  if (worker_ || finish_posted_)
    return;
  finish_posted_ = true;
  Thread::Current()->Post(this, ST_MSG_WORKER_DONE);
}

void SignalThread::Destroy(bool wait) {
  EnterExit ee(this);
  if (state_ == kInit || state_ == kComplete) {
    refcount_--;
  } else if (state_ == kRunning || state_ == kReleasing) {
    state_ = kStopping;
    // The worker may be inside DoWork; it finishes on its own once its
    // loop quits.
    if (worker_)
      worker_->Quit();
    OnWorkStop();
    if (!wait) {
      // Work on the main loop is over once stopped, as a worker's is
      // once its loop quits.
      if (!worker_ && !finish_posted_) {
        finish_posted_ = true;
        if (main_)
          main_->MessageQueue::Post(this, ST_MSG_WORKER_DONE);
        else
          finished_ = true;
      }
      ReapIfOrphaned();
    }
    if (wait) {
      ended_ = true;
      if (worker_) {
        // The worker's end takes the lock: leave it while joining.
        cs_.Leave();
        worker_->Stop();
        cs_.Enter();
      }
      refcount_--;
    }
  }
}

void SignalThread::Release() {
  EnterExit ee(this);
  // One that never started is let go like a finished one, not leaked.
  if (state_ == kInit || state_ == kComplete) {
    refcount_--;
  } else if (state_ == kRunning) {
    state_ = kReleasing;
    ReapIfOrphaned();
  }
}

void SignalThread::OnMessage(Message* msg) {
  EnterExit ee(this);
  if (msg->message_id == ST_MSG_WORKER_DONE) {
    if (!worker_)
      finished_ = true;
    OnWorkDone();
    bool do_delete = false;
    if (state_ == kRunning) {
      state_ = kComplete;
    } else {
      do_delete = true;
    }
    if (state_ != kStopping) {
      if (worker_)
        worker_->Stop();
      SignalWorkDone(this);
    }
    if (do_delete)
      refcount_--;
  }
}

void SignalThread::Run() {
  DoWork();
  EnterExit ee(this);
  finished_ = true;
  // Not through the vtable: the main thread's object may be in its
  // destructors here, which rewrite it, while the queue's part lives on
  // until it tells us it goes (OnMainThreadDestroyed, under our lock).
  if (main_)
    main_->MessageQueue::Post(this, ST_MSG_WORKER_DONE);
  else
    ReapIfOrphaned();
}

void SignalThread::OnMainThreadDestroyed() {
  EnterExit ee(this);
  main_ = nullptr;
  // Let go of the signal now, while it calls us: the reaper may delete this
  // object at once, and the queue's signal, destroyed after this call on
  // the queue's thread, must no longer know it.
  if (main_queue_) {
    main_queue_->SignalQueueDestroyed.disconnect(this);
    main_queue_ = nullptr;
  }
  // Work on the main loop can go no further: its messages, timers and
  // sockets' events came from this queue, and an end already posted goes
  // with it. It is over, as a worker's is once its DoWork returned.
  if (!worker_ && (state_ == kRunning || state_ == kReleasing ||
                   state_ == kStopping))
    finished_ = true;
  // A completion already posted goes with the queue.
  ReapIfOrphaned();
}

void SignalThread::ReapIfOrphaned() {
  if (main_ || !finished_ || ended_ ||
      (state_ != kReleasing && state_ != kStopping))
    return;
  ended_ = true;
  if (!worker_) {
    // No thread to join: the work's reference goes now, and the object
    // with the caller's scope.
    refcount_--;
    return;
  }
  SignalThreadReaper::Add(this);
}

void SignalThread::Reap() {
  // The worker is past its work and only leaving: this does not wait long.
  if (worker_)
    worker_->Stop();
  EnterExit ee(this);
  refcount_--;
}

SignalThread::Worker::~Worker() {
  // Joins before this object stops being a Worker, so the system thread
  // never sees it half destroyed.
  Stop();
}

void SignalThread::Worker::Run() {
  parent_->Run();
}

}  // namespace rtc
