#include "webrtc/modules/utility/source/process_thread_impl.h"

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

namespace {

int64_t DueTime(int64_t now, ProcessModule* module) {
  return now + std::max<int64_t>(0, module->NextProcessDelayMs());
}

}  // namespace

std::unique_ptr<ProcessThread> ProcessThread::Create() {
  return std::unique_ptr<ProcessThread>(new ProcessThreadImpl());
}

ProcessThreadImpl::ProcessThreadImpl()
    : ProcessThreadImpl(std::unique_ptr<EventWrapper>(EventWrapper::Create())) {}

ProcessThreadImpl::ProcessThreadImpl(std::unique_ptr<EventWrapper> wake_up)
    : wake_up_(std::move(wake_up)), stop_(false), walking_(false) {}

ProcessThreadImpl::~ProcessThreadImpl() {
  RTC_DCHECK(!thread_.get());
  RTC_DCHECK(!stop_);
  while (!queue_.empty()) {
    delete queue_.front();
    queue_.pop_front();
  }
}

void ProcessThreadImpl::Start() {
  if (thread_)
    return;
  std::unique_ptr<ThreadWrapper> thread(
      ThreadWrapper::CreateThread(&ProcessThreadImpl::Run, this, "ProcessThread"));
  rtc::CritScope lock(&lock_);
  for (ModuleCallback& m : modules_)
    m.module->OnProcessThreadAttached(this);
  // Set under the lock: DeRegisterModule reads it from any thread.
  thread_ = std::move(thread);
  RTC_CHECK(thread_->Start());
}

void ProcessThreadImpl::Stop() {
  if (!thread_)
    return;
  {
    rtc::CritScope lock(&lock_);
    stop_ = true;
  }
  wake_up_->Set();
  RTC_CHECK(thread_->Stop());

  rtc::CritScope lock(&lock_);
  stop_ = false;
  thread_.reset();
  for (ModuleCallback& m : modules_)
    m.module->OnProcessThreadAttached(nullptr);
}

void ProcessThreadImpl::WakeUp(ProcessModule* module) {
  {
    rtc::CritScope lock(&lock_);
    for (ModuleCallback& m : modules_) {
      if (m.module == module)
        m.next_callback = -1;
    }
  }
  wake_up_->Set();
}

void ProcessThreadImpl::PostTask(ProcessTask* task) {
  {
    rtc::CritScope lock(&lock_);
    queue_.push_back(task);
  }
  wake_up_->Set();
}

void ProcessThreadImpl::RegisterModule(ProcessModule* module) {
  RTC_DCHECK(module);
  // Only the owner's thread starts and stops the worker, and it is the one
  // registering, so |thread_| does not change under us here.
  if (thread_)
    module->OnProcessThreadAttached(this);
  {
    rtc::CritScope lock(&lock_);
    modules_.push_back(ModuleCallback{module, 0, false});
  }
  // The new module's due time may be earlier than the one the worker sleeps
  // towards.
  wake_up_->Set();
}

void ProcessThreadImpl::DeRegisterModule(ProcessModule* module) {
  rtc::CritScope lock(&lock_);
  bool found = false;
  for (auto it = modules_.begin(); it != modules_.end();) {
    if (it->module != module || it->removed) {
      ++it;
      continue;
    }
    found = true;
    if (walking_) {
      // The pass walking the list holds an iterator into it: mark the entry
      // and let the pass erase it when it is done.
      it->removed = true;
      ++it;
    } else {
      it = modules_.erase(it);
    }
  }
  if (found && thread_)
    module->OnProcessThreadAttached(nullptr);
}

rtc::PlatformThreadId ProcessThreadImpl::ThreadId() const {
  rtc::CritScope lock(&lock_);
  return thread_ ? thread_->GetThreadId() : 0;
}

// static
bool ProcessThreadImpl::Run(void* obj) {
  return static_cast<ProcessThreadImpl*>(obj)->Process();
}

bool ProcessThreadImpl::Process() {
  const int64_t now = TickTime::MillisecondTimestamp();
  int64_t next_checkpoint = now + kMaxWaitMs;
  {
    rtc::CritScope lock(&lock_);
    if (stop_)
      return false;
    if (!modules_.empty()) {
      // Modules registered during the pass (appended behind |last|) wait for
      // the next one.
      walking_ = true;
      const auto last = std::prev(modules_.end());
      for (auto it = modules_.begin();; ++it) {
        ModuleCallback& m = *it;
        if (!m.removed) {
          if (m.next_callback == 0)
            m.next_callback = DueTime(now, m.module);
          if (m.next_callback <= now || m.next_callback == -1) {
            m.module->Process();
            if (!m.removed)
              m.next_callback = DueTime(TickTime::MillisecondTimestamp(), m.module);
          }
          if (!m.removed)
            next_checkpoint = std::min(next_checkpoint, m.next_callback);
        }
        if (it == last)
          break;
      }
      walking_ = false;
      modules_.remove_if([](const ModuleCallback& m) { return m.removed; });
    }
    while (!queue_.empty()) {
      ProcessTask* task = queue_.front();
      queue_.pop_front();
      lock_.Leave();
      task->Run();
      delete task;
      lock_.Enter();
    }
  }
  const int64_t wait = next_checkpoint - TickTime::MillisecondTimestamp();
  if (wait > 0)
    wake_up_->Wait(static_cast<uint32_t>(wait));
  return true;
}

}  // namespace webrtc
