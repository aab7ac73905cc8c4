#pragma once

#include <stdint.h>

#include <algorithm>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {
namespace testing {

// A process thread without a thread: the test moves time and the stepper
// calls every module that has come due on the way, in registration order,
// the way the worker thread would, then runs posted tasks. Modules see it as
// their process thread (WakeUp, PostTask work).
//
//   SimulatedClockPair clocks;
//   ManualProcessStepper stepper(&clocks);
//   stepper.RegisterModule(&module);
//   stepper.AdvanceTimeMilliseconds(1000);  // Process runs whenever due
class ManualProcessStepper : public ProcessThread {
 public:
  explicit ManualProcessStepper(SimulatedClockPair* clocks);
  ~ManualProcessStepper() override;

  // Attach and detach the registered modules; stepping works either way.
  void Start() override;
  void Stop() override;
  void WakeUp(ProcessModule* module) override;
  void PostTask(ProcessTask* task) override;
  void RegisterModule(ProcessModule* module) override;
  void DeRegisterModule(ProcessModule* module) override;
  rtc::PlatformThreadId ThreadId() const override;

  // One pass at the current time: calls the modules that are due and runs
  // the queued tasks. Returns the earliest next due time (ms of the
  // simulated clock), at most 60000 ms ahead.
  int64_t RunPass();

  // Moves both clocks forward by |ms|, stopping at every due time on the
  // way for a pass, and makes a last pass at the end.
  void AdvanceTimeMilliseconds(int64_t ms);

  // How many times Process has been called on |module| so far.
  int ProcessCount(const ProcessModule* module) const;

 private:
  struct Entry {
    ProcessModule* module;
    // 0 = not computed yet, -1 = call at once.
    int64_t next_call_ms;
    int process_count;
  };

  static constexpr int64_t kMaxWaitMs_ = 60000;

  SimulatedClockPair* const clocks_;
  bool started_;
  std::list<Entry> entries_;
  std::deque<std::unique_ptr<ProcessTask>> tasks_;
};

inline ManualProcessStepper::ManualProcessStepper(SimulatedClockPair* clocks)
    : clocks_(clocks), started_(false) {}

inline ManualProcessStepper::~ManualProcessStepper() {}

inline void ManualProcessStepper::Start() {
  if (started_)
    return;
  started_ = true;
  for (Entry& e : entries_)
    e.module->OnProcessThreadAttached(this);
}

inline void ManualProcessStepper::Stop() {
  if (!started_)
    return;
  started_ = false;
  for (Entry& e : entries_)
    e.module->OnProcessThreadAttached(nullptr);
}

inline void ManualProcessStepper::WakeUp(ProcessModule* module) {
  for (Entry& e : entries_) {
    if (e.module == module)
      e.next_call_ms = -1;
  }
}

inline void ManualProcessStepper::PostTask(ProcessTask* task) {
  tasks_.emplace_back(task);
}

inline void ManualProcessStepper::RegisterModule(ProcessModule* module) {
  if (started_)
    module->OnProcessThreadAttached(this);
  entries_.push_back(Entry{module, 0, 0});
}

inline void ManualProcessStepper::DeRegisterModule(ProcessModule* module) {
  const size_t before = entries_.size();
  entries_.remove_if([module](const Entry& e) { return e.module == module; });
  if (started_ && entries_.size() != before)
    module->OnProcessThreadAttached(nullptr);
}

inline rtc::PlatformThreadId ManualProcessStepper::ThreadId() const {
  return rtc::CurrentThreadId();
}

inline int64_t ManualProcessStepper::RunPass() {
  const int64_t now = clocks_->TimeInMilliseconds();
  int64_t next_checkpoint = now + kMaxWaitMs_;
  // A module may deregister itself or another one from Process: walk a
  // stable list of modules and look each one up again before calling it.
  std::vector<ProcessModule*> modules;
  for (const Entry& e : entries_)
    modules.push_back(e.module);
  for (ProcessModule* module : modules) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [module](const Entry& e) { return e.module == module; });
    if (it == entries_.end())
      continue;
    if (it->next_call_ms == 0)
      it->next_call_ms = now + std::max<int64_t>(0, module->NextProcessDelayMs());
    if (it->next_call_ms <= now || it->next_call_ms == -1) {
      ++it->process_count;
      module->Process();
      it = std::find_if(entries_.begin(), entries_.end(),
                        [module](const Entry& e) { return e.module == module; });
      if (it == entries_.end())
        continue;
      it->next_call_ms = clocks_->TimeInMilliseconds() +
                         std::max<int64_t>(0, module->NextProcessDelayMs());
    }
    next_checkpoint = std::min(next_checkpoint, it->next_call_ms);
  }
  while (!tasks_.empty()) {
    std::unique_ptr<ProcessTask> task = std::move(tasks_.front());
    tasks_.pop_front();
    task->Run();
  }
  return next_checkpoint;
}

inline void ManualProcessStepper::AdvanceTimeMilliseconds(int64_t ms) {
  const int64_t target = clocks_->TimeInMilliseconds() + ms;
  while (true) {
    const int64_t next = RunPass();
    const int64_t now = clocks_->TimeInMilliseconds();
    if (now >= target)
      break;
    // At least one millisecond per step, so a module that is always due
    // cannot hold time still.
    const int64_t step = std::max<int64_t>(1, std::min(next, target) - now);
    clocks_->AdvanceTimeMilliseconds(step);
  }
}

inline int ManualProcessStepper::ProcessCount(const ProcessModule* module) const {
  int count = 0;
  for (const Entry& e : entries_) {
    if (e.module == module)
      count += e.process_count;
  }
  return count;
}

}  // namespace testing
}  // namespace webrtc
