#include "webrtc/system_wrappers/source/thread_posix.h"

#include <sys/resource.h>

#include "nyx_os/crash_guard.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

// Stack reserved for each thread.
const size_t kStackSize = 1024 * 1024;

// The nice value that stands for each priority; raising a thread above
// normal needs the right to.
bool NiceValue(ThreadPriority priority, int* nice) {
  switch (priority) {
    case kIdlePriority:
      *nice = 19;
      return true;
    case kLowestPriority:
      *nice = 10;
      return true;
    case kBelowNormalPriority:
      *nice = 5;
      return true;
    case kNormalPriority:
      *nice = 0;
      return true;
    case kAboveNormalPriority:
      *nice = -5;
      return true;
    case kHighestPriority:
      *nice = -10;
      return true;
    case kRealtimePriority:
      *nice = -20;
      return true;
  }
  return false;
}

}  // namespace

ThreadWrapper* ThreadWrapper::CreateThread(ThreadRunFunction func,
                                           void* obj,
                                           const char* thread_name) {
  return new ThreadPosix(func, obj, thread_name);
}

// The log lines name the class as the media modules' logs have always named
// it, whatever the platform, so that readers of those logs find them.
ThreadPosix::ThreadPosix(ThreadRunFunction func,
                         void* obj,
                         const char* thread_name)
    : run_function_(func),
      obj_(obj),
      stop_(false),
      thread_(),
      has_thread_(false),
      thread_id_(0),
      started_(false, false),
      name_(thread_name ? thread_name : "webrtc") {
  LOG(LS_INFO) << this << ": "
               << "webrtc::ThreadWindows::ThreadWindows"
               << ": "
               << " name=" << name_;
}

ThreadPosix::~ThreadPosix() {
  LOG(LS_INFO) << this << ": "
               << "webrtc::ThreadWindows::~ThreadWindows"
               << ": ";
}

bool ThreadPosix::Start() {
  // A second start would lose the running thread.
  RTC_DCHECK(!has_thread_);
  stop_.store(false);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  pthread_t handle;
  int error = pthread_create(&handle, &attr, &ThreadPosix::StartThread, this);
  pthread_attr_destroy(&attr);
  if (error != 0)
    return false;

  // The id must be known when Start returns (SetPriority, GetThreadId).
  started_.Wait(rtc::Event::kForever);
  thread_ = handle;
  has_thread_ = true;

  LOG(LS_INFO) << this << ": "
               << "webrtc::ThreadWindows::Start"
               << ": "
               << " [" << std::hex << rtc::CurrentThreadId() << std::dec
               << "] ";
  return true;
}

bool ThreadPosix::Stop() {
  if (has_thread_) {
    // Waiting for itself would never end.
    RTC_DCHECK(!pthread_equal(thread_, pthread_self()));
    // The loop looks at the flag between calls of the run function, where
    // an alertable pause would run a queued stop request.
    stop_.store(true);
    pthread_join(thread_, nullptr);
    has_thread_ = false;
    thread_id_ = 0;
  }
  return true;
}

bool ThreadPosix::SetPriority(ThreadPriority priority) {
  if (!has_thread_)
    return false;
  int nice;
  if (!NiceValue(priority, &nice))
    return false;
  // On Linux the nice value belongs to each thread, addressed by its id.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id_), nice) == 0;
}

rtc::PlatformThreadId ThreadPosix::GetThreadId() const {
  return thread_id_;
}

void* ThreadPosix::StartThread(void* param) {
  // A stack overflow of this thread still reaches the crash filter.
  platform::prepareCrashStackForThisThread();
  ThreadPosix* thread = static_cast<ThreadPosix*>(param);
  const rtc::PlatformThreadId tid = rtc::CurrentThreadId();
  thread->thread_id_ = tid;
  thread->started_.Set();

  LOG(LS_INFO) << "webrtc::ThreadWindows::StartThread"
               << ": "
               << "before thread=" << thread << " [" << std::hex << tid
               << std::dec << "] ";
  thread->Run();
  LOG(LS_INFO) << "webrtc::ThreadWindows::StartThread"
               << ": "
               << "after thread=" << thread;
  return nullptr;
}

void ThreadPosix::Run() {
  if (!name_.empty())
    rtc::SetCurrentThreadName(name_.c_str());
  do {
    if (!run_function_(obj_))
      break;
  } while (!stop_.load());
}

}  // namespace webrtc
