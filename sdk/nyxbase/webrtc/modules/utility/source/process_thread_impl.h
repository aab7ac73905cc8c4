#pragma once

#include <stdint.h>

#include <deque>
#include <list>
#include <memory>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

// One worker thread that calls each registered module when it is due, runs
// posted tasks outside the lock, and otherwise waits on its wake-up event
// until the earliest due time (at most 60 s).
class ProcessThreadImpl : public ProcessThread {
 public:
  ProcessThreadImpl();
  // Tests hand in the wake-up event to see how long each pass would wait.
  explicit ProcessThreadImpl(std::unique_ptr<EventWrapper> wake_up);
  // Expects the thread to be stopped; deletes the tasks still queued.
  ~ProcessThreadImpl() override;

  void Start() override;
  void Stop() override;
  void WakeUp(ProcessModule* module) override;
  void PostTask(ProcessTask* task) override;
  void RegisterModule(ProcessModule* module) override;
  void DeRegisterModule(ProcessModule* module) override;
  rtc::PlatformThreadId ThreadId() const override;

  // One pass of the worker: calls the modules that are due, runs the queued
  // tasks and waits for the next due time or a wake-up. False once the stop
  // flag is set.
  bool Process();

  // The longest a pass waits.
  static constexpr int64_t kMaxWaitMs = 60000;

 private:
  struct ModuleCallback {
    ProcessModule* module;
    // 0 = not computed yet, -1 = call at once.
    int64_t next_callback;
    // Deregistered while a pass walks the list; erased when it ends.
    bool removed;
  };

  static bool Run(void* obj);

  mutable rtc::CriticalSection lock_;
  std::unique_ptr<EventWrapper> wake_up_;
  std::unique_ptr<ThreadWrapper> thread_;
  std::list<ModuleCallback> modules_;
  std::deque<ProcessTask*> queue_;
  bool stop_;
  // A pass is walking |modules_| (on the worker, under |lock_|).
  bool walking_;
};

}  // namespace webrtc
