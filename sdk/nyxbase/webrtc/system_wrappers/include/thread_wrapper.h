#pragma once

#include "webrtc/base/platform_thread.h"

namespace webrtc {

// Called again and again on the thread while it returns true.
typedef bool (*ThreadRunFunction)(void*);

// Thread priorities, in the values the media modules pass.
enum ThreadPriority {
  kIdlePriority = -15,
  kLowestPriority = -2,
  kBelowNormalPriority = -1,
  kNormalPriority = 0,
  kAboveNormalPriority = 1,
  kHighestPriority = 2,
  kRealtimePriority = 15
};

// A thread of the media modules' processing loops. It is started and stopped
// by its owner; Stop must not be called from the thread itself.
class ThreadWrapper {
 public:
  // A new thread, not started, owned by the caller. |thread_name| (null:
  // "webrtc") names the thread for debuggers; the system keeps its first 15
  // bytes. An empty name leaves the thread unnamed.
  static ThreadWrapper* CreateThread(ThreadRunFunction func,
                                     void* obj,
                                     const char* thread_name);

  virtual ~ThreadWrapper() {}

  // Runs the thread; false when the system refused it.
  virtual bool Start() = 0;
  // Lets the current call of the run function finish, ends the loop and
  // waits for the thread. Always true.
  virtual bool Stop() = 0;

  // Applies one of ThreadPriority to the running thread; false without one,
  // for other values, or when the system refuses (raising a priority needs
  // the right to).
  virtual bool SetPriority(ThreadPriority priority) = 0;

  // The system id of the running thread, 0 when there is none.
  virtual rtc::PlatformThreadId GetThreadId() const = 0;
};

}  // namespace webrtc
