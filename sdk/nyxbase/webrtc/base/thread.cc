#include "webrtc/base/thread.h"

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>

#include <memory>

#include "nyx_os/crash_guard.h"
#include "webrtc/base/event_tracer.h"
#include "webrtc/base/hostloopsocketserver.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

namespace {

// The nice value that stands for a Thread priority on this system.
bool NiceForPriority(int priority, int* nice) {
  switch (priority) {
    case Thread::kPriorityIdle:
      *nice = 19;
      return true;
    case Thread::kPriorityNormal:
      *nice = 0;
      return true;
    case Thread::kPriorityAboveNormal:
      *nice = -5;
      return true;
    case Thread::kPriorityHighest:
      *nice = -10;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Thread manager.

ThreadManager* ThreadManager::Instance() {
  // Creating the manager adopts the calling thread; nothing on that path
  // may come back here.
  static ThreadManager* const instance = [] {
    ThreadManager* manager = new ThreadManager();
    manager->WrapCurrentThread();
    return manager;
  }();
  return instance;
}

ThreadManager::ThreadManager() {
  pthread_key_create(&key_, nullptr);
}

ThreadManager::~ThreadManager() {
  pthread_key_delete(key_);
}

Thread* ThreadManager::CurrentThread() {
  return static_cast<Thread*>(pthread_getspecific(key_));
}

void ThreadManager::SetCurrentThread(Thread* thread) {
  pthread_setspecific(key_, thread);
}

Thread* ThreadManager::WrapCurrentThread() {
  Thread* result = CurrentThread();
  if (!result) {
    // The application's own event loop serves the adopted thread, through
    // a host-loop socket server.
    result = new HostLoopThread();
    result->WrapCurrentWithThreadManager(this, true);
  }
  return result;
}

void ThreadManager::UnwrapCurrentThread() {
  Thread* t = CurrentThread();
  if (t && !t->IsOwned()) {
    t->UnwrapCurrent();
    delete t;
  }
}

// Thread.

struct Thread::ThreadInit {
  ThreadInit(Thread* thread, Runnable* runnable)
      : thread(thread),
        runnable(runnable),
        tid(0),
        started(false, false),
        resume(false, false) {}
  Thread* thread;
  Runnable* runnable;
  PlatformThreadId tid;
  // The new thread has published its id and waits for resume.
  Event started;
  Event resume;
};

Thread::ScopedDisallowBlockingCalls::ScopedDisallowBlockingCalls()
    : thread_(Thread::Current()),
      previous_state_(thread_ ? thread_->SetAllowBlockingCalls(false) : true) {}

Thread::ScopedDisallowBlockingCalls::~ScopedDisallowBlockingCalls() {
  if (thread_)
    thread_->SetAllowBlockingCalls(previous_state_);
}

Thread::Thread(SocketServer* ss)
    : MessageQueue(ss),
      priority_(kPriorityNormal),
      running_(true, false),
      thread_(),
      has_thread_(false),
      thread_id_(0),
      owned_(true),
      blocking_calls_allowed_(true) {
  SetName("Thread", this);
}

Thread::~Thread() {
  if (owned_)
    Stop();
  ClearImpl(nullptr, MQID_ANY, nullptr);
}

Thread* Thread::Current() {
  return ThreadManager::Instance()->CurrentThread();
}

bool Thread::SleepMs(int milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = (milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  return true;
}

bool Thread::SetName(const std::string& name, const void* obj) {
  if (running())
    return false;
  name_ = name;
  if (obj) {
    // Room for "0x" and every digit of a 64-bit address.
    char buf[24];
    snprintf(buf, sizeof(buf), "%p", obj);
    // The system's %p already writes the "0x".
    name_ += " ";
    name_ += buf;
  }
  return true;
}

bool Thread::SetPriority(int priority) {
  int nice = 0;
  if (!NiceForPriority(priority, &nice))
    return false;
  if (running()) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id_), nice) != 0)
      return false;
  }
  priority_ = priority;
  return true;
}

bool Thread::SetAllowBlockingCalls(bool allow) {
  return blocking_calls_allowed_.exchange(allow);
}

bool Thread::Start(Runnable* runnable) {
  if (!owned_ || running())
    return false;

  LOG_T_F(LS_INFO) << "name=" << name_;

  Restart();
  ThreadManager::Instance();

  ThreadInit* init = new ThreadInit(this, runnable);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t handle;
  const int error = pthread_create(&handle, &attr, PreRun, init);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    delete init;
    return false;
  }

  // The new thread waits until it has been recorded and given its
  // priority, as if created suspended; it then owns |init|.
  init->started.Wait(Event::kForever);
  thread_ = handle;
  has_thread_ = true;
  thread_id_ = init->tid;
  running_.Set();
  if (priority_ != kPriorityNormal)
    SetPriority(priority_);
  init->resume.Set();
  return true;
}

void* Thread::PreRun(void* pv) {
  // Before anything runs here that could crash: a stack overflow of this
  // thread still reaches the crash filter.
  platform::prepareCrashStackForThisThread();
  ThreadInit* init = static_cast<ThreadInit*>(pv);
  init->tid = CurrentThreadId();
  init->started.Set();
  init->resume.Wait(Event::kForever);

  Thread* thread = init->thread;
  Runnable* runnable = init->runnable;
  ThreadManager::Instance()->SetCurrentThread(thread);
  SetCurrentThreadName(thread->name_.c_str());
  if (runnable) {
    LOG_F(LS_INFO) << "before runnable=" << runnable << ",thread=" << thread
                   << " [" << std::hex << init->tid << std::dec << "] "
                   << "name=" << thread->name_;
    runnable->Run(thread);
    LOG_F(LS_INFO) << "after runnable=" << runnable;
  } else {
    LOG_F(LS_INFO) << "before thread=" << thread << " [" << std::hex
                   << init->tid << std::dec << "] "
                   << "name=" << thread->name_;
    thread->Run();
    LOG_F(LS_INFO) << "after thread=" << thread;
  }
  delete init;
  return nullptr;
}

void Thread::Run() {
  ProcessMessages(kForever);
}

bool Thread::ProcessMessages(int cms_loop) {
  const int64_t end = (cms_loop == kForever) ? 0 : TimeMillis64() + cms_loop;
  int cms_next = cms_loop;
  while (true) {
    Message msg;
    if (!Get(&msg, cms_next))
      return !IsQuitting();
    Dispatch(&msg);
    if (cms_loop != kForever) {
      const int64_t left = end - TimeMillis64();
      if (left < 0)
        return true;
      cms_next = static_cast<int>(left);
    }
  }
}

void Thread::Join() {
  if (!running())
    return;
  Thread* current = Current();
  if (current && !current->blocking_calls_allowed_.load()) {
    LOG(LS_WARNING) << "Waiting for the thread to join, "
                    << "but blocking calls have been disallowed";
  }
  // An adopted thread belongs to the application: there is nothing of ours
  // to wait for.
  if (has_thread_)
    pthread_join(thread_, nullptr);
  has_thread_ = false;
  thread_id_ = 0;
  running_.Reset();
}

void Thread::Stop() {
  // Flag and wake the queue directly, so that every kind of thread quits
  // the same way.
  MessageQueue::Quit();
  if (!IsCurrent())
    Join();

  // No sender may wait forever on a stopped thread.
  MessageList dropped;
  {
    CritScope cs(&crit_);
    if (!sendlist_.empty()) {
      LOG_T_F(LS_INFO) << "sendlist_=" << sendlist_.size();
      for (const PendingSend& entry : sendlist_) {
        dropped.push_back(entry.msg);
        ReleaseSender(entry);
      }
      sendlist_.clear();
    }
  }
  DeleteMessagePayloads(&dropped);
}

void Thread::Send(MessageHandler* phandler, uint32_t id, MessageData* pdata) {
  // A send to a quitting thread does not run; its payload goes with it, as a
  // post's does, so that no caller leaks it.
  if (IsQuitting()) {
    delete pdata;
    return;
  }

  Message msg;
  msg.phandler = phandler;
  msg.message_id = id;
  msg.pdata = pdata;
  if (IsCurrent()) {
    phandler->OnMessage(&msg);
    return;
  }

  // The sender waits in its own thread's socket server; a caller without a
  // Thread gets a temporary one for the wait.
  std::unique_ptr<AutoThread> temporary;
  Thread* current_thread = Current();
  if (!current_thread) {
    temporary.reset(new AutoThread());
    current_thread = temporary.get();
  }

  SendCompletion done;
  {
    CritScope cs(&crit_);
    // Checked again under the lock: a Stop that got in first has already
    // released its senders and would never release this one.
    if (IsQuitting()) {
      delete pdata;
      return;
    }
    sendlist_.push_back(PendingSend(current_thread,
                                    current_thread->socketserver(), msg, &done));
    socketserver()->WakeUp();
  }

  bool waited = false;
  while (!done.ready.load(std::memory_order_acquire)) {
    // A send from the target back to this thread is served while waiting,
    // so two threads sending to each other do not deadlock.
    current_thread->ReceiveSendsFromThread(this);
    current_thread->socketserver()->Wait(kForever, false);
    waited = true;
  }
  // The receiver may still be inside WakeUp on our server.
  while (!done.woken.load(std::memory_order_acquire))
    sched_yield();

  // The wait may have swallowed a wake-up meant for this thread's own loop.
  if (waited)
    current_thread->socketserver()->WakeUp();
}

void Thread::ReceiveSends() {
  ReceiveSendsFromThread(nullptr);
}

void Thread::ReceiveSendsFromThread(const Thread* source) {
  CritScope cs(&crit_);
  while (true) {
    std::list<PendingSend>::iterator it = sendlist_.begin();
    while (it != sendlist_.end() && source != nullptr && it->sender != source)
      ++it;
    if (it == sendlist_.end())
      break;
    PendingSend entry = *it;
    sendlist_.erase(it);
    crit_.Leave();
    entry.msg.phandler->OnMessage(&entry.msg);
    crit_.Enter();
    ReleaseSender(entry);
  }
}

void Thread::ClearInvoke(void* object) {
  MessageList dropped;
  {
    CritScope cs(&crit_);
    for (std::list<PendingSend>::iterator it = sendlist_.begin();
         it != sendlist_.end();) {
      if (it->msg.phandler && it->msg.phandler->IsObject(object)) {
        dropped.push_back(it->msg);
        ReleaseSender(*it);
        it = sendlist_.erase(it);
      } else {
        ++it;
      }
    }
  }
  DeleteMessagePayloads(&dropped);
}

bool Thread::WrapCurrentWithThreadManager(ThreadManager* thread_manager,
                                          bool need_synchronize_access) {
  if (running())
    return false;
  if (need_synchronize_access)
    thread_id_ = CurrentThreadId();
  owned_ = false;
  running_.Set();
  thread_manager->SetCurrentThread(this);
  LOG_T_F(LS_INFO) << "need_synchronize_access=" << need_synchronize_access;
  return true;
}

void Thread::UnwrapCurrent() {
  ThreadManager::Instance()->SetCurrentThread(nullptr);
  thread_id_ = 0;
  LOG_T_F(LS_INFO);
  running_.Reset();
}

void Thread::InvokeBegin() {
  const unsigned char* enabled =
      webrtc::EventTracer::GetCategoryEnabled("webrtc");
  if (*enabled) {
    webrtc::EventTracer::AddTraceEvent('B', enabled, "Thread::Invoke", 0, 0,
                                       nullptr, nullptr, nullptr, 0);
  }
}

void Thread::InvokeEnd() {
  const unsigned char* enabled =
      webrtc::EventTracer::GetCategoryEnabled("webrtc");
  if (*enabled) {
    webrtc::EventTracer::AddTraceEvent('E', enabled, "Thread::Invoke", 0, 0,
                                       nullptr, nullptr, nullptr, 0);
  }
}

// AutoThread.

AutoThread::AutoThread(SocketServer* ss) : Thread(ss) {
  ThreadManager* manager = ThreadManager::Instance();
  if (!manager->CurrentThread())
    manager->SetCurrentThread(this);
}

AutoThread::~AutoThread() {
  Stop();
  ThreadManager* manager = ThreadManager::Instance();
  if (manager->CurrentThread() == this)
    manager->SetCurrentThread(nullptr);
}

}  // namespace rtc
