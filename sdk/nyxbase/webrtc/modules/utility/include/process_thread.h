#pragma once

#include <stdint.h>

#include <memory>

#include "webrtc/base/platform_thread.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

// A unit of work posted to a process thread; the thread owns it once posted
// and runs it on its own thread.
class ProcessTask {
 public:
  virtual ~ProcessTask() {}
  virtual void Run() = 0;
};

// The media stack's periodic worker: calls each registered module when the
// module says it is due and runs posted tasks in posting order. Tests step
// modules by hand with webrtc/modules/utility/testing/manual_process_stepper.h.
class ProcessThread {
 public:
  // A new worker, stopped; its thread is named "ProcessThread".
  static std::unique_ptr<ProcessThread> Create();

  virtual ~ProcessThread() {}

  virtual void Start() = 0;
  virtual void Stop() = 0;

  // Calls |module| on the next pass, whatever its delay said.
  virtual void WakeUp(ProcessModule* module) = 0;

  virtual void PostTask(ProcessTask* task) = 0;

  virtual void RegisterModule(ProcessModule* module) = 0;
  // Removes every registration of |module|; unknown modules are ignored.
  virtual void DeRegisterModule(ProcessModule* module) = 0;

  // The system id of the worker thread; valid only while started.
  virtual rtc::PlatformThreadId ThreadId() const = 0;
};

}  // namespace webrtc
