#pragma once

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/event.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/platform_thread.h"

namespace rtc {

class Thread;

// Maps each system thread to its Thread object. Created on first use, never
// destroyed; creating it adopts the calling thread as a Thread.
class ThreadManager {
 public:
  static ThreadManager* Instance();

  Thread* CurrentThread();
  void SetCurrentThread(Thread* thread);

  // The calling thread's Thread, adopting the thread when it has none (as a
  // HostLoopThread, which the application's event loop serves). The adopted
  // object is not owned by anyone; UnwrapCurrentThread deletes it.
  Thread* WrapCurrentThread();
  // Detaches and deletes the calling thread's Thread when it was adopted;
  // a thread that owns its system thread (or none) is left alone.
  void UnwrapCurrentThread();

 private:
  ThreadManager();
  ~ThreadManager();

  pthread_key_t key_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ThreadManager);
};

// Work that a thread runs instead of its message loop.
class Runnable {
 public:
  virtual ~Runnable() {}
  virtual void Run(Thread* thread) = 0;

 protected:
  Runnable() {}

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(Runnable);
};

// A system thread running a message queue. Any thread may post to it, send
// to it synchronously (Send, Invoke), clear it or stop it.
class Thread : public MessageQueue {
 public:
  // Priorities of SetPriority.
  static constexpr int kPriorityIdle = -1;
  static constexpr int kPriorityNormal = 0;
  static constexpr int kPriorityAboveNormal = 1;
  static constexpr int kPriorityHighest = 2;

  // Without a server the thread makes and owns the default one.
  explicit Thread(SocketServer* ss = nullptr);
  // Stops the system thread only when this object created it; an adopted
  // thread goes on running.
  ~Thread() override;

  static Thread* Current();
  bool IsCurrent() const { return Current() == this; }

  // Forbids (false) or allows the thread's blocking calls; returns the old
  // setting.
  bool SetAllowBlockingCalls(bool allow);

  // Forbids the current thread's blocking calls for the lifetime of a scope.
  class ScopedDisallowBlockingCalls {
   public:
    ScopedDisallowBlockingCalls();
    ~ScopedDisallowBlockingCalls();

   private:
    Thread* const thread_;
    const bool previous_state_;

    RTC_DISALLOW_COPY_AND_ASSIGN(ScopedDisallowBlockingCalls);
  };

  static bool SleepMs(int milliseconds);

  const std::string& name() const { return name_; }
  // Refused while running. With |obj| the name gets " 0x" and its address.
  bool SetName(const std::string& name, const void* obj);

  int priority() const { return priority_; }
  // Stored until the thread runs; applied at once while it runs. Unknown
  // values, and values the system refuses, return false.
  bool SetPriority(int priority);

  // Starts the system thread, running |runnable| or else Run. False when
  // this object does not own its thread, already runs, or the system
  // refused.
  bool Start(Runnable* runnable = nullptr);

  // Quits the loop; from another thread also waits for the system thread
  // to end. Senders still waiting are released without their request
  // having run.
  virtual void Stop();

  // The loop: processes messages until the thread quits.
  virtual void Run();

  // Runs |phandler| on this thread and returns when it has run (or was
  // dropped: the thread stopped, or the request was cleared). While
  // waiting, the caller serves synchronous sends from this thread.
  virtual void Send(MessageHandler* phandler,
                    uint32_t id = 0,
                    MessageData* pdata = nullptr);

  // Runs |functor| on this thread and returns its result (value-initialised
  // when the call was dropped).
  template <class ReturnT, class FunctorT>
  ReturnT Invoke(const FunctorT& functor) {
    InvokeBegin();
    FunctorMessageHandler<ReturnT, FunctorT> handler(functor);
    Send(&handler);
    InvokeEnd();
    return handler.result();
  }

  // Serves every synchronous send waiting for this thread.
  void ReceiveSends() override;

  // Drops the waiting synchronous calls into |object| (whose handlers stand
  // for it) and releases their senders.
  void ClearInvoke(void* object);

  // Processes messages for |cms_loop| ms (kForever: until quitting). False
  // when the loop ended for a reason other than quitting.
  bool ProcessMessages(int cms_loop);

  bool IsOwned() const { return owned_; }
  // Whether a system thread is attached (started or adopted).
  bool running() { return running_.Wait(0); }

  // Waits for the system thread to end.
  void Join();

  // Adopts the calling system thread. False when already running.
  bool WrapCurrentWithThreadManager(ThreadManager* thread_manager,
                                    bool need_synchronize_access);
  // Detaches the calling system thread again.
  void UnwrapCurrent();

  // The trace event around every Invoke.
  static void InvokeBegin();
  static void InvokeEnd();

 protected:
  // Serves the synchronous sends of |source| (of any thread when null).
  void ReceiveSendsFromThread(const Thread* source);

 private:
  struct ThreadInit;
  static void* PreRun(void* pv);

  std::string name_;
  int priority_;
  // Set while a system thread is attached.
  Event running_;
  // The system thread this object created.
  pthread_t thread_;
  bool has_thread_;
  PlatformThreadId thread_id_;
  bool owned_;
  std::atomic<bool> blocking_calls_allowed_;

  friend class ThreadManager;

  RTC_DISALLOW_COPY_AND_ASSIGN(Thread);
};

// A Thread for the duration of a scope, over a new default socket server. It
// becomes the current thread when the calling system thread has none.
class AutoThread : public Thread {
 public:
  explicit AutoThread(SocketServer* ss = nullptr);
  ~AutoThread() override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(AutoThread);
};

}  // namespace rtc
