#pragma once

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/thread.h"

namespace rtc {

// A unit of work that runs on a worker thread of its own and reports its
// end on the thread that created it (main): SignalWorkDone. The owner lets
// go of it with Release (it finishes first) or Destroy (it stops early);
// the object deletes itself when the last of the owner, the worker and the
// pending completion is done with it. Use one signal thread from one thread
// only, and let that thread run a message loop.
//
// When the main thread goes away first, no completion can reach it: once
// the owner has let go and the work is over, a process-wide reaper thread
// joins the worker and deletes the object (a worker still on the network
// is not waited for by anyone).
//
// Work that is driven wholly by the main thread's own messages and sockets
// (kOnMainLoop) has nothing for a worker to do but wait: it starts no
// thread, and reports its end with FinishWork instead of a DoWork that
// returns. Everything the owner sees stays the same: SignalWorkDone comes
// later, as a message of the main thread, and Release, Destroy and the
// orphan reaping behave as with a worker. When the main thread's queue goes,
// such work is over wherever it stood (nothing can drive it any more): one
// its owner let go is deleted then, on the thread that destroys the queue
// and before the queue's own socket server goes; one still held goes when
// its owner lets go.
class SignalThread : public sigslot::has_slots<>, public MessageHandler {
 public:
  enum WorkerMode {
    kWorkerThread,
    kOnMainLoop,
  };

  SignalThread();
  explicit SignalThread(WorkerMode mode);

  // Starts the work, in the initial or completed state; otherwise nothing.
  void Start();

  // Stops early: the worker thread is told to quit (a DoWork that runs the
  // worker's message loop returns); SignalWorkDone is not emitted. With |wait|
  // blocks until the worker has ended. The object is deleted when the work is
  // over.
  void Destroy(bool wait);

  // Lets go: a finished object is deleted now, a running one after its work
  // and SignalWorkDone.
  void Release();

  // Emitted on the main thread when the work has finished.
  sigslot::signal1<SignalThread*> SignalWorkDone;

  enum { ST_MSG_WORKER_DONE, ST_MSG_FIRST_AVAILABLE };

 protected:
  ~SignalThread() override;

  // Null in kOnMainLoop.
  Thread* worker() { return worker_.get(); }

  // kOnMainLoop, main thread: the work of this run is over; as a worker
  // whose DoWork returned, it reaches OnWorkDone and SignalWorkDone through
  // the main thread's queue. Once per run; later calls do nothing.
  void FinishWork();

  // Main thread, when the work starts.
  virtual void OnWorkStart() {}
  // Worker thread: the work.
  virtual void DoWork() = 0;
  // Main thread, when the work was stopped early.
  virtual void OnWorkStop() {}
  // Main thread, after the work.
  virtual void OnWorkDone() {}

  void OnMessage(Message* msg) override;

 private:
  enum State {
    kInit,
    kRunning,
    kReleasing,
    kComplete,
    kStopping,
  };

  class Worker : public Thread {
   public:
    explicit Worker(SignalThread* parent) : parent_(parent) {}
    ~Worker() override;
    void Run() override;

   private:
    SignalThread* parent_;

    RTC_DISALLOW_IMPLICIT_CONSTRUCTORS(Worker);
  };

  // Holds the lock and a reference for a scope; deletes the object at the
  // end when the count reached 0, after leaving the lock.
  class EnterExit {
   public:
    explicit EnterExit(SignalThread* t) : t_(t) {
      t_->cs_.Enter();
      ++t_->refcount_;
    }
    ~EnterExit() {
      const bool d = (0 == --t_->refcount_);
      t_->cs_.Leave();
      if (d)
        delete t_;
    }

   private:
    SignalThread* t_;

    RTC_DISALLOW_IMPLICIT_CONSTRUCTORS(EnterExit);
  };

  friend class SignalThreadReaper;

  // Worker thread.
  void Run();
  // Under the lock: hands the object to the reaper when its main thread is
  // gone, its work is over and its owner let go (Release or Destroy
  // without waiting). With no worker to join, it drops the work's
  // reference itself, and the caller's scope deletes the object.
  void ReapIfOrphaned();
  // The reaper's thread: joins the worker and drops the work's reference.
  void Reap();
  // The main thread's queue goes away: no completion can be posted there.
  void OnMainThreadDestroyed();

  Thread* main_;
  // The main thread's queue, whose destruction signal this object listens
  // to; kept as the queue, since the signal comes once the thread part of
  // the object is gone.
  MessageQueue* main_queue_;
  // Null for work on the main thread's loop.
  std::unique_ptr<Worker> worker_;
  CriticalSection cs_;
  State state_;
  int refcount_;
  // The worker's Run is over (its completion posted, or no main thread to
  // post to); for work on the main loop, its end was taken from the queue,
  // or the queue went.
  bool finished_ = false;
  // kOnMainLoop, main thread only: the end of this run is on its way.
  bool finish_posted_ = false;
  // Destroy(true) or the reaper ends the object: nobody else may.
  bool ended_ = false;

  RTC_DISALLOW_COPY_AND_ASSIGN(SignalThread);
};

}  // namespace rtc
