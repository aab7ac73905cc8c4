#include "webrtc/base/signalthread.h"

namespace rtc {

SignalThread::SignalThread()
    : main_(Thread::Current()), worker_(this), state_(kInit), refcount_(1) {
  if (main_)
    main_->SignalQueueDestroyed.connect(this,
                                        &SignalThread::OnMainThreadDestroyed);
  worker_.SetName("SignalThread", this);
}

SignalThread::~SignalThread() {}

void SignalThread::Start() {
  EnterExit ee(this);
  if (state_ == kInit || state_ == kComplete) {
    state_ = kRunning;
    OnWorkStart();
    worker_.Start();
  }
}

void SignalThread::Destroy(bool wait) {
  EnterExit ee(this);
  if (state_ == kInit || state_ == kComplete) {
    refcount_--;
  } else if (state_ == kRunning || state_ == kReleasing) {
    state_ = kStopping;
    // The worker may be inside DoWork; it finishes on its own once its
    // loop quits.
    worker_.Quit();
    OnWorkStop();
    if (wait) {
      // The worker's end takes the lock: leave it while joining.
      cs_.Leave();
      worker_.Stop();
      cs_.Enter();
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
  }
}

void SignalThread::OnMessage(Message* msg) {
  EnterExit ee(this);
  if (msg->message_id == ST_MSG_WORKER_DONE) {
    OnWorkDone();
    bool do_delete = false;
    if (state_ == kRunning) {
      state_ = kComplete;
    } else {
      do_delete = true;
    }
    if (state_ != kStopping) {
      worker_.Stop();
      SignalWorkDone(this);
    }
    if (do_delete)
      refcount_--;
  }
}

void SignalThread::Run() {
  DoWork();
  {
    EnterExit ee(this);
    if (main_)
      main_->Post(this, ST_MSG_WORKER_DONE);
  }
}

void SignalThread::OnMainThreadDestroyed() {
  EnterExit ee(this);
  main_ = nullptr;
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
