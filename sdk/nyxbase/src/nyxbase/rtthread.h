#pragma once

#include <stdint.h>

#include <list>
#include <string>

#include "nyx_export.h"
#include "src/nyxbase/rtsigslot.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace rtcbase {

class RtThread;
class RtThreadImp;
class RtRunnableInternal;
struct RtMessage;

// Receives the messages of an RtThread on that thread. IsObject lets a
// removal by key (RtThread::Clear, RtThread::ClearInvoke) recognise handlers
// that act on behalf of some other object.
class NYXBASE_API RtMessageHandler {
 public:
  virtual ~RtMessageHandler();
  virtual void OnMessage(RtMessage* msg) = 0;
  virtual bool IsObject(const void* object);

 protected:
  RtMessageHandler() {}
};

// Base of every message payload. The handler owns the payload once the
// message is delivered to it.
class NYXBASE_API RtMessageData {
 public:
  RtMessageData();
  virtual ~RtMessageData();
};

// One delivered message.
struct RtMessage {
  RtMessageHandler* phandler = nullptr;
  uint32_t message_id = 0;
  RtMessageData* pdata = nullptr;
  // 0 unless posted as time-sensitive: then the time by which it should
  // have been dispatched.
  uint32_t ts_sensitive = 0;
};

// The body of a thread started with RtThread::Start.
class NYXBASE_API RtRunnable {
 public:
  virtual ~RtRunnable() {}
  virtual void Run(RtThread* thread) = 0;

 protected:
  RtRunnable() {}
};

// The SDK's thread handle: posts and sends the SDK's own message types to an
// engine thread of the runtime base. Two threads are process-wide: the main
// thread (the application thread that initialised the layer, attached as it
// is; its messages run when the application's event loop pumps it) and the
// SDK worker thread "sdk_worker_thread".
class NYXBASE_API RtThread {
 public:
  // Fixed to int: a caller may pass any number, and an unknown one is refused.
  enum Priority : int {
    PRIORITY_IDLE = -1,
    PRIORITY_NORMAL = 0,
    PRIORITY_ABOVE_NORMAL = 1,
    PRIORITY_HIGHEST = 2,
  };

  // Takes |imp| over; without one, makes a new engine thread that is not
  // started yet.
  explicit RtThread(RtThreadImp* imp = nullptr);
  // Stops and deletes an engine thread this object owns; the listeners of
  // SignalDestroyed are not called.
  virtual ~RtThread();

  // Attaches the calling thread on the first call.
  static RtThread* mainThread();
  // Creates and starts the SDK worker thread on the first call.
  static RtThread* sdkThread();
  // Replaces the SDK thread slot; the previous thread is left alone.
  static void setSdkThread(RtThread* thread);
  // The calling thread's RtThread, wrapping the thread when it has none. The
  // first thread to ask in a process without main thread becomes the main
  // thread.
  static RtThread* wrapCurrentThread();
  static RtThread* current();
  // Deletes the calling thread's adopted engine thread, if it has one.
  static void unwrapCurrentThread();
  static bool sleepMs(int milliseconds);

  // Empty without engine thread.
  const std::string& name() const;
  // Refused while the thread runs; |obj| is not used.
  bool SetName(const std::string& name, const void* obj);
  Priority priority() const;
  bool SetPriority(Priority priority);
  // Runs |runnable| (or, without one, the message loop) on a new system
  // thread. Refused for adopted threads and running ones.
  bool Start(RtRunnable* runnable = nullptr);
  bool isRunning() const;

  // Runs |handler| on this thread and returns once it has run, or once the
  // request was dropped (cleared, or the thread stopped or went away).
  virtual void Send(RtMessageHandler* handler,
                    int id = 0,
                    RtMessageData* data = nullptr);
  virtual void Post(RtMessageHandler* handler,
                    int id = 0,
                    RtMessageData* data = nullptr,
                    bool time_sensitive = false);
  virtual void PostDelayed(int delay_ms,
                           RtMessageHandler* handler,
                           int id = 0,
                           RtMessageData* data = nullptr);
  virtual void Stop();
  // Runs the message loop on the calling thread until the thread quits.
  virtual void Run();

  // Takes the messages for |handler| off this thread: pending sends (their
  // senders return), then queued and delayed messages. They go to |removed|
  // with their data, which the caller then owns; without a list the data is
  // deleted. Every id matches (see the .cc).
  void Clear(RtMessageHandler* handler,
             unsigned id = static_cast<unsigned>(-1),
             std::list<RtMessage>* removed = nullptr);
  // Releases the waiting sends made for |key|.
  void ClearInvoke(const void* key);
  bool isCurrent();

  // An adopted thread (the main thread) runs its messages only when the
  // application's event loop pumps it: the loop watches this descriptor for
  // reading and calls pumpHostLoop on that thread whenever it is readable.
  // -1 for a thread that runs a loop of its own, or none.
  int hostLoopFd() const;
  // Runs what waits on the host loop now (due messages, socket events)
  // without blocking; does nothing for threads without one. Called on the
  // adopted thread itself.
  void pumpHostLoop();

  // Called when the engine thread goes away: emits SignalDestroyed.
  void OnDestroyedSignal();

  // The engine thread; null without one.
  rtc::Thread* rtcThread() const;
  // The adapter, for the layer's own classes.
  RtThreadImp* imp() const;

  signal1<RtThread*> SignalDestroyed;

 private:
  RtThreadImp* imp_;
  RtRunnableInternal* runnable_;

  RtThread(const RtThread&) = delete;
  RtThread& operator=(const RtThread&) = delete;
};

// Opens the thread layer: attaches the calling thread as the main thread.
NYXBASE_API bool InitNyxBase();
// Closes it: deletes every RtThread (stopping owned threads) and empties
// the main and SDK thread slots.
NYXBASE_API void UninitNyxBase();

NYXBASE_API uint64_t GetCurThreadId();
// " [" + the thread id in lower-case hexadecimal + "] "
NYXBASE_API std::string GetCurThreadIdStr();

}  // namespace rtcbase

namespace rtcimp {
// The engine threads of RtThread::mainThread() and RtThread::sdkThread().
NYXBASE_API rtc::Thread* GetMainThread();
NYXBASE_API rtc::Thread* GetSdkThread();
}  // namespace rtcimp
